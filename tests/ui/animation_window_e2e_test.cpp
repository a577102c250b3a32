// An animation playing in the window under a virtual X server, on the real clock: the
// trace's frame times against the file's schedule. What a loaded machine changes (how
// late each frame is, and whether lateness adds up, which the schedule's own test holds
// on a clock of its own) is printed; what it cannot change is asserted: no frame comes
// before its time and the frames come in the order of the schedule. Then the keys as
// the window gives them. Skipped without Xvfb (and xdotool for the keys).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/animated_gifs.h"
#include "support/e2e.h"
#include "support/xwindow.h"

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

// Whether the trace has at least count frame lines within 60 s.
bool AwaitFrameLines(const std::string &dir, int count)
{
    return WaitUntil([&] { return FrameLines(ReadFile(dir + "/trace.txt")) >= count; }, 60000);
}

// The viewer playing m.gif in the window.
struct AnimationWindow : XWindowTest {
    AnimationWindow() { screen = "1600x1200x24"; }

    ViewerProcess Play()
    {
        RunOptions options = WindowOptions();
        options.configLines = {"animate = yes"};
        return StartViewer(dir, {"-q", "m.gif"}, "", options);
    }
};

TEST_F(AnimationWindow, FramesKeepToTheScheduleOnTheRealClock)
{
    ASSERT_TRUE(WriteMovingGif(dir + "/m.gif", 120, FRAMES, DELAY_MS / 10));
    ViewerProcess viewer = Play();
    EXPECT_TRUE(AwaitFrameLines(dir, SHOWN));
    kill(viewer.pid, SIGTERM);
    RunResult r = FinishViewer(viewer, 20000);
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
    // Drift: how much later the frames of the last tenth come than those of the first
    // (a schedule pushed back by each late frame would add its lateness up over the run).
    size_t tenth = late.size() / 10;
    double first = 0, last = 0;
    for (size_t i = 0; i < tenth; i++) {
        first += double(late[i]) / double(tenth);
        last += double(late[late.size() - 1 - i]) / double(tenth);
    }
    std::printf("frames %zu over %ld ms, %ld skipped; lateness mean %.2f ms, largest %ld ms, "
                "first tenth %.2f ms, last tenth %.2f ms\n",
                positions.size(), times.back() - start, skipped, mean, largest, first, last);
}

// Ctrl+N shows a frame and pauses; Ctrl+N again shows the next one, and Ctrl+Space
// plays on: typed into the window. Frames of 20 ms: the time between the keys,
// whatever it is, shows a playback that did not pause.
TEST_F(AnimationWindow, TheKeysReachThePlaybackFromTheWindow)
{
    ASSERT_TRUE(WriteMovingGif(dir + "/m.gif", 120, FRAMES, 2));
    ViewerProcess viewer = Play();
    std::string id = FindXWindow("m.gif - Lumorama");
    ASSERT_FALSE(id.empty());
    Capture("xdotool windowfocus --sync " + id);
    EXPECT_TRUE(WaitForTraceLine(viewer, "frame 3", 20000));
    Capture("xdotool key --window " + id + " ctrl+n");
    EXPECT_TRUE(WaitForTraceLine(viewer, "message Frame ", 20000));
    Capture("xdotool key --window " + id + " ctrl+n");
    WaitUntil([&] {                         // the second step is taken (checked below)
        std::string trace = ReadFile(dir + "/trace.txt");
        return trace.find(" message Frame ") != trace.rfind(" message Frame ");
    });
    int shown = FrameLines(ReadFile(dir + "/trace.txt"));
    Capture("xdotool key --window " + id + " ctrl+space");
    EXPECT_TRUE(AwaitFrameLines(dir, shown + 5)) << "it plays on";
    kill(viewer.pid, SIGTERM);
    RunResult r = FinishViewer(viewer, 20000);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(TraceCount(r, "beep 1"), 0) << TraceText(r);

    // Paused between the two steps: one frame line there, the frame after the first's.
    int first = TraceFindPrefix(r, "message Frame ");
    int second = TraceFindPrefix(r, "message Frame ", first + 1);
    ASSERT_GE(second, 0) << TraceText(r);
    std::vector<std::string> between;
    for (int i = first + 1; i < second; i++)
        if (r.trace[size_t(i)].rfind("frame ", 0) == 0)
            between.push_back(r.trace[size_t(i)]);
    int paused = std::stoi(r.trace[size_t(first)].substr(14));
    EXPECT_EQ(between, std::vector<std::string>{"frame " + std::to_string(paused % FRAMES + 1)})
        << TraceText(r);
    EXPECT_EQ(r.trace[size_t(second)],
              "message Frame " + std::to_string(paused % FRAMES + 1) + "/" + std::to_string(FRAMES))
        << TraceText(r);
}

} // namespace
