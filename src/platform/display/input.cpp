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

// Nothing but the key is awaited: every pass may sleep until input comes. A close of
// the window ends the wait with 0, for the program to take.
uint16_t PlatformReadKey()
{
    uint16_t key = 0;
    for (;;) {
        PlatformIdleForInput();
        if (PlatformKeyAvailable() && TakeKeyPair(&key))
            return key;
        if (PlatformCloseRequested())
            return 0;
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

void PlatformMouseIgnoreHeld(bool on)
{
    MouseIgnoreHeld(on);
}

void PlatformMouseMotion(int *dx, int *dy)
{
    DriverPoll();
    if (MouseReadMotion(dx, dy))
        DriverNoteInput();
    else
        DriverIdle();
}

bool PlatformMouseWheel(int *dx, int *dy, int *modifier)
{
    if (!MouseReadWheel(dx, dy, modifier))
        return false;
    DriverNoteInput();
    return true;
}

bool PlatformDroppedFilesWaiting()
{
    return DroppedFilesWaiting();
}

bool PlatformTakeDroppedFile(std::string &path)
{
    if (!TakeDroppedFile(&path))
        return false;
    DriverNoteInput();
    return true;
}
