// The tones of a viewer in a window on a machine without a sound card: ALSA's
// complaints as the device opens stay off the standard error, which the program keeps
// for its own words all the while. Skipped where Xvfb is missing.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "support/e2e.h"
#include "support/fixtures.h"

namespace {

TEST(WindowAudio, TheAudioLibrariesSayNothingOnStandardError)
{
    if (!OnPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    XServer x;
    ASSERT_TRUE(x.Start()) << "Xvfb did not start";
    std::string dir = MakeTempDir();
    ASSERT_TRUE(WriteTestGif(dir + "/a.gif", TestGif()));
    RunOptions options;
    options.driverLines = {"backend = window"};
    // ALSA where there is no card is the library that writes to the standard error.
    options.env = {{"DISPLAY", x.display}, {"SDL_AUDIODRIVER", "alsa"}};
    ViewerProcess viewer = StartViewer(dir, {"-q", "a.gif"}, "", options);
    // The tones of the first picture: the window opens the device for them before it
    // carries out the exit that the signal brings.
    bool beeped = WaitForTraceLine(viewer, "beep 2", 30000);
    kill(viewer.pid, SIGTERM);
    RunResult r = FinishViewer(viewer, 30000);
    EXPECT_TRUE(beeped) << TraceText(r);
    EXPECT_EQ(r.status, 0) << TraceText(r);
    EXPECT_EQ(r.err, "") << TraceText(r);
    RemoveTree(dir);
}

}  // namespace
