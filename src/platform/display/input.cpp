// The input calls of the keyboard and the mouse driver: each poll lets the display
// driver run (script, window events, a due present, a pending interrupt) before the
// devices' buffers are read.
#include "platform/devices/devices.h"
#include "platform/display/driver.h"

bool PlatformKeyAvailable()
{
    DriverPoll();
    if (KeysWaiting()) {
        DriverNoteInput();
        return true;
    }
    DriverIdle();
    return false;
}

// Nothing but the key is awaited: every pass may sleep until input comes.
uint16_t PlatformReadKey()
{
    uint16_t key = 0;
    for (;;) {
        PlatformIdleFor(1000);
        if (PlatformKeyAvailable() && TakeKeyPair(&key))
            return key;
    }
}

bool PlatformMouseReset()
{
    MouseClearCounts();
    return !(DriverHeadless() && !driverConfig.mouse);
}

int PlatformMouseButtons()
{
    DriverPoll();
    int buttons = 0;
    if (MouseReadButtons(&buttons))
        DriverNoteInput();
    else
        DriverIdle();
    return buttons;
}

void PlatformMouseMotion(int *dx, int *dy)
{
    DriverPoll();
    if (MouseReadMotion(dx, dy))
        DriverNoteInput();
    else
        DriverIdle();
}
