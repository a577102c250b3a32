// Key translation, the pointer the program moves itself from the mouse's motion counts,
// and the waits built on them.
#include "ui/input.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/ending.h"
#include "base/program.h"
#include "base/screen.h"
#include "base/settings.h"
#include "platform/kernel/graphics.h"
#include "platform/platform.h"

KeyCode lastKey;
bool mousePresent;
WheelTurn lastWheel;

// The accumulators count mouse motion; the position is the count times the scale.
struct PointerState {
    float x = 200.0f, y = 200.0f;
    float rangeX = 0, rangeY = 0;
    float scaleX = 0, scaleY = 0;
    bool ready = false;
};

static PointerState pointer;
static int writeMode = COPY_PUT;
static IdleWork idleEveryPass, idleWhenStill, commandBefore, commandEveryPass;
static bool commandWait;                // the wait in progress is the command loop's

// The cross of the wait in progress, for idle work that draws under it.
struct WaitCross {
    bool shown = false, hidden = false;
    int x = 0, y = 0;
};
static WaitCross waitCross;

void ResetInput()
{
    lastKey = 0;
    mousePresent = false;
    pointer = PointerState();
    writeMode = COPY_PUT;
    idleEveryPass = idleWhenStill = commandBefore = commandEveryPass = nullptr;
    commandWait = false;
    lastWheel = WheelTurn();
    waitCross = WaitCross();
    PlatformSetPointerCounts(nullptr);
}

// --- Keyboard ---

static KeyCode ExtendedKey(uint8_t scanCode)
{
    if (scanCode >= 59 && scanCode <= 68)
        return KeyCode(KEY_F1 + scanCode - 59);
    switch (scanCode) {
    case 71: return KEY_HOME;
    case 72: return KEY_UP;
    case 73: return KEY_PAGE_UP;
    case 75: return KEY_LEFT;
    case 77: return KEY_RIGHT;
    case 79: return KEY_END;
    case 80: return KEY_DOWN;
    case 81: return KEY_PAGE_DOWN;
    case 82: return KEY_INSERT;
    case 83: return KEY_DELETE;
    case 57: return KEY_CTRL_SPACE;
    default: return 0;
    }
}

KeyCode TranslateKey(uint8_t character, uint8_t scanCode)
{
    if (character == 0)
        return ExtendedKey(scanCode);
    switch (character) {
    case 8: return KEY_BACKSPACE;
    case 10:
    case 13: return KEY_ENTER;
    case 27: return KEY_ESCAPE;
    }
    if (character >= 'A' && character <= 'Z')
        return KeyCode(character - 'A' + 'a');
    return KeyCode(int8_t(character));
}

// A close of the window is the Exit command given wherever the program looks for
// keys: the shutdown path that follows the command loop, and the normal status.
static void TakeClose()
{
    if (!PlatformCloseRequested())
        return;
    EndRun(EXIT_OK);
}

bool KeyAvailable()
{
    bool available = PlatformKeyAvailable();
    TakeClose();
    return available;
}

// The keyboard service hands over character and scan code together, so an extended
// key never stays half read.
uint16_t ReadKeyPair()
{
    uint16_t pair = PlatformReadKey();
    TakeClose();
    return pair;
}

KeyCode ReadKey()
{
    uint16_t pair = ReadKeyPair();
    return TranslateKey(uint8_t(pair & 0xFF), uint8_t(pair >> 8));
}

// --- Pointer ---

// One axis of ReadPointer: the accumulator after a motion count, and the position.
static float MoveAccumulator(float value, int count, float range)
{
    int whole = int(range);
    if (whole > 0)
        value += float(count % whole);
    if (value < 0)
        value = 0;
    if (value > range)
        value = range;
    return value;
}

static int PositionOf(float value, float scale)
{
    return int(value * scale);
}

// The count that brings one axis nearest to the wanted position, the smallest on ties.
static int CountFor(int wanted, float value, float range, float scale)
{
    int whole = int(range);
    int best = 0;
    int bestMiss = std::abs(PositionOf(value, scale) - wanted);
    for (int count = -(whole - 1); count < whole; count++) {
        int miss = std::abs(PositionOf(MoveAccumulator(value, count, range), scale) - wanted);
        if (miss < bestMiss || (miss == bestMiss && std::abs(count) < std::abs(best))) {
            best = count;
            bestMiss = miss;
        }
    }
    return best;
}

// Asked by the automation driver when its "move X Y" is read as motion.
static void PointerCountsFor(int x, int y, int *dx, int *dy)
{
    *dx = CountFor(x, pointer.x, pointer.rangeX, pointer.scaleX);
    *dy = CountFor(y, pointer.y, pointer.rangeY, pointer.scaleY);
}

void SetupPointer(int width, int height, int sensitivity)
{
    if (sensitivity < 1)
        sensitivity = 1;
    if (width < 1 || height < 1)
        return;
    pointer.rangeX = float(1500 / sensitivity);
    pointer.rangeY = float(width) * pointer.rangeX / float(height);
    pointer.scaleX = float(width) / pointer.rangeX;
    pointer.scaleY = float(height) / pointer.rangeY;
    pointer.ready = true;
    PlatformSetPointerCounts(PointerCountsFor);
}

void ReadPointer(int *x, int *y)
{
    int dx, dy;
    PlatformMouseMotion(&dx, &dy);
    pointer.x = MoveAccumulator(pointer.x, dx, pointer.rangeX);
    pointer.y = MoveAccumulator(pointer.y, dy, pointer.rangeY);
    *x = PositionOf(pointer.x, pointer.scaleX);
    *y = PositionOf(pointer.y, pointer.scaleY);
}

// The buttons are read before the motion: a click that the script places somewhere
// arrives with its position, never after it.
int PointerButtons(int *x, int *y, int button)
{
    (void)button;
    int buttons = PlatformMouseButtons();
    ReadPointer(x, y);
    return buttons;
}

void DrawPointerCross(int x, int y)
{
    int arm = screenHeight > 200 ? 7 : 4;
    setcolor(penColour);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    line(x - arm, y, x + arm, y);
    line(x, y - arm, x, y + arm);
}

void SetWriteMode(int mode)
{
    if (mode == writeMode)
        return;
    setwritemode(mode);
    writeMode = mode;
}

// --- Waits ---

void SetIdleWork(IdleWork everyPass, IdleWork whenStill)
{
    idleEveryPass = everyPass;
    idleWhenStill = whenStill;
}

void SetCommandIdleWork(IdleWork beforeWait, IdleWork everyPass)
{
    commandBefore = beforeWait;
    commandEveryPass = everyPass;
}

// The cross is drawn by exclusive-or: work that copies the screen under it or draws over
// it takes it off first, or the cross would be carried away or cut into what it draws.
void HidePointerCross()
{
    if (waitCross.shown && !waitCross.hidden) {
        DrawPointerCross(waitCross.x, waitCross.y);
        waitCross.hidden = true;
    }
}

void ShowPointerCross()
{
    if (waitCross.shown && waitCross.hidden) {
        DrawPointerCross(waitCross.x, waitCross.y);
        waitCross.hidden = false;
    }
}

// The loop's wait ends on wheel notches (the oldest run of one modifier) and on files
// dropped, which the loop then takes from the platform's queue.
static bool WheelOrDrop()
{
    int dx, dy, modifier;
    if (PlatformMouseWheel(&dx, &dy, &modifier)) {
        lastWheel = {dx, dy, modifier};
        lastKey = KEY_WHEEL;
        return true;
    }
    if (PlatformDroppedFilesWaiting()) {
        lastKey = KEY_DROP;
        return true;
    }
    return false;
}

// The window and the script deliver each key once and each click as a press and a
// release, so the wait needs no pauses to read a press once: a key leaves the buffer as
// it is read, and the button of a click that ended a wait reads as up until it has been
// released, here and in the loops that stop at a click (SelectArea follows it).
int WaitForInput(int *x, int *y, int button)
{
    if (!pointer.ready)
        return -1;
    PlatformMouseIgnoreHeld(true);
    int savedMode = writeMode;
    SetWriteMode(XOR_PUT);
    int px, py;
    ReadPointer(&px, &py);
    DrawPointerCross(px, py);
    waitCross = {true, false, px, py};
    long lastMove = PlatformSeconds();
    for (;;) {
        lastKey = 0;
        int nx, ny;
        int buttons = PointerButtons(&nx, &ny, button);
        if (nx != px || ny != py) {
            DrawPointerCross(px, py);
            DrawPointerCross(nx, ny);
            px = nx;
            py = ny;
            waitCross.x = px;
            waitCross.y = py;
            lastMove = PlatformSeconds();
        }
        while (KeyAvailable())
            lastKey = ReadKey();
        if (lastKey != 0 || (commandWait && WheelOrDrop()))
            break;
        // The next pass sleeps until input comes or idle work is due: the work says
        // when (PlatformIdleUntilSecond; PlatformIdleFor(0) for more to do at once).
        PlatformIdleForInput();
        if (commandWait && commandEveryPass)
            commandEveryPass();
        if (idleEveryPass)
            idleEveryPass();
        if (idleWhenStill && PlatformSeconds() - lastMove > IDLE_STILL_SECONDS) {
            SetWriteMode(savedMode);
            idleWhenStill();
            SetWriteMode(XOR_PUT);
        } else if (idleWhenStill) {
            PlatformIdleUntilSecond(lastMove + IDLE_STILL_SECONDS + 1);
        }
        if (buttons)
            break;
    }
    PlatformMouseIgnoreHeld(true);
    DrawPointerCross(px, py);
    waitCross.shown = false;
    SetWriteMode(savedMode);
    *x = px;
    *y = py;
    return 1;
}

int WaitForCommandInput(int *x, int *y)
{
    if (commandBefore)
        commandBefore();
    commandWait = true;
    int result = WaitForInput(x, y, 1);
    commandWait = false;
    return result;
}

bool InsideView(int x, int y)
{
    return x >= viewLeft && x <= viewLeft + viewWidth && y >= viewTop &&
           y <= viewTop + viewLastRow;
}

// The size label of the rubber band: the text on a box in the message line's colours,
// legible on any picture. It is drawn in copy mode, so it keeps the pixels it covers
// and puts them back when it goes.
struct SizeLabel {
    std::vector<uint8_t> under;
    int left = 0, top = 0, right = 0, bottom = 0;
};

constexpr int LABEL_MARGIN = 2;             // between the box's edge and the text

static void DrawSizeLabel(SizeLabel &label, int x1, int y1, int x2, int y2)
{
    char text[32];
    std::snprintf(text, sizeof text, "%dx%d", std::abs(x2 - x1), std::abs(y2 - y1));
    int w = textwidth(text), h = textheight(text);
    int x = (x1 + x2) / 2 - w / 2, y = (y1 + y2) / 2;
    label.left = x - LABEL_MARGIN;
    label.top = y - LABEL_MARGIN;
    label.right = x + w + LABEL_MARGIN;
    label.bottom = y + h + LABEL_MARGIN;
    unsigned size = imagesize(label.left, label.top, label.right, label.bottom);
    label.under.assign(size, 0);
    if (size)
        getimage(label.left, label.top, label.right, label.bottom, label.under.data());
    setfillstyle(SOLID_FILL, darkestColour);
    bar(label.left, label.top, label.right, label.bottom);
    setcolor(brightestColour);
    outtextxy(x, y, text);
}

static void EraseSizeLabel(SizeLabel &label)
{
    if (!label.under.empty())
        putimage(label.left, label.top, label.under.data(), COPY_PUT);
    label.under.clear();
}

static void DrawBand(int x1, int y1, int x2, int y2)
{
    setcolor(penColour);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    rectangle(x1, y1, x2, y2);
}

// A press that takes the pointer this far from the first corner (screen pixels, either
// way) is a drag, which its release ends; a shorter one is the first click of click,
// move, click.
constexpr int DRAG_DISTANCE = 4;

static bool Dragged(int x1, int y1, int x, int y)
{
    return std::abs(x - x1) >= DRAG_DISTANCE || std::abs(y - y1) >= DRAG_DISTANCE;
}

// A band that ends with the button down (the press of its second corner, or out of the
// view or by a key while the first is held) returns once the button is let go, or the
// next wait would read the held button as a click where the pointer stands. A close is
// taken meanwhile.
static void AwaitRelease()
{
    int x, y;
    while (PointerButtons(&x, &y, 1)) {
        KeyAvailable();
        PlatformIdleForInput();             // until the release, or a key or a close
    }
}

// The band follows the pointer from the first corner until the second: the release of
// a drag, or the press of a second click. It ends early where the pointer leaves the
// view, and on a key (lastKey), which cancels the selection as before the first corner.
void SelectArea(int *x1, int *y1, int *x2, int *y2)
{
    WaitForInput(x1, y1, 1);
    if (lastKey != 0)
        return;
    PlatformMouseIgnoreHeld(false);         // the first corner's press may be a drag
    int cx, cy;
    bool held = PointerButtons(&cx, &cy, 1) != 0, down = held, dragged = false;
    SetWriteMode(XOR_PUT);
    DrawBand(*x1, *y1, cx, cy);
    SizeLabel label;
    DrawSizeLabel(label, *x1, *y1, cx, cy);
    for (;;) {
        int nx, ny;
        down = PointerButtons(&nx, &ny, 1) != 0;
        if (nx != cx || ny != cy) {
            // The label goes first and comes last, so it never keeps band pixels.
            EraseSizeLabel(label);
            DrawBand(*x1, *y1, cx, cy);
            DrawBand(*x1, *y1, nx, ny);
            DrawSizeLabel(label, *x1, *y1, nx, ny);
            cx = nx;
            cy = ny;
        }
        dragged = dragged || (held && Dragged(*x1, *y1, cx, cy));
        if (down != held && (down || dragged))
            break;
        held = down;
        if (!InsideView(cx, cy))
            break;
        if (KeyAvailable()) {
            lastKey = ReadKey();
            break;
        }
    }
    EraseSizeLabel(label);
    DrawBand(*x1, *y1, cx, cy);
    SetWriteMode(COPY_PUT);
    *x2 = cx;
    *y2 = cy;
    if (down)
        AwaitRelease();
}

void ShowPointerCoordinates(int x, int y)
{
    if (!settings.showCoordinates || settings.fullScreen)
        return;
    char text[32];
    std::snprintf(text, sizeof text, "[X%4d, Y%4d]", x, y);
    int h = textheight(text), w = textwidth(text) + 4;
    int left = screenWidth - w, top = screenHeight * 98 / 100;
    int savedColour = getcolor();
    setfillstyle(SOLID_FILL, brightestColour);
    bar(left - h / 2, top - h / 2, left + w, top + h);
    setcolor(darkestColour);
    if (screenWidth > 320)
        outtextxy(left, top - h / 4, text);
    else
        outtextxy(left + 3, top - h / 2, text);
    setcolor(savedColour);
}
