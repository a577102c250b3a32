// The about box as the greeting at start-up and as the AboutMe command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/fixtures.h"

namespace {

class AboutRun : public testing::Test {
protected:
    std::string dir;
    void SetUp() override
    {
        dir = MakeTempDir();
        for (const char *name : {"a.gif", "b.gif", "c.gif"})
            ASSERT_TRUE(WriteTestGif(dir + "/" + name, TestGif()));
    }
    void TearDown() override { RemoveTree(dir); }
};

// The first picture comes after the greeting's 61 frames of 90 ms and the 200 ms pause,
// or at once without it; with three names the picker comes first unless -q or -s.
TEST_F(AboutRun, TheGreetingAndThePickerComeUnlessTurnedOff)
{
    const struct { std::vector<std::string> args; const char *config; bool greeting, picker; } cases[] = {
        {{"a.gif"}, "", true, false},
        {{"a.gif"}, "greeting = no", false, false},
        {{"-q", "a.gif"}, "", false, false},
        {{"a.gif"}, "quickstart = yes", false, false},
        {{"a.gif", "b.gif", "c.gif"}, "", true, true},
        {{"a.gif", "b.gif"}, "", true, false},
        {{"-q", "a.gif", "b.gif", "c.gif"}, "", false, false},
        {{"-s", "a.gif", "b.gif", "c.gif"}, "", false, false},
    };
    for (const auto &c : cases) {
        RunOptions options;
        if (*c.config)
            options.configLines = {c.config};
        // Keys for a picker, when there is one: mark all and load.
        RunResult r = RunViewer(dir, c.args, "wait 8000\nkey a\nwait 500\nkey l\nwait 3000\n", options);
        std::string what = c.args[0] + " " + c.config;
        // The first picture: "Core avail", or in the slide show (full screen, no
        // messages) the beep at the end of its first round of 2 s.
        int shown = TraceFindPrefix(r, c.args[0] == "-s" ? "beep" : "message Core avail");
        ASSERT_GE(shown, 0) << what << TraceText(r);
        long at = r.traceTimes[shown];
        if (c.picker)
            EXPECT_GE(at, 8500) << what << TraceText(r);
        else if (c.greeting)
            EXPECT_EQ(at, 61 * 90 + 200) << what << TraceText(r);
        else
            EXPECT_LT(at, c.args[0] == "-s" ? 2500 : 100) << what << TraceText(r);
    }
}

// A key ends the wait after the ball at once, is not taken as a command, and the pen
// colour chosen with k is the one k goes on from.
TEST_F(AboutRun, AKeyEndsAboutMeAndThePenColourStays)
{
    const struct { const char *input; long endsAfter; } cases[] = {
        {"key x", 0},                       // x would beep as a key of no command
        {"", 2000},                         // no input: the seconds count moves on by 2
    };
    for (const auto &c : cases) {
        std::string script = "wait 300\nkey k\nwait 300\nkey k\nwait 300\nkey a\nwait 6000\n";
        script += std::string(c.input) + "\nwait 3000\nkey k\nwait 500\n";
        RunResult r = RunViewer(dir, {"-q", "a.gif"}, script);
        int started = TraceFind(r, "beep 2");
        int second = TraceFindPrefix(r, "message Color", TraceFindPrefix(r, "message Color", started) + 1);
        ASSERT_GE(second, 0) << TraceText(r);
        int about = TraceFind(r, "beep 2", second);
        ASSERT_GE(about, 0) << TraceText(r);
        long ballEnds = r.traceTimes[second] + 300 + 61 * 90;
        if (c.endsAfter == 0)
            EXPECT_LT(r.traceTimes[about] - 6900, 100) << TraceText(r);
        else
            EXPECT_LE(r.traceTimes[about] - ballEnds, c.endsAfter) << TraceText(r);
        EXPECT_EQ(TraceFindPrefix(r, "beep 1", started), -1) << TraceText(r);
        // k after the box goes one on from the colour k gave before it.
        int last = TraceFindPrefix(r, "message Color", about);
        ASSERT_GE(last, 0) << TraceText(r);
        int before = std::stoi(r.trace[second].substr(14)), after = std::stoi(r.trace[last].substr(14));
        EXPECT_EQ(after, (before + 1) % 16) << TraceText(r);
    }
}

}  // namespace
