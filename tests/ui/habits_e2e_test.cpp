// The habits a desktop user brings, end to end with the headless driver: the mouse
// wheel, the keys of other viewers, a greeting cut short, and automatic scrolling that
// takes one step a frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/fixtures.h"
#include "support/viewer_run.h"
#include "ui/readouts.h"

namespace {

// At 640 x 480 a large picture's view is 512 wide with 459 rows below its first.
constexpr int VIEW_WIDTH = 512, VIEW_LAST_ROW = 459;

class HabitsRun : public ViewerRun {
protected:

    // The trace without its times from the first success signal (the picture shown) on,
    // without the free memory figures, which differ from run to run.
    static std::vector<std::string> FromStart(const RunResult &r)
    {
        std::vector<std::string> lines;
        for (int i = TraceFind(r, "beep 2"); i >= 0 && i < int(r.trace.size()); i++) {
            const std::string &line = r.trace[i];
            lines.push_back(line.rfind("message Core avail", 0) == 0 ? "message Core avail" : line);
        }
        return lines;
    }
};

// A notch moves the picture a tenth of the view as on the desktop: towards the user it
// shows what lies below (the origin goes down the picture), with Shift what lies to the
// right, tilted to the right what lies there. The readout at the view's top left names
// the origin's column, and the row before the origin's (the view starts one row short of
// the origin once it has moved).
TEST_F(HabitsRun, TheWheelScrollsATenthOfTheViewANotch)
{
    Gif("tall.gif", ReadoutGif(100, 2000, Row));
    Gif("wide.gif", ReadoutGif(3000, 50, Column));
    const int down = VIEW_LAST_ROW / 10, across = VIEW_WIDTH / 10;
    const struct {
        const char *file;
        std::vector<std::string> turns;
        std::vector<int> readouts;
    } cases[] = {
        {"tall.gif", {"wheel 0 2"}, {2 * down - 1}},
        {"tall.gif", {"wheel 0 3", "wheel 0 -1"}, {3 * down - 1, 2 * down - 1}},
        {"tall.gif", {"wheel 0 -1"}, {0}},                 // the top is as far as it goes
        {"tall.gif", {"wheel 0 1 SHIFT"}, {0}},            // across: nothing to move
        {"wide.gif", {"wheel 0 3 SHIFT"}, {3 * across}},
        {"wide.gif", {"wheel 0 3 SHIFT", "wheel -1 0"}, {3 * across, 2 * across}},
        {"wide.gif", {"wheel 2 0"}, {2 * across}},
        {"wide.gif", {"wheel 0 2"}, {0}},                  // up and down: nothing to move
    };
    for (const auto &c : cases) {
        std::string script = "wait 300\n";
        for (const std::string &turn : c.turns)
            script += turn + "\nwait 500\nclick 3 19\nwait 500\n";
        RunResult r = Run({c.file}, script);
        EXPECT_EQ(Readouts(r), c.readouts) << c.file << " " << c.turns[0] << TraceText(r);
        EXPECT_EQ(TraceFindPrefix(r, "beep 1"), -1) << c.turns[0] << TraceText(r);
    }
}

// With Ctrl each notch is a key of the picture's zoom: away from the user +, towards
// the user -, with the same trace as the keys; the lenses' magnification stays.
TEST_F(HabitsRun, CtrlAndTheWheelZoomAsPlusAndMinus)
{
    Gif("tall.gif", ReadoutGif(100, 2000, Row));
    const struct { const char *turns, *keys; } cases[] = {
        {"wheel 0 -2 CTRL\nwait 500\nwheel 0 1 CTRL\n",
         "key +\nwait 500\nkey +\nwait 500\nkey -\n"},
        // From 1 down to one half; the notch after it only brings the zoom back to 1.
        {"wheel 0 2 CTRL\nwait 500\nwheel 0 -1 CTRL\n",
         "key -\nwait 500\nkey -\nwait 500\nkey +\n"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> traces[2];
        int i = 0;
        for (const char *input : {c.turns, c.keys}) {
            RunResult r = Run({"tall.gif"}, std::string("wait 300\n") + input + "wait 500\n");
            EXPECT_EQ(TraceFindPrefix(r, "message 35 %"), -1) << TraceText(r);
            EXPECT_EQ(TraceFindPrefix(r, "message 15 %"), -1) << TraceText(r);
            traces[i++] = FromStart(r);
        }
        EXPECT_EQ(traces[0], traces[1]) << c.turns;
        EXPECT_NE(std::find(traces[0].begin(), traces[0].end(), "message Zoom at 2"),
                  traces[0].end())
            << c.turns;
    }
}

// Each key of another viewer does what the key it stands for does: the same trace.
TEST_F(HabitsRun, KeysOfOtherViewersActAsTheKeysTheyStandFor)
{
    Gifs({"a.gif", "b.gif", "c.gif"});
    const struct { const char *alias, *key, *then; } cases[] = {
        {"SPACE", "n", ""},
        {"BACKSPACE", "b", ""},
        {"+", "u", "key u\n"},
        {"=", "u", ""},
        {"-", "d", "key d\n"},
        {"q", "ESC", "key x\nwait 500\nkey q\nwait 500\nkey y\n"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> traces[2];
        int i = 0;
        for (const char *key : {c.alias, c.key}) {
            std::string script = std::string("wait 300\nkey ") + key + "\nwait 1500\n" + c.then +
                                 "wait 1500\n";
            RunResult r = Run({"a.gif", "b.gif", "c.gif"}, script);
            traces[i++] = FromStart(r);
            EXPECT_EQ(TraceFind(r, "beep 1"), -1) << key << " is no command\n" << TraceText(r);
        }
        EXPECT_EQ(traces[0], traces[1]) << c.alias << " against " << c.key;
        EXPECT_GT(traces[0].size(), 2u) << c.alias << " did nothing";
    }
}

TEST_F(HabitsRun, QAsksFirstAndYLeaves)
{
    Gifs({"a.gif"});
    RunResult r = Run({"a.gif"}, "wait 300\nkey q\nwait 500\nkey y\nwait 5000\n");
    EXPECT_TRUE(InOrder(r, {"message Exit, sure?", "exit 0"})) << TraceText(r);
    EXPECT_EQ(r.out.find("Interrupted!"), std::string::npos) << r.out;
    EXPECT_LT(r.traceTimes.back(), 2000) << TraceText(r);
}

// A key or a click ends the greeting at the next frame of its ball, and is used up: the
// key is no command (no error beep), the click no readout. Without either the greeting
// lasts its 61 frames of 90 ms.
TEST_F(HabitsRun, AKeyOrAClickEndsTheGreeting)
{
    Gif("a.gif", ReadoutGif(100, 100, Row));
    const struct { const char *input; long earliest, latest; } cases[] = {
        {"key x", 1000, 1300},
        {"click 300 60", 1000, 1400},
        {"", 61 * 90 + 200, 61 * 90 + 200},
    };
    for (const auto &c : cases) {
        RunResult r = RunViewer(dir, {"a.gif"}, std::string("wait 1000\n") + c.input +
                                                    "\nwait 7000\n");
        EXPECT_EQ(r.status, 0) << TraceText(r);
        int shown = TraceFindPrefix(r, "message Core avail");
        ASSERT_GE(shown, 0) << c.input << TraceText(r);
        EXPECT_GE(r.traceTimes[shown], c.earliest) << c.input << TraceText(r);
        EXPECT_LE(r.traceTimes[shown], c.latest) << c.input << TraceText(r);
        EXPECT_EQ(TraceFind(r, "beep 1"), -1) << c.input << TraceText(r);
        EXPECT_TRUE(Readouts(r).empty()) << c.input << TraceText(r);
    }
}

// The arrow keys scroll one step of 15 pixels a frame: the step that reads Escape is
// the first whose frame ends at or after it, and a scroll left to run reaches the edge
// of a 3000 pixel picture after 166 steps, 166 frames (2767 ms) after the command began.
TEST_F(HabitsRun, AutomaticScrollingTakesOneStepAFrame)
{
    Gif("wide.gif", ReadoutGif(3000, 50, Column));
    auto frameEnd = [](long frames) { return (frames * 1000 + 59) / 60; };
    const struct { long escapeAt; } cases[] = {{1000}, {1337}, {1800}, {0}};
    for (const auto &c : cases) {
        std::string script = "wait 300\nkey LEFT\n";
        if (c.escapeAt)
            script += "wait " + std::to_string(c.escapeAt - 300) + "\nkey ESC\n";
        script += "wait 4000\nclick 3 19\nwait 500\n";
        RunResult r = Run({"wide.gif"}, script);
        // The command begins by clearing the message line, then draws its steps.
        int begun = TraceFind(r, "message ", TraceFind(r, "beep 2") + 1);
        int ended = TraceFind(r, "beep 2", begun);
        ASSERT_GE(ended, 0) << TraceText(r);
        long t0 = r.traceTimes[begun];
        long steps = 166, origin = 3000 - VIEW_WIDTH;
        if (c.escapeAt) {
            for (steps = 1; t0 + frameEnd(steps) < c.escapeAt; steps++) {
            }
            origin = 15 * steps;
        }
        // At the edge the last poll for keys found none: one millisecond of the clock.
        long last = frameEnd(steps) + (c.escapeAt ? 0 : 1);
        EXPECT_EQ(r.traceTimes[ended] - t0, last) << c.escapeAt << TraceText(r);
        EXPECT_EQ(Readouts(r), (std::vector<int>{int(origin % 256)})) << c.escapeAt << TraceText(r);
    }
}

}  // namespace
