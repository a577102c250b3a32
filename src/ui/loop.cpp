// The main command loop: waits for a click or a key, turns it into a command through
// the menu table or a direct key, runs it and shows what went wrong.
#include "ui/loop.h"

#include <cstdio>

#include "commands/adjust.h"
#include "commands/navigation.h"
#include "commands/openclose.h"
#include "platform/graphics.h"
#include "platform/platform.h"
#include "startup/settings.h"
#include "startup/shutdown.h"
#include "startup/video.h"
#include "store/images.h"
#include "store/rowstore.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/message.h"
#include "view/colour.h"
#include "view/loader.h"
#include "view/view.h"

// A handler returns false when the loop is to end.
typedef bool (*CommandHandler)(int command);

void ResetCommandLoop()
{
}

static const char *ErrorText()
{
    return errorTexts[lastError < 8 ? lastError : int(ERR_MISC)];
}

static void ShowNumber(const char *format, long value)
{
    char text[40];
    std::snprintf(text, sizeof text, format, value);
    ShowMessage(text);
}

// A redraw of the loop's own commands; a failure shows its text with the error beep.
static void Redraw(int dx, int dy)
{
    if (DrawView(CurrentRecord(), dx, dy) == -1) {
        ShowMessage(ErrorText());
        Beep(1);
    }
}

int LoadOnDemand(int index)
{
    ImageTable &t = imageTable;
    if (index < 0 || index >= t.count)
        return 0;
    if (t.backgroundIndex >= 0)
        FinishAutoload();
    if (ImageRecord *record = LoadGif(t.names[index], 0)) {
        t.states[index] = Loaded;
        t.records[index] = record;
        ShowNumber("Core avail %ldK", PlatformFreeMemoryKB());
        return 1;
    }
    ShowMessage(ErrorText());
    Beep(1);
    PlatformDelay(2500);
    cleardevice();
    if (DrawView(t.previous < t.count ? t.records[t.previous] : nullptr, 0, 0) == -1) {
        ShowMessage(ErrorText());
        Beep(1);
    }
    t.current = t.previous;
    DrawPanel();
    if (diskFull)
        for (int i = 0; i < t.count; i++)
            if (t.states[i] == NotLoaded)
                t.states[i] = Unloadable;
    return 0;
}

// --- The commands that live in the loop ---

static bool Resolution(int command)
{
    ResolutionCommand(command - CMD_640X400 + 1);
    return true;
}

static bool NextImage(int) { Next(); return true; }
static bool PreviousImage(int) { Previous(); return true; }
static bool SlideShow(int) { ShowEm(); return true; }
static bool SlideDelay(int) { Delay(); return true; }
static bool SelectImage(int) { Select(); return true; }
static bool OpenImages(int) { Open(); return true; }
static bool CloseImage(int) { return !Close(); }
static bool RestoreImage(int) { Restore(); return true; }
static bool Exit(int) { return false; }

static bool Memory(int)
{
    ShowNumber("Core mem %ldK", PlatformFreeMemoryKB());
    if (EmsInUse()) {
        PlatformDelay(1000);
        ShowNumber("%ldK EMS", EmsFreeKB());
    }
    return true;
}

static bool Shell(int)
{
    RunCommandShell();
    Redraw(0, 0);
    DrawPanel();
    return true;
}

static bool FullScreen(int)
{
    settings.fullScreen = !settings.fullScreen;
    cleardevice();
    Redraw(pendingDx, pendingDy);
    DrawPanel();
    return true;
}

// Every drag moves the picture with the pointer, until a drag begins outside the
// picture or a key other than f is pressed. A key that ends a selection leaves no
// drag behind, so it never moves the picture.
static bool DragScroll(int)
{
    if (!mousePresent) {
        Beep(1);
        return true;
    }
    ShowMessage("Drag the mouse");
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    for (bool first = true;; first = false) {
        SelectArea(&x1, &y1, &x2, &y2);
        if (lastKey == 'f') {
            settings.fullScreen = !settings.fullScreen;
            cleardevice();
            DrawPanel();
            x2 = x1;
            y2 = y1;
        } else if (lastKey != 0) {
            break;
        }
        if (!first && !InsideView(x1, y1))
            break;
        pendingDx = int16_t(int((x1 - x2) / zoomFactor));
        pendingDy = int16_t(int((y1 - y2) / zoomFactor));
        if (DrawView(CurrentRecord(), pendingDx, pendingDy) == -1) {
            ShowMessage(ErrorText());
            Beep(1);
            break;
        }
        pendingDx = pendingDy = 0;
    }
    pendingDx = pendingDy = 0;
    ShowMessage("");
    return true;
}

// Automatic scrolling: one row of this table per direction.
struct ScrollDirection {
    int command;
    bool horizontal;
    int sign;                       // of the delta given to DrawView
    KeyCode faster, slower;
    KeyCode otherAxis[2];
    int handOver[2];                // the directions the other-axis keys lead to
    int opposite;
};

static const ScrollDirection scrollDirections[4] = {
    {CMD_SCROLL_LEFT, true, +1, KEY_LEFT, KEY_RIGHT, {KEY_UP, KEY_DOWN},
     {CMD_SCROLL_UP, CMD_SCROLL_DOWN}, CMD_SCROLL_RIGHT},
    {CMD_SCROLL_RIGHT, true, -1, KEY_RIGHT, KEY_LEFT, {KEY_UP, KEY_DOWN},
     {CMD_SCROLL_UP, CMD_SCROLL_DOWN}, CMD_SCROLL_LEFT},
    {CMD_SCROLL_UP, false, +1, KEY_UP, KEY_DOWN, {KEY_LEFT, KEY_RIGHT},
     {CMD_SCROLL_LEFT, CMD_SCROLL_RIGHT}, CMD_SCROLL_DOWN},
    {CMD_SCROLL_DOWN, false, -1, KEY_DOWN, KEY_UP, {KEY_LEFT, KEY_RIGHT},
     {CMD_SCROLL_LEFT, CMD_SCROLL_RIGHT}, CMD_SCROLL_UP},
};

static bool ScrollGoesOn(const ScrollDirection &d, int position, int extent)
{
    if (d.sign < 0)
        return position > 0;
    int view = d.horizontal ? viewWidth : viewLastRow;
    return extent > int(position * zoomFactor) + view;
}

// Runs one direction; returns the direction it hands over to, or 0 when it ended.
static int ScrollOneWay(ImageRecord *record, const ScrollDirection &d, int &speed, int &previous)
{
    int position = d.horizontal ? scrollX : scrollY;
    int extent = int((d.horizontal ? record->width : record->height) * zoomFactor);
    while (ScrollGoesOn(d, position, extent)) {
        int delta = d.sign * speed;
        if (DrawView(record, d.horizontal ? delta : 0, d.horizontal ? 0 : delta) == -1) {
            ShowMessage(ErrorText());
            Beep(1);
            return -1;
        }
        if (KeyAvailable()) {
            KeyCode key = ReadKey();
            if (key == KEY_ESCAPE)
                return 0;
            if (key == d.faster)
                speed += 10;
            else if (key == d.slower)
                speed -= 10;
            else if (key == 'f')
                settings.fullScreen = true;
            else if (key == d.otherAxis[0])
                return d.handOver[0];
            else if (key == d.otherAxis[1])
                return d.handOver[1];
        }
        if (speed < 0 && previous == 2) {
            speed = previous = 2;
            return d.opposite;
        }
        speed = speed < 2 ? 2 : speed > 100 ? 100 : speed;
        position += d.sign * speed;
        previous = speed;
    }
    return 0;
}

static bool AutoScroll(int command)
{
    ImageRecord *record = CurrentRecord();
    if (!record) {
        Beep(1);
        return true;
    }
    int speed = 15, previous = 0;
    while (command > 0)
        command = ScrollOneWay(record, scrollDirections[command - CMD_SCROLL_LEFT], speed, previous);
    if (command == 0)
        Beep(2);
    return true;
}

// The commands by CommandId. A null entry is a command whose work is not built yet: it
// sounds the error beep and does nothing else.
static const CommandHandler commandHandlers[MENU_ITEMS + 1] = {
    nullptr,
    nullptr, nullptr, nullptr, nullptr,                 // 1-4 light, red
    nullptr, nullptr, nullptr, nullptr,                 // 5-8 green, blue
    nullptr, nullptr, nullptr, nullptr,                 // 9-12 glass, puzzle, lenses
    Resolution, Resolution, Resolution, Resolution,     // 13-16
    NextImage, PreviousImage, SlideShow,                // 17-19
    nullptr, nullptr,                                   // 20-21 lens magnification
    DragScroll, SlideDelay, Memory, SelectImage,        // 22-25
    Shell, nullptr, FullScreen, nullptr,                // 26-29: save, resize not built
    RestoreImage, CloseImage, OpenImages,               // 30-32
    AutoScroll, AutoScroll, AutoScroll, AutoScroll,     // 33-36
    nullptr, Exit,                                      // 37 about, 38
    nullptr, nullptr, nullptr, nullptr, nullptr,        // 39-43 tiles, flips, turn
    nullptr, nullptr, nullptr,                          // 44-46 pieces, black and white
};

// The help viewer (F1) is not built yet either.
static void (*const helpViewer)() = nullptr;

// --- The pass ---

static void StepPenColour(int step)
{
    const ImageRecord *record = CurrentRecord();
    if (!record || record->colours == 0)
        return;
    if (step > 0)
        penColour = uint8_t(uint8_t(penColour + 1) % record->colours);
    else
        penColour = uint8_t(penColour == 0 ? record->colours - 1 : penColour - 1);
    ShowNumber("Color %ld", penColour);
}

static void PageScroll(bool up)
{
    ImageRecord *record = CurrentRecord();
    if (!record)
        return;
    if (up)
        DrawView(record, 0, record->height * 10 / 100);
    else
        DrawView(record, 0, -(record->height / 10));
}

// The keys that act before the menu table. Returns false when the key is none of them;
// sets *leave when the loop is to end.
static bool DirectKey(KeyCode key, bool *leave)
{
    switch (key) {
    case 't':
        lightBackground = !lightBackground;
        DrawView(CurrentRecord(), 0, 0);
        DrawPanel();
        return true;
    case 'u':
    case 'd':
    case KEY_HOME:
        ZoomKey(key);
        return true;
    case '0':
        ResolutionCommand(0);
        return true;
    case 'k':
        StepPenColour(+1);
        return true;
    case 'j':
        StepPenColour(-1);
        return true;
    case KEY_ESCAPE:
        *leave = true;
        return true;
    case KEY_F1:
        if (!helpViewer) {
            Beep(1);
            return true;
        }
        helpViewer();
        cleardevice();
        Redraw(pendingDx, pendingDy);
        DrawPanel();
        Beep(2);
        return true;
    case KEY_F10:
        ToggleAutoload();
        return true;
    case KEY_PAGE_UP:
    case KEY_PAGE_DOWN:
        PageScroll(key == KEY_PAGE_UP);
        return true;
    default:
        return false;
    }
}

// With a mouse: Escape and e ask first. Returns false when the user confirms.
static bool ConfirmedStay()
{
    ShowMessage("Exit, sure?");
    if (ReadKey() == 'y')
        return false;
    ShowMessage("");
    return true;
}

// Runs the command of the key or click; false when the loop is to end.
static bool RunCommand(int x, int y)
{
    int row = 0, column = 0, command;
    if (lastKey != 0) {
        command = CommandForKey(lastKey, &row, &column);
        if (command < 0) {
            Beep(1);
            return true;
        }
    } else {
        command = ButtonAt(x, y, &row, &column);
        if (command < 0) {
            uint16_t u = uint16_t(x - 2), v = uint16_t(y - titleHeight - 3);
            if (u < viewWidth && v < viewLastRow) {
                unsigned c = getpixel(x, y) & 0xFF;
                const ImageRecord *record = CurrentRecord();
                const uint8_t *rgb = record && record->colourMap ? record->colourMap->rgb[c] : nullptr;
                char text[40];
                std::snprintf(text, sizeof text, "%d (%d,%d,%d)", int(c), rgb ? rgb[0] : 0,
                              rgb ? rgb[1] : 0, rgb ? rgb[2] : 0);
                ShowMessage(text);
                ShowPointerCoordinates(u, v);
            }
            return true;
        }
    }
    CommandHandler handler = commandHandlers[command];
    if (!handler) {
        Beep(1);
        return true;
    }
    DrawButton(row, column, true);
    ShowMessage("");
    if (!handler(command))
        return false;
    if (lastError != 0)
        ShowMessage(ErrorText());
    DrawButton(row, column, false);
    return true;
}

void RunCommandLoop()
{
    ResetColourAdjust();
    bool slideShowFirst = settings.startSlideShow;
    int x = 0, y = 0;
    for (;;) {
        clearView = 0;
        lastKey = 0;
        lastError = ERR_NONE;
        if (slideShowFirst) {
            slideShowFirst = false;
            lastKey = KEY_F2;
        } else if (mousePresent && WaitForInput(&x, &y, 1) > 0) {
            if (lastKey == KEY_ESCAPE || lastKey == 'e') {
                if (!ConfirmedStay())
                    return;
                continue;
            }
        } else {
            if (!KeyAvailable())
                continue;
            lastKey = ReadKey();
            if (lastKey == 0)
                continue;
        }
        imageTable.previous = imageTable.current;
        if (zoomFactor == 0.5f) {
            zoomFactor = 1.0f;
            if (DrawView(CurrentRecord(), pendingDx, pendingDy) == -1)
                ShowMessage(ErrorText());
            continue;
        }
        pendingDx = pendingDy = 0;
        bool leave = false;
        if (lastKey == 4)
            lastKey = 19;               // Ctrl+D: the dump, through Save
        else if (DirectKey(lastKey, &leave)) {
            if (leave)
                return;
            continue;
        }
        if (!RunCommand(x, y))
            return;
    }
}
