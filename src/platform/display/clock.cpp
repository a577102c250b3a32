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

// Until the clock reaches end, or a close of the window waits for the program. A real
// pause keeps the window alive: events are read and the picture presented.
static void PauseUntil(long end)
{
    PlatformCheckInterrupt();
    if (PlatformCloseRequested())
        return;
    if (DriverVirtualClock()) {
        AdvanceVirtualClock(end - VirtualMillis());
        PlatformCheckInterrupt();
        return;
    }
    for (;;) {
        DriverPoll();
        long left = end - RealMillis();
        if (left <= 0 || PlatformCloseRequested())
            break;
        DriverWait(int(left));
    }
}

void PlatformDelay(int ms)
{
    PauseUntil(PlatformMillis() + (ms > 0 ? ms : 0));
}

// The frames of the animations. On the virtual clock frame k of a count ends
// ceil(k * 1000 / 60) ms after its origin, so that the frames add up to whole seconds
// exactly. The window presents a frame no sooner than 17 ms after the one before, so
// on the real clock a frame lasts 18 ms: its present is always due when the step
// that drew it ends, and no step goes unseen.
enum { FRAMES_PER_SECOND = 60, REAL_FRAME_MS = 18 };

struct FramePacing {
    long origin = 0;
    long frames = 0;                    // frames of the count ended so far
};

static FramePacing pacing;

static long FrameEnd(long frames)
{
    if (!DriverVirtualClock())
        return pacing.origin + frames * REAL_FRAME_MS;
    return pacing.origin + (frames * 1000 + FRAMES_PER_SECOND - 1) / FRAMES_PER_SECOND;
}

void ResetFramePacing()
{
    pacing = FramePacing();
}

void PlatformFrameStep()
{
    long now = PlatformMillis();
    long end = FrameEnd(pacing.frames + 1);
    // The step came after its frame was over: a new count starts from now.
    if (now >= end) {
        pacing.origin = now;
        pacing.frames = 0;
        end = FrameEnd(1);
    }
    pacing.frames++;
    // The pause shows what the step drew: its polls present the picture once a frame
    // is due, and its sleeps last no longer than that.
    PauseUntil(end);
}

void PlatformTone(int hz, int ms)
{
    if (DriverLoaded() && !DriverHeadless())
        WindowTone(hz, ms);
    PlatformDelay(ms);
}
