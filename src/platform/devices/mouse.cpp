// The mouse driver: presence, the left button and the motion counters since the last
// read. The window adds its relative motion; the script adds raw counts or asks for a
// screen position, which the input layer turns into counts when the motion is read.
#include <climits>

#include "platform/devices/devices.h"

// A run of wheel notches turned with one modifier held.
struct WheelRun {
    int dx = 0, dy = 0, modifier = WHEEL_PLAIN;
};
enum { WHEEL_RUNS = 8 };

struct MouseState {
    int countX = 0, countY = 0;         // motion not read yet
    int buttons = 0;
    int reportedButtons = 0;            // the mask returned by the last read
    int pressLatched = 0;               // presses the program has not seen yet
    int ignoredHeld = 0;                // held since a press already read: reads as up
    bool targetPending = false;
    int targetX = 0, targetY = 0;
    int pixelX = 0, pixelY = 0;         // the pointer when counts are pixels
    WheelRun wheel[WHEEL_RUNS];         // oldest first
    int wheelRuns = 0;
    bool wheelArrived = false;
};

static MouseState mouse;
static PointerCountsFunction pointerCounts;

// Counts saturate: a script may pile up any number of large motions before a read.
static int AddCounts(long long a, long long b)
{
    long long sum = a + b;
    return int(sum < INT_MIN ? INT_MIN : sum > INT_MAX ? INT_MAX : sum);
}

void MouseAddCounts(int dx, int dy)
{
    mouse.countX = AddCounts(mouse.countX, dx);
    mouse.countY = AddCounts(mouse.countY, dy);
}

void MouseSetButton(bool down, int mask)
{
    mouse.buttons = down ? (mouse.buttons | mask) : (mouse.buttons & ~mask);
    mouse.ignoredHeld &= ~mask;         // a press or a release of its own
}

// Buttons whose press was read already and that no event has touched since join those
// ignored; a read while they are ignored reports them up, so they stay ignored.
void MouseIgnoreHeld(bool on)
{
    int held = mouse.buttons & mouse.reportedButtons & ~mouse.pressLatched;
    mouse.ignoredHeld = on ? mouse.ignoredHeld | held : 0;
}

static int ButtonsShown()
{
    return (mouse.buttons & ~mouse.ignoredHeld) | mouse.pressLatched;
}

// A window delivers a quick click as a press and a release in one batch of events;
// the latch keeps the press for the next read so that the click is not lost.
void MouseLatchPress(int mask)
{
    mouse.pressLatched |= mask;
}

void MouseSetTarget(int x, int y)
{
    mouse.targetPending = true;
    mouse.targetX = x;
    mouse.targetY = y;
}

bool MouseWaiting()
{
    return mouse.countX || mouse.countY || mouse.targetPending ||
           ButtonsShown() != mouse.reportedButtons;
}

void ResetMouse()
{
    mouse = MouseState();
}

void PlatformSetPointerCounts(PointerCountsFunction function)
{
    pointerCounts = function;
}

void MouseClearCounts()
{
    mouse.countX = mouse.countY = 0;
}

bool MouseReadButtons(int *buttons)
{
    *buttons = ButtonsShown();
    mouse.pressLatched = 0;
    bool changed = *buttons != mouse.reportedButtons;
    mouse.reportedButtons = *buttons;
    return changed;
}

bool MouseReadMotion(int *dx, int *dy)
{
    // A position replaces the motion not read yet: the counts lead from where the
    // program's pointer is now.
    if (mouse.targetPending) {
        if (pointerCounts)
            pointerCounts(mouse.targetX, mouse.targetY, &mouse.countX, &mouse.countY);
        else {
            mouse.countX = AddCounts(mouse.targetX, -(long long)mouse.pixelX);
            mouse.countY = AddCounts(mouse.targetY, -(long long)mouse.pixelY);
        }
        mouse.targetPending = false;
    }
    *dx = mouse.countX;
    *dy = mouse.countY;
    mouse.pixelX = AddCounts(mouse.pixelX, mouse.countX);
    mouse.pixelY = AddCounts(mouse.pixelY, mouse.countY);
    mouse.countX = mouse.countY = 0;
    return *dx != 0 || *dy != 0;
}

// Notches of the modifier of the newest run join it; when the queue of runs is full,
// notches of another modifier are forgotten, as keys beyond a full type-ahead buffer.
void MouseAddWheel(int dx, int dy, int modifier)
{
    if (dx == 0 && dy == 0)
        return;
    if (modifier != WHEEL_SHIFT && modifier != WHEEL_CTRL)
        modifier = WHEEL_PLAIN;
    WheelRun *last = mouse.wheelRuns ? &mouse.wheel[mouse.wheelRuns - 1] : nullptr;
    if (!last || last->modifier != modifier) {
        if (mouse.wheelRuns == WHEEL_RUNS)
            return;
        last = &mouse.wheel[mouse.wheelRuns++];
        *last = WheelRun();
        last->modifier = modifier;
    }
    last->dx = AddCounts(last->dx, dx);
    last->dy = AddCounts(last->dy, dy);
    mouse.wheelArrived = true;
}

bool MouseReadWheel(int *dx, int *dy, int *modifier)
{
    *dx = *dy = 0;
    *modifier = WHEEL_PLAIN;
    if (mouse.wheelRuns == 0)
        return false;
    *dx = mouse.wheel[0].dx;
    *dy = mouse.wheel[0].dy;
    *modifier = mouse.wheel[0].modifier;
    for (int i = 1; i < mouse.wheelRuns; i++)
        mouse.wheel[i - 1] = mouse.wheel[i];
    mouse.wheelRuns--;
    return true;
}

bool MouseTakeWheelArrival()
{
    bool arrived = mouse.wheelArrived;
    mouse.wheelArrived = false;
    return arrived;
}

void PlatformQueueMouse(int dx, int dy, int buttons)
{
    MouseAddCounts(dx, dy);
    mouse.buttons = buttons;
    mouse.ignoredHeld = 0;
}
