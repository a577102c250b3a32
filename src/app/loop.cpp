// The main command loop: waits for a click or a key, looks it up in the direct keys or
// the menu table, runs the row's handler and shows what went wrong. The menu table, one
// row a command, is here beside the loop's own commands.
#include "app/loop.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/about.h"
#include "app/shutdown.h"
#include "app/video.h"
#include "base/errors.h"
#include "base/settings.h"
#include "commands/adjust.h"
#include "commands/flips.h"
#include "commands/keyhandler.h"
#include "commands/navigation.h"
#include "commands/openclose.h"
#include "commands/overview.h"
#include "commands/resize.h"
#include "commands/save.h"
#include "effects/glass.h"
#include "effects/lens.h"
#include "effects/magnify.h"
#include "effects/pieces.h"
#include "effects/puzzle.h"
#include "effects/tiles.h"
#include "platform/kernel/graphics.h"
#include "platform/platform.h"
#include "screens/help.h"
#include "store/images.h"
#include "store/rowstore.h"
#include "ui/beep.h"
#include "ui/dialog.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/message.h"
#include "ui/report.h"
#include "view/colour.h"
#include "view/fit.h"
#include "view/loader.h"
#include "view/playback.h"
#include "view/view.h"

// Set by the commands that end the loop.
static bool leaving;

static void ShowNumber(const char *format, long value)
{
    char text[40];
    std::snprintf(text, sizeof text, format, value);
    ShowMessage(text);
}

// --- The commands that live in the loop ---

static void Mode640x400() { ResolutionCommand(1); }
static void Mode640x480() { ResolutionCommand(2); }
static void Mode800x600() { ResolutionCommand(3); }
static void Mode1024x768() { ResolutionCommand(4); }
static void CloseImage() { leaving = Close(); }
static void OpenImages() { Open(); }
static void Exit() { leaving = true; }

static void Memory()
{
    ShowNumber("Core mem %ldK", PlatformFreeMemoryKB());
    if (EmsInUse()) {
        PlatformDelay(1000);
        ShowNumber("%ldK EMS", EmsFreeKB());
    }
}

static void Shell()
{
    RunCommandShell();
    DrawViewOrReport(CurrentRecord(), 0, 0);
    DrawPanel();
}

static void FullScreen()
{
    settings.fullScreen = !settings.fullScreen;
    cleardevice();
    DrawViewOrReport(CurrentRecord(), pendingDx, pendingDy);
    DrawPanel();
}

// Every drag moves the picture with the pointer, until a drag begins outside the
// picture or a key other than f is pressed. A key that ends a selection leaves no
// drag behind, so it never moves the picture.
static void DragScroll()
{
    if (!mousePresent) {
        Beep(BEEP_ERROR);
        return;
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
        if (!DrawViewOrReport(CurrentRecord(), pendingDx, pendingDy))
            break;
        pendingDx = pendingDy = 0;
    }
    pendingDx = pendingDy = 0;
    ShowMessage("");
}

// Automatic scrolling: one row of this table per direction. The speed is in image
// pixels a step.
constexpr int SCROLL_START_SPEED = 15;
constexpr int SCROLL_SPEED_STEP = 10;       // a press of the faster or slower key
constexpr int SCROLL_MIN_SPEED = 2;
constexpr int SCROLL_MAX_SPEED = 100;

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
    if (Fitting())                          // the whole picture is in view
        return false;
    if (d.sign < 0)
        return position > 0;
    int view = d.horizontal ? viewWidth : viewLastRow;
    return extent > int(position * zoomFactor) + view;
}

// Runs one direction; returns the direction it hands over to, 0 when it ended, or -1
// when the view could not be drawn.
static int ScrollOneWay(ImageRecord *record, const ScrollDirection &d, int &speed, int &previous)
{
    int position = d.horizontal ? scrollX : scrollY;
    int extent = int((d.horizontal ? record->width : record->height) * zoomFactor);
    while (ScrollGoesOn(d, position, extent)) {
        int delta = d.sign * speed;
        if (!DrawViewOrReport(record, d.horizontal ? delta : 0, d.horizontal ? 0 : delta))
            return -1;
        PlatformFrameStep();                // one step a frame, each of them seen
        if (KeyAvailable()) {
            KeyCode key = ReadKey();
            if (key == KEY_ESCAPE)
                return 0;
            if (key == d.faster)
                speed += SCROLL_SPEED_STEP;
            else if (key == d.slower)
                speed -= SCROLL_SPEED_STEP;
            else if (key == 'f')
                settings.fullScreen = true;
            else if (key == d.otherAxis[0])
                return d.handOver[0];
            else if (key == d.otherAxis[1])
                return d.handOver[1];
        }
        // One press of the slower key below the slowest speed reverses the movement.
        if (speed < 0 && previous == SCROLL_MIN_SPEED) {
            speed = previous = SCROLL_MIN_SPEED;
            return d.opposite;
        }
        speed = speed < SCROLL_MIN_SPEED ? SCROLL_MIN_SPEED
              : speed > SCROLL_MAX_SPEED ? SCROLL_MAX_SPEED : speed;
        position += d.sign * speed;
        previous = speed;
    }
    return 0;
}

static void AutoScroll(int command)
{
    ImageRecord *record = CurrentRecord();
    if (!record) {
        Beep(BEEP_ERROR);
        return;
    }
    int speed = SCROLL_START_SPEED, previous = 0;
    while (command > 0)
        command = ScrollOneWay(record, scrollDirections[command - CMD_SCROLL_LEFT], speed, previous);
    if (command == 0)
        Beep(BEEP_SUCCESS);
}

static void ScrollLeft() { AutoScroll(CMD_SCROLL_LEFT); }
static void ScrollRight() { AutoScroll(CMD_SCROLL_RIGHT); }
static void ScrollUp() { AutoScroll(CMD_SCROLL_UP); }
static void ScrollDown() { AutoScroll(CMD_SCROLL_DOWN); }

// --- The buttons' handlers ---

static const struct {
    uint8_t command;
    CommandHandler handler;
} buttonHandlers[MENU_ITEMS] = {
    {CMD_ABOUT, AboutCommand},
    {CMD_SHELL, Shell},
    {CMD_640X400, Mode640x400},
    {CMD_640X480, Mode640x480},
    {CMD_800X600, Mode800x600},
    {CMD_1024X768, Mode1024x768},
    {CMD_LIGHT_PLUS, LightPlus},
    {CMD_LIGHT_MINUS, LightMinus},
    {CMD_RED_PLUS, RedPlus},
    {CMD_RED_MINUS, RedMinus},
    {CMD_GREEN_PLUS, GreenPlus},
    {CMD_GREEN_MINUS, GreenMinus},
    {CMD_BLUE_PLUS, BluePlus},
    {CMD_BLUE_MINUS, BlueMinus},
    {CMD_RANDOM, Random},
    {CMD_PUZZLE, Puzzle},
    {CMD_GLASS, Glass},
    {CMD_TILES, Tiles},
    {CMD_CONVEX, Convex},
    {CMD_CONCAVE, Concave},
    {CMD_PREVIOUS, Previous},
    {CMD_NEXT, Next},
    {CMD_MAG_PLUS, MagPlus},
    {CMD_MAG_MINUS, MagMinus},
    {CMD_HORZFLIP, HorzFlipCommand},
    {CMD_VERTFLIP, VertFlipCommand},
    {CMD_ROTATE90, Rotate90Command},
    {CMD_BLKWHTE, BlackAndWhite},
    {CMD_PICKEM, PickEm},
    {CMD_KILLEM, KillEm},
    {CMD_DELAY, Delay},
    {CMD_SHOWEM, ShowEm},
    {CMD_SCROLL, DragScroll},
    {CMD_SELECT, Select},
    {CMD_RESIZE, Resize},
    {CMD_SAVE, Save},
    {CMD_SCROLL_LEFT, ScrollLeft},
    {CMD_SCROLL_RIGHT, ScrollRight},
    {CMD_SCROLL_UP, ScrollUp},
    {CMD_SCROLL_DOWN, ScrollDown},
    {CMD_MEMORY, Memory},
    {CMD_FULLSCR, FullScreen},
    {CMD_OPEN, OpenImages},
    {CMD_CLOSE, CloseImage},
    {CMD_RESTORE, Restore},
    {CMD_EXIT, Exit},
};

void ConnectMenuHandlers()
{
    for (const auto &b : buttonHandlers)
        for (MenuItem &item : menuTable)
            if (item.command == b.command)
                item.handler = b.handler;
}

// --- The direct keys ---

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

static void ToggleBackground()
{
    lightBackground = !lightBackground;
    DrawViewOrReport(CurrentRecord(), 0, 0);
    DrawPanel();
}

static void Zoom() { ZoomKey(lastKey); }
static void Mode320x200() { ResolutionCommand(0); }
static void PenColourUp() { StepPenColour(+1); }
static void PenColourDown() { StepPenColour(-1); }
static void Leave() { leaving = true; }

// F1: the help text over the picture, then the screen drawn again. A help file that
// cannot be opened is said so rather than passed over with the success signal.
static void Help()
{
    bool shown = ShowHelp() == 1;
    cleardevice();
    DrawViewOrReport(CurrentRecord(), pendingDx, pendingDy);
    DrawPanel();
    if (!shown) {
        ReportError();
        return;
    }
    Beep(BEEP_SUCCESS);
}

// A tenth of the image height: Page Up moves the origin down the image, so the picture
// moves up on the screen.
static void PageUp()
{
    if (ImageRecord *record = CurrentRecord())
        DrawViewOrReport(record, 0, record->height * 10 / 100);
}

static void PageDown()
{
    if (ImageRecord *record = CurrentRecord())
        DrawViewOrReport(record, 0, -(record->height / 10));
}

// The key after a zoom to one half: the zoom back to 1, nothing else.
static void BackFromHalf()
{
    zoomFactor = 1.0f;
    if (DrawView(CurrentRecord(), pendingDx, pendingDy) == -1)
        ShowMessage(ErrorText());
}

// The wheel, as on the desktop: a notch towards the user shows what lies below (the
// picture moves up a tenth of the view), with Shift what lies to the right, and a notch
// tilted to the right what lies there. With Ctrl a notch away from the user zooms in as
// + does, one towards the user out as - does. A spin of many notches counts as
// WHEEL_MOST.
constexpr int WHEEL_MOST = 20;

static int Notches(int n)
{
    return n < -WHEEL_MOST ? -WHEEL_MOST : n > WHEEL_MOST ? WHEEL_MOST : n;
}

// Each notch is one key of + or -, with the loop's rule that the key after a zoom to
// one half only brings the zoom back to 1.
static void WheelZoom(int notches)
{
    for (int i = 0; i < std::abs(notches); i++) {
        pendingDx = pendingDy = 0;
        if (zoomFactor == 0.5f)
            BackFromHalf();
        else
            ZoomKey(notches < 0 ? 'u' : 'd');
    }
}

static void Wheel()
{
    int dx = Notches(lastWheel.dx), dy = Notches(lastWheel.dy);
    if (lastWheel.modifier == WHEEL_CTRL) {
        WheelZoom(dy);
        return;
    }
    ImageRecord *record = CurrentRecord();
    if (!record)
        return;
    if (lastWheel.modifier == WHEEL_SHIFT) {
        dx += dy;
        dy = 0;
    }
    int across = std::max(1, int(viewWidth / 10 / zoomFactor));
    int down = std::max(1, int(viewLastRow / 10 / zoomFactor));
    DrawViewOrReport(record, dx * across, dy * down);
}

static void OpenDroppedFiles() { OpenDropped(); }
static void KeyHandler() { leaving = KeyHandlerCommand(); }

struct DirectKey {
    KeyCode key;
    CommandHandler handler;
};

// Tested before the menu table; their failures show no error text after them. Escape is
// reached only without a mouse: with one, the wait asks first.
static const DirectKey directKeys[] = {
    {'t', ToggleBackground},  {'u', Zoom},          {'d', Zoom},
    {KEY_HOME, Zoom},         {'0', Mode320x200},   {'k', PenColourUp},
    {'j', PenColourDown},     {KEY_ESCAPE, Leave},  {KEY_F1, Help},
    {KEY_F10, ToggleAutoload}, {KEY_PAGE_UP, PageUp}, {KEY_PAGE_DOWN, PageDown},
    {KEY_WHEEL, Wheel},       {KEY_DROP, OpenDroppedFiles}, {'z', FitCommand},
    {KEY_ENTER, OverviewCommand},       // the overview of the set's thumbnails
    // The frames of an animated file: play or pause, the next and the previous frame.
    {KEY_CTRL_SPACE, PlaybackToggle}, {KEY_CTRL_N, PlaybackNextFrame},
    {KEY_CTRL_P, PlaybackPreviousFrame},
    // Marks, and the user's own command on the marked or the current picture.
    {'x', MarkCommand},       {KEY_CTRL_X, KeyHandler},
};

static CommandHandler DirectKeyHandler(KeyCode key)
{
    for (const DirectKey &d : directKeys)
        if (d.key == key)
            return d.handler;
    return nullptr;
}

// Keys that stand for another before anything else sees them.
struct KeyAlias {
    KeyCode key, meaning;
};

static const KeyAlias keyAliases[] = {
    {KEY_CTRL_D, KEY_CTRL_S},               // the dump, through Save
    // The keys of other desktop viewers.
    {' ', 'n'},                             // Next
    {KEY_BACKSPACE, 'b'},                   // Previous
    {'+', 'u'},                             // zoom in
    {'=', 'u'},                             // the + key without Shift
    {'-', 'd'},                             // zoom out
    {'q', KEY_ESCAPE},                      // leave, asking first as Escape does
};

static KeyCode Unalias(KeyCode key)
{
    for (const KeyAlias &a : keyAliases)
        if (a.key == key)
            return a.meaning;
    return key;
}

// --- The pass ---

// The colour of the pixel under a click on no button, with the coordinate box.
static void PixelReadout(int x, int y)
{
    uint16_t u = uint16_t(x - 2), v = uint16_t(y - titleHeight - 3);
    if (u >= viewWidth || v > viewLastRow)
        return;
    unsigned c = getpixel(x, y) & 0xFF;
    const ImageRecord *record = CurrentRecord();
    const uint8_t *rgb = record && record->colourMap ? record->colourMap->rgb[c] : nullptr;
    char text[40];
    std::snprintf(text, sizeof text, "%d (%d,%d,%d)", int(c), rgb ? rgb[0] : 0,
                  rgb ? rgb[1] : 0, rgb ? rgb[2] : 0);
    ShowMessage(text);
    ShowPointerCoordinates(u, v);
}

// Runs the row of the key or the click: its button lit while the handler runs, and the
// text of any failure after it.
static void RunCommand(int x, int y)
{
    int row = 0, column = 0;
    int command = lastKey != 0 ? CommandForKey(lastKey, &row, &column)
                               : ButtonAt(x, y, &row, &column);
    const MenuItem *item = MenuItemOf(command);
    if (!item) {
        if (lastKey != 0)
            Beep(BEEP_ERROR);
        else
            PixelReadout(x, y);
        return;
    }
    DrawButton(row, column, true);
    ShowMessage("");
    item->handler();
    if (leaving)
        return;
    if (lastError != ERR_NONE)
        ShowMessage(ErrorText());
    DrawButton(row, column, false);
}

// With a mouse: Escape and e ask first. True when the user confirms. Full screen has
// no message line: the question comes in a dialog box over the picture, which goes
// again with the answer.
static bool ConfirmedExit()
{
    ImageRecord *record = CurrentRecord();
    bool boxed = settings.fullScreen && record;
    if (boxed) {
        char entry[PROMPT_BUFFER] = "";
        LoadInterfaceColours();
        PromptText(textwidth("Exit, sure?") + 20, "Exit, sure?", entry, PROMPT_SHOW);
    }
    ShowMessage("Exit, sure?");
    if (ReadKey() == 'y')
        return true;
    if (boxed)
        CloseDialogAndRedraw(record);
    ShowMessage("");
    return false;
}

// The input of one pass into lastKey (0 for a click at x, y); false when there is none.
static bool WaitForPass(bool *slideShowFirst, int *x, int *y)
{
    if (*slideShowFirst) {
        *slideShowFirst = false;
        lastKey = KEY_F2;
        return true;
    }
    if (mousePresent && WaitForCommandInput(x, y) > 0) {
        if (Unalias(lastKey) == KEY_ESCAPE || lastKey == 'e') {
            leaving = ConfirmedExit();
            return false;
        }
        return true;
    }
    PlaybackIdle();                         // the polling is this loop's wait
    PlatformIdleForInput();
    if (!KeyAvailable()) {
        // Without a mouse there is no wheel, but files may still be dropped.
        lastKey = PlatformDroppedFilesWaiting() ? KEY_DROP : 0;
        return lastKey != 0;
    }
    lastKey = ReadKey();
    return lastKey != 0;
}

// While the autoloader stays on it has a block to decode on the next pass.
static void Autoload()
{
    AutoloadStep();
    if (settings.autoload)
        PlatformIdleFor(0);
}

void RunCommandLoop()
{
    ResetAdjustment();
    SetCommandIdleWork(PlaybackRefresh, PlaybackIdle);
    leaving = false;
    bool slideShowFirst = settings.startSlideShow;
    int x = 0, y = 0;
    while (!leaving) {
        // Without the autoloader on, the wait has no still work to wake for.
        SetIdleWork(AnimatePieces, settings.autoload ? Autoload : nullptr);
        ShowCurrentTitle();
        clearView = 0;
        lastKey = 0;
        lastError = ERR_NONE;
        if (!WaitForPass(&slideShowFirst, &x, &y))
            continue;
        imageTable.previous = imageTable.current;
        // A key after a zoom to one half only brings the zoom back to 1.
        if (zoomFactor == 0.5f) {
            BackFromHalf();
            continue;
        }
        pendingDx = pendingDy = 0;
        dumpMode = lastKey == KEY_CTRL_D;   // Save dumps the view area
        lastKey = Unalias(lastKey);
        if (CommandHandler direct = DirectKeyHandler(lastKey))
            direct();
        else
            RunCommand(x, y);
    }
    SetIdleWork(nullptr, nullptr);
    SetCommandIdleWork(nullptr, nullptr);
}
