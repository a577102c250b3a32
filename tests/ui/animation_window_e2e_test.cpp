// An animation playing in the window under a virtual X server, on the real clock: the
// trace's frame times against the file's schedule. What a loaded machine changes (how
// late each frame is) is printed; what it cannot change is asserted: no frame comes
// before its time, the frames come in the order of the schedule, and lateness does not
// add up from frame to frame. Then the keys as the window gives them. Skipped without
// Xvfb (and xdotool for the keys).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "support/animated_gifs.h"
#include "support/e2e.h"

namespace {

constexpr int FRAMES = 12;              // in the file
constexpr int DELAY_MS = 40;
constexpr int SHOWN = 150;              // frame lines to wait for

int FrameLines(const std::string &trace)
{
    int n = 0;
    for (size_t at = trace.find(" frame "); at != std::string::npos; at = trace.find(" frame ", at + 1))
        n++;
    return n;
}

TEST(AnimationWindow, FramesKeepToTheScheduleOnTheRealClock)
{
    if (!OnPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    std::string dir = MakeTempDir();
    XServer x;
    ASSERT_TRUE(x.Start()) << "Xvfb did not start";
    ASSERT_TRUE(WriteMovingGif(dir + "/m.gif", 120, FRAMES, DELAY_MS / 10));
    RunOptions options;
    options.driverLines = {"backend = window"};
    options.configLines = {"animate = yes"};
    options.env = {{"DISPLAY", x.display}, {"SDL_AUDIODRIVER", "dummy"}};
    ViewerProcess viewer = StartViewer(dir, {"-q", "m.gif"}, "", options);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (FrameLines(ReadFile(dir + "/trace.txt")) < SHOWN &&
           std::chrono::steady_clock::now() < deadline)
        usleep(100 * 1000);
    kill(viewer.pid, SIGTERM);
    RunResult r = FinishViewer(viewer, 20000);
    x.Stop();
    RemoveTree(dir);
    EXPECT_EQ(r.status, 0) << r.err;

    // The place of each frame line in the endless sequence of frames: its loop is one
    // more whenever the frame number does not rise.
    std::vector<long> positions, times;
    long loop = 0;
    for (size_t i = 0; i < r.trace.size(); i++) {
        if (r.trace[i].rfind("frame ", 0) != 0)
            continue;
        long frame = std::stol(r.trace[i].substr(6)) - 1;
        if (!positions.empty() && frame <= positions.back() % FRAMES)
            loop++;
        positions.push_back(loop * FRAMES + frame);
        times.push_back(r.traceTimes[i]);
    }
    ASSERT_GE(positions.size(), size_t(SHOWN)) << TraceText(r);
    ASSERT_EQ(positions[0], 0) << "the play starts with frame 1";
    // Frame p is due at the start plus p delays.
    long start = times[0], largest = 0, sum = 0, skipped = 0;
    std::vector<long> late;
    for (size_t i = 1; i < positions.size(); i++) {
        EXPECT_GT(positions[i], positions[i - 1]) << "line " << i;
        skipped += positions[i] - positions[i - 1] - 1;
        long lateness = times[i] - (start + positions[i] * DELAY_MS);
        EXPECT_GE(lateness, 0) << "frame line " << i << " came before its time";
        late.push_back(lateness);
        largest = std::max(largest, lateness);
        sum += lateness;
    }
    double mean = double(sum) / double(late.size());
    // No drift: the frames of the last tenth are not later than a generous bound more
    // than those of the first tenth (a schedule pushed back by each late frame would add
    // its lateness up over the run).
    size_t tenth = late.size() / 10;
    double first = 0, last = 0;
    for (size_t i = 0; i < tenth; i++) {
        first += double(late[i]) / double(tenth);
        last += double(late[late.size() - 1 - i]) / double(tenth);
    }
    std::printf("frames %zu over %ld ms, %ld skipped; lateness mean %.2f ms, largest %ld ms, "
                "first tenth %.2f ms, last tenth %.2f ms\n",
                positions.size(), times.back() - start, skipped, mean, largest, first, last);
    EXPECT_LT(last - first, 1000.0) << "the lateness adds up";
}

// Ctrl+N shows a frame and pauses; Ctrl+Space plays on: typed into the window.
TEST(AnimationWindow, TheKeysReachThePlaybackFromTheWindow)
{
    for (const char *tool : {"Xvfb", "xdotool"})
        if (!OnPath(tool))
            GTEST_SKIP() << tool << " is not installed";
    std::string dir = MakeTempDir();
    XServer x;
    ASSERT_TRUE(x.Start()) << "Xvfb did not start";
    ASSERT_TRUE(WriteMovingGif(dir + "/m.gif", 120, FRAMES, 10));
    RunOptions options;
    options.driverLines = {"backend = window"};
    options.configLines = {"animate = yes"};
    options.env = {{"DISPLAY", x.display}, {"SDL_AUDIODRIVER", "dummy"}};
    ViewerProcess viewer = StartViewer(dir, {"-q", "m.gif"}, "", options);
    std::string id = FindXWindow("m.gif - Lumorama");
    ASSERT_FALSE(id.empty());
    Capture("xdotool windowfocus --sync " + id);
    EXPECT_TRUE(WaitForTraceLine(viewer, "frame 3", 20000));
    Capture("xdotool key --window " + id + " ctrl+n");
    bool paused = WaitForTraceLine(viewer, "message Frame ", 20000);
    EXPECT_TRUE(paused);
    // Paused: the frame lines stop (the key's own frame is the last).
    int shown = FrameLines(ReadFile(dir + "/trace.txt"));
    usleep(1500 * 1000);
    if (paused) {
        EXPECT_EQ(FrameLines(ReadFile(dir + "/trace.txt")), shown);
    }
    Capture("xdotool key --window " + id + " ctrl+space");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (FrameLines(ReadFile(dir + "/trace.txt")) < shown + 5 &&
           std::chrono::steady_clock::now() < deadline)
        usleep(100 * 1000);
    EXPECT_GE(FrameLines(ReadFile(dir + "/trace.txt")), shown + 5) << "it plays on";
    kill(viewer.pid, SIGTERM);
    RunResult r = FinishViewer(viewer, 20000);
    x.Stop();
    RemoveTree(dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(TraceCount(r, "beep 1"), 0) << TraceText(r);
}

} // namespace
