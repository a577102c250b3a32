// The clock, pauses and tones: the virtual clock of a headless run, or the real one,
// whose pauses keep the window alive.
#include <chrono>
#include <ctime>

#include "platform/display/driver.h"
#include "platform/os/os.h"

// The real clock counts from the start of the program.
static const auto realOrigin = std::chrono::steady_clock::now();

static long RealMillis()
{
    auto elapsed = std::chrono::steady_clock::now() - realOrigin;
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

long PlatformSeconds()
{
    if (DriverVirtualClock())
        return VirtualMillis() / 1000;
    return long(std::time(nullptr));
}

long PlatformMillis()
{
    return DriverVirtualClock() ? VirtualMillis() : RealMillis();
}

void PlatformDelay(int ms)
{
    PlatformCheckInterrupt();
    if (DriverVirtualClock()) {
        AdvanceVirtualClock(ms);
        PlatformCheckInterrupt();
        return;
    }
    // A real pause keeps the window alive: events are read and the picture presented.
    long end = RealMillis() + (ms > 0 ? ms : 0);
    for (;;) {
        DriverPoll();
        long left = end - RealMillis();
        if (left <= 0)
            break;
        DriverWait(int(left));
    }
}

void PlatformTone(int hz, int ms)
{
    if (DriverLoaded() && !DriverHeadless())
        WindowTone(hz, ms);
    PlatformDelay(ms);
}
