// The viewer run end to end with the headless driver: leaving, the direct keys, the
// pixel readout, full screen, the resolution commands and the two kinds of scrolling.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/video.h"
#include "platform/kernel/graphics.h"
#include "platform/platform.h"
#include "support/e2e.h"
#include "support/fixtures.h"
#include "support/viewer_run.h"
#include "ui/menu.h"
#include "ui/readouts.h"
#include "view/view.h"

namespace {

int Cell(int x, int y) { return (x & 15) | (y & 15) << 4; }

class LoopRun : public ViewerRun {
protected:

    // Trace lines from index from on that start with one of the prefixes.
    static std::vector<std::string> Lines(const RunResult &r, int from,
                                          std::initializer_list<const char *> prefixes)
    {
        std::vector<std::string> lines;
        for (size_t i = from < 0 ? r.trace.size() : size_t(from); i < r.trace.size(); i++)
            for (const char *p : prefixes)
                if (r.trace[i].rfind(p, 0) == 0)
                    lines.push_back(r.trace[i]);
        return lines;
    }

    // The loop itself returned: no interrupt from the script's end.
    static bool LeftByTheLoop(const RunResult &r)
    {
        return r.status == 0 && r.out.find("Interrupted!") == std::string::npos &&
               TraceFind(r, "exit 0") >= 0;
    }

    // The first line after start-up (the success signal of the first picture).
    static int Started(const RunResult &r) { return TraceFind(r, "beep 2"); }
};

TEST_F(LoopRun, EscapeAsksFirstAndOnlyYLeaves)
{
    Gif("a.gif", TestGif());
    const struct { const char *script; bool leaves; } cases[] = {
        {"wait 300\nkey ESC\nwait 300\nkey y\nwait 2000\n", true},
        {"wait 300\nkey ESC\nwait 300\nkey Y\nwait 2000\n", true},
        {"wait 300\nkey e\nwait 300\nkey y\nwait 2000\n", true},
        {"wait 500\nkey ESC\nwait 500\nkey n\nwait 500\nkey k\nwait 500\n", false},
    };
    for (const auto &c : cases) {
        RunResult r = Run({"a.gif"}, c.script);
        int ask = TraceFind(r, "message Exit, sure?");
        EXPECT_GE(ask, 0) << c.script << TraceText(r);
        EXPECT_EQ(LeftByTheLoop(r), c.leaves) << c.script << TraceText(r);
        if (!c.leaves) {
            EXPECT_EQ(TraceFind(r, "message ", ask), ask + 1) << TraceText(r);
            EXPECT_GE(TraceFindPrefix(r, "message Color", ask), 0) << TraceText(r);
            EXPECT_EQ(r.status, 0);
            EXPECT_NE(r.out.find("Interrupted!"), std::string::npos);
        }
    }
}

TEST_F(LoopRun, ClickingExitLeavesAtOnce)
{
    Gif("a.gif", TestGif());
    RunResult r = Run({"a.gif"}, "wait 300\nclick 607 385\nwait 2000\n");
    EXPECT_TRUE(LeftByTheLoop(r)) << TraceText(r);
    EXPECT_EQ(TraceFind(r, "message Exit, sure?"), -1) << TraceText(r);
}

TEST_F(LoopRun, WithoutAMouseEscapeAndEJustLeave)
{
    Gif("a.gif", TestGif());
    RunOptions noMouse;
    noMouse.driverLines = {"mouse = no"};
    for (const char *key : {"ESC", "e"}) {
        // An Alt combination first: code 0 means nothing without a mouse.
        RunResult r = Run({"a.gif"}, std::string("wait 300\nkey ALT+X\nwait 300\nkey ") + key +
                                         "\nwait 2000\n", noMouse);
        EXPECT_TRUE(LeftByTheLoop(r)) << key << TraceText(r);
        EXPECT_EQ(TraceFind(r, "message Exit, sure?"), -1) << key << TraceText(r);
        EXPECT_TRUE(Lines(r, Started(r) + 1, {"beep"}).empty()) << key << TraceText(r);
    }
}

// Keys of no command only beep; an Alt combination is swallowed by the wait.
TEST_F(LoopRun, KeysOfNoCommandBeep)
{
    Gif("a.gif", TestGif());
    std::string script = "wait 300\n";
    std::vector<std::string> expected;
    for (const char *key : {"y", "END", "ALT+X"}) {     // x marks the picture
        script += std::string("key ") + key + "\nwait 600\n";
        if (std::string(key) != "ALT+X")
            expected.push_back("beep 1");
    }
    RunResult r = Run({"a.gif"}, script);
    EXPECT_EQ(Lines(r, Started(r) + 1, {"beep", "message", "prompt"}), expected)
        << TraceText(r);
}

TEST_F(LoopRun, ZoomKeysAndTheKeyAfterHalf)
{
    Gif("a.gif", TestGif());
    std::string script = "wait 300\n";
    for (const char *key : {"u", "U", "d", "D", "d", "k", "k", "d"})
        script += std::string("key ") + key + "\nwait 500\n";
    RunResult r = Run({"a.gif"}, script);
    std::vector<std::string> messages = Lines(r, Started(r) + 1, {"message"});
    std::vector<std::string> expected = {"message Zoom at 2", "message Zoom at 3",
                                         "message Zoom at 2", "message Zoom at 1",
                                         "message Zoom at 0.5", "message Color 0",
                                         "message Zoom at 0.5"};
    EXPECT_EQ(messages, expected) << TraceText(r);
}

TEST_F(LoopRun, PageKeysScrollATallImage)
{
    Gif("tall.gif", ReadoutGif(64, 1000, Row));
    RunResult r = Run({"tall.gif"}, "wait 500\nclick 3 19\nwait 500\nkey PGUP\nwait 500\n"
                                    "click 3 19\nwait 500\nkey PGUP\nwait 500\nclick 3 19\n"
                                    "wait 500\nkey PGDN\nwait 500\nclick 3 19\nwait 500\n");
    // A tenth of the height each: the view starts at image row 99 for an origin of 100.
    EXPECT_EQ(Readouts(r), (std::vector<int>{0, 99, 199, 99})) << TraceText(r);
}

// The script's "move" lands on the pixel it names: the readout shows that pixel's
// colour, and the coordinate box comes up in the corner.
TEST_F(LoopRun, ReadoutShowsThePixelUnderThePointer)
{
    Gif("cells.gif", ReadoutGif(128, 128, Cell));
    const struct { int x, y; } points[] = {{3, 19}, {40, 40}, {129, 145}, {70, 100}, {4, 20}};
    std::string script = "wait 300\nsnap before\n";
    std::vector<int> expected;
    for (const auto &p : points) {
        script += "click " + std::to_string(p.x) + " " + std::to_string(p.y) + "\nwait 500\n";
        expected.push_back(Cell(p.x - 3, p.y - 19));
    }
    script += "snap after\n";
    RunResult r = Run({"cells.gif"}, script);
    EXPECT_EQ(Readouts(r), expected) << TraceText(r);
    Picture before, after;
    ASSERT_TRUE(ReadGifPicture(dir + "/snaps/before.gif", before));
    ASSERT_TRUE(ReadGifPicture(dir + "/snaps/after.gif", after));
    EXPECT_EQ(before.pixels[472 * 640 + 638], 0);
    EXPECT_NE(after.pixels[472 * 640 + 638], 0) << "no coordinate box";
}

TEST_F(LoopRun, ClicksOnThePanelBetweenButtonsDoNothing)
{
    Gif("cells.gif", ReadoutGif(128, 128, Cell));
    RunResult r = Run({"cells.gif"}, "wait 300\nclick 581 30\nwait 500\nclick 550 41\n"
                                     "wait 500\nclick 530 15\nwait 500\nclick 524 200\n"
                                     "wait 500\nclick 300 470\nwait 500\n");
    EXPECT_TRUE(Lines(r, Started(r) + 1, {"beep", "message", "prompt", "mode"}).empty())
        << TraceText(r);
}

TEST_F(LoopRun, PenColourCyclesThroughTheImageColours)
{
    Gif("sixteen.gif", TestGif());
    std::string script = "wait 300\n";
    for (int i = 0; i < 17; i++)
        script += "key k\nwait 500\n";
    script += "key j\nwait 500\nkey j\nwait 500\n";
    RunResult r = Run({"sixteen.gif"}, script);
    std::vector<std::string> expected;
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 15, 14})
        expected.push_back("message Color " + std::to_string(i));
    EXPECT_EQ(Lines(r, Started(r) + 1, {"message"}), expected) << TraceText(r);
}

TEST_F(LoopRun, FullScreenHidesThePanelAndTheMessageLine)
{
    Gif("a.gif", TestGif());
    RunResult r = Run({"a.gif"}, "wait 300\nkey f\nwait 500\nkey k\nwait 500\nsnap full\n"
                                 "key f\nwait 500\nkey k\nwait 500\nsnap back\n");
    Picture full, back;
    ASSERT_TRUE(ReadGifPicture(dir + "/snaps/full.gif", full));
    ASSERT_TRUE(ReadGifPicture(dir + "/snaps/back.gif", back));
    // The panel's outer frame, a button and the message strip.
    for (auto [x, y] : {std::pair{524, 200}, {530, 30}, {530, 405}}) {
        EXPECT_EQ(full.pixels[y * 640 + x], 0) << x << "," << y;
        EXPECT_NE(back.pixels[y * 640 + x], 0) << x << "," << y;
    }
    // The k in full screen shows nothing; after it the line works again.
    EXPECT_EQ(Lines(r, Started(r) + 1, {"message Color"}),
              (std::vector<std::string>{"message Color 1"}))
        << TraceText(r);
}

// Full screen has no message line: the exit question comes in a box over the picture,
// and an answer other than y takes the box away; the key after it is a command again.
TEST_F(LoopRun, FullScreenAsksToExitInABoxThatGoesWithTheAnswer)
{
    Gifs({"a.gif", "b.gif"}, false, 300, 200);
    RunResult r = Run({"a.gif", "b.gif"}, "wait 300\nkey f\nwait 500\nsnap before\nkey ESC\n"
                                          "wait 500\nsnap asked\nkey x\nwait 500\nsnap after\n"
                                          "key n\nwait 800\nkey ESC\nwait 300\nkey y\nwait 500\n");
    int asked = TraceFind(r, "prompt Exit, sure?");
    ASSERT_GE(asked, 0) << TraceText(r);
    EXPECT_GE(TraceFind(r, "beep 2", asked), 0) << "n after the answer shows the next image" << TraceText(r);
    EXPECT_GE(TraceFind(r, "prompt Exit, sure?", asked + 1), 0) << TraceText(r);
    EXPECT_TRUE(LeftByTheLoop(r)) << TraceText(r);
    Picture before, box, after;
    ASSERT_TRUE(ReadGifPicture(dir + "/snaps/before.gif", before));
    ASSERT_TRUE(ReadGifPicture(dir + "/snaps/asked.gif", box));
    ASSERT_TRUE(ReadGifPicture(dir + "/snaps/after.gif", after));
    int changed = 0;
    for (size_t i = 0; i < before.pixels.size(); i++)
        changed += before.pixels[i] != box.pixels[i];
    EXPECT_GT(changed, 500) << "the box is on the screen";
    EXPECT_TRUE(before.pixels == after.pixels) << "the box is gone";
    EXPECT_TRUE(before.palette == after.palette);
}

// The title's text in the snapshot is as wide as textwidth says for this size.
int TitleWidth(const Picture &p, int panelLeft, int panelWidth, int top, int bottom)
{
    uint8_t frame = p.pixels[50 * p.width + panelLeft];
    int first = -1, last = -1;
    for (int y = top; y <= bottom; y++)
        for (int x = panelLeft + 4; x < panelLeft + panelWidth - 4; x++)
            if (p.pixels[y * p.width + x] == frame) {
                if (first < 0 || x < first) first = x;
                if (x > last) last = x;
            }
    return first < 0 ? 0 : last - first + 1;
}

TEST_F(LoopRun, ResolutionCommands)
{
    Gif("a.gif", TestGif());
    RunResult same = Run({"a.gif"}, "wait 300\nkey 2\nwait 300\n");
    EXPECT_EQ(Lines(same, Started(same) + 1, {"message", "mode"}),
              (std::vector<std::string>{"message ", "message It's me"}))
        << TraceText(same);

    RunOptions configured;
    configured.configLines = {"resol = 0,2"};
    RunResult r = Run({"a.gif"}, "wait 500\nkey 3\nwait 500\nkey 0\nwait 500\nsnap small\n"
                                 "key 0\nwait 500\n", configured);
    EXPECT_EQ(Lines(r, Started(r) + 1, {"message", "mode"}),
              (std::vector<std::string>{"message ", "message Not Configured", "mode 0 320x200",
                                        "message It's me"}))
        << TraceText(r);

    Picture small;
    ASSERT_TRUE(ReadGifPicture(dir + "/snaps/small.gif", small));
    ASSERT_EQ(small.width, 320);
    PlatformUseHeadless(nullptr);
    ASSERT_TRUE(GraphicsOpenMode(0));
    settextstyle(SMALL_FONT, HORIZ_DIR, 2);
    int two = textwidth("Lumorama");
    settextstyle(SMALL_FONT, HORIZ_DIR, 1);
    int one = textwidth("Lumorama");
    screenWidth = 320;
    screenHeight = 200;
    LayoutPanel();
    closegraph();
    // The switch's size 1 and the start-up's size 2 both draw the pixel font made for
    // 200 rows; the title stands on rows 2 .. 6 of the small panel, its ink one column
    // short of the width reported.
    EXPECT_EQ(one, two);
    int width = TitleWidth(small, panelLeft, panelWidth, 2, 6);
    EXPECT_EQ(width, one - 1);
}

// The screen of a run started at 320 x 200, as the snapshot has it: every label is
// drawn inside its button, a blank row and column around its ink, its capitals five
// rows high; the frame's title lies inside the title bar and the message inside the
// line under the last button.
TEST_F(LoopRun, At320x200TheSnapshotShowsEveryTextWholeAndApart)
{
    TestGif gif;
    gif.width = 300;
    gif.height = 150;
    Gif("a-long-name-for-a-title.gif", gif);
    RunOptions options;
    options.driverLines = {"mouse = no"};
    RunResult r = Run({"-0", "a-long-name-for-a-title.gif"}, "wait 500\nsnap small\n", options);
    Picture snap;
    ASSERT_TRUE(ReadGifPicture(dir + "/snaps/small.gif", snap));
    ASSERT_EQ(snap.width, 320) << TraceText(r);
    screenWidth = 320;
    screenHeight = 200;
    settextstyle(SMALL_FONT, HORIZ_DIR, 2);
    LayoutPanel();
    auto at = [&](int x, int y) { return int(snap.pixels[size_t(y) * 320 + x]); };
    for (const MenuItem &item : menuTable) {
        SCOPED_TRACE(item.label);
        int fill = at(item.left, item.top);
        int left = 320, right = -1, top = 200, bottom = -1;
        for (int y = item.top; y <= item.bottom; y++)
            for (int x = item.left; x <= item.right; x++)
                if (at(x, y) != fill) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        ASSERT_GE(right, 0) << "no label";
        EXPECT_GT(left, item.left);
        EXPECT_LT(right, item.right);
        EXPECT_GT(top, item.top);
        EXPECT_LE(bottom, item.bottom);
        // A label with a capital or a digit shows all five rows of them.
        bool tall = false;
        for (const char *c = item.label; *c; c++)
            tall = tall || std::isupper(static_cast<unsigned char>(*c)) ||
                   std::isdigit(static_cast<unsigned char>(*c));
        if (tall) {
            EXPECT_EQ(top, item.top + 1);
            EXPECT_GE(bottom - top + 1, 5);
        }
    }
    // The title: nothing of it beyond the frame's right line, at 2 + view width + 1
    // for a picture wider than the view, which ends before the panel.
    int frame = at(2, 2), outside = 0;
    for (int y = 0; y < 12; y++)
        for (int x = 2 + LargestViewWidth() + 2; x < panelLeft; x++)
            outside += at(x, y) == frame;
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(at(2 + LargestViewWidth() + 1, 5), frame) << "the frame's right line";
    // The message "Core avail ...K" (cut or whole) under the last button, inside the
    // frame; the strip is the darkest colour.
    int lastButton = menuTable[MENU_ITEMS - 1].bottom, strip = at(panelLeft + 3, lastButton + 3);
    int inked = 0;
    for (int y = lastButton + 2; y <= panelTop + panelHeight - 1; y++)
        for (int x = panelLeft + 2; x <= panelLeft + panelWidth - 2; x++)
            inked += at(x, y) != strip;
    EXPECT_GT(inked, 30) << "the message is written";
    EXPECT_EQ(panelTop + panelHeight, 199);
}

TEST_F(LoopRun, AutomaticScrollingStopsAtTheEdge)
{
    Gif("wide.gif", ReadoutGif(2000, 50, Column));
    RunResult r = Run({"wide.gif"}, "wait 300\nkey LEFT\nwait 3000\nclick 3 19\nwait 500\n"
                                    "click 513 19\nwait 500\n");
    // The origin stops at 2000 - 512 = 1488: columns 1488 and 1998 under the clicks.
    EXPECT_EQ(Readouts(r), (std::vector<int>{1488 % 256, 1998 % 256})) << TraceText(r);
    EXPECT_EQ(Lines(r, Started(r) + 1, {"beep"}), (std::vector<std::string>{"beep 2"}))
        << TraceText(r);
}

TEST_F(LoopRun, AutomaticScrollingReversesAtTheSlowestSpeed)
{
    Gif("wide.gif", ReadoutGif(2000, 50, Column));
    // 15, then 5, then 2; the third Slower key turns the picture round at speed 2.
    RunResult r = Run({"wide.gif"}, "wait 300\nkey LEFT\nwait 100\nkey RIGHT\nkey RIGHT\n"
                                    "key RIGHT\nwait 3000\nclick 3 19\nwait 500\n");
    EXPECT_EQ(Readouts(r), (std::vector<int>{0})) << TraceText(r);
    EXPECT_EQ(Lines(r, Started(r) + 1, {"beep"}), (std::vector<std::string>{"beep 2"}))
        << TraceText(r);
}

TEST_F(LoopRun, AutomaticScrollingHandsOverToTheOtherAxis)
{
    Gif("big.gif", ReadoutGif(2000, 1000, Cell));
    // One step left (15), then up to the bottom edge: origin (15, 1000 - 458).
    RunResult r = Run({"big.gif"}, "wait 300\nkey LEFT\nwait 100\nkey UP\nwait 3000\n"
                                   "click 3 19\nwait 500\n");
    EXPECT_EQ(Readouts(r), (std::vector<int>{Cell(15, 541)})) << TraceText(r);
}

TEST_F(LoopRun, DragScrollingEndsWhenADragStartsOutsideThePicture)
{
    Gif("big.gif", ReadoutGif(1000, 1000, Cell));
    // "Scroll" (row 16, left); each corner is a short press.
    const char *press = "down\nwait 20\nup\nwait 500\n";
    std::string script = std::string("wait 300\nclick 553 290\nwait 500\n") +
                         "move 300 200\n" + press + "move 250 150\nwait 300\n" + press +
                         "move 600 450\n" + press + "click 3 19\nwait 500\n";
    RunResult r = Run({"big.gif"}, script);
    int drag = TraceFind(r, "message Drag the mouse");
    ASSERT_GE(drag, 0) << TraceText(r);
    EXPECT_GE(TraceFind(r, "message ", drag), 0) << TraceText(r);
    // The drag of (-50, -50) moved the origin to (50, 50): column 50, row 49 at the top.
    EXPECT_EQ(Readouts(r), (std::vector<int>{Cell(50, 49)})) << TraceText(r);
}

// A band dragged out of the picture ends at the first point outside, and the picture
// moves by that drag in image pixels, divided by the magnification.
TEST_F(LoopRun, DragScrollingEndsTheBandOutsideAndDividesByTheZoom)
{
    Gif("wide.gif", ReadoutGif(1000, 600, Column));
    const struct { const char *zoom; int column; } cases[] = {
        {"", 400},                          // (400 - 0) / 1
        {"key u\nwait 500\n", 74 + 200},    // u moves the origin to 74; then 400 / 2
    };
    for (const auto &c : cases) {
        std::string script = std::string("wait 300\n") + c.zoom + "click 553 290\nwait 500\n"
                             "move 400 200\ndown\nwait 20\nup\nwait 300\nmove 450 220\n"
                             "wait 100\nmove 0 200\nwait 300\nmove 600 450\ndown\nwait 20\n"
                             "up\nwait 500\nclick 3 19\nwait 500\n";
        RunResult r = Run({"wide.gif"}, script);
        EXPECT_EQ(Readouts(r), (std::vector<int>{c.column % 256})) << c.zoom << TraceText(r);
    }
}

TEST_F(LoopRun, MemoryReport)
{
    Gif("a.gif", TestGif());
    const struct { const char *config; bool ems; } cases[] = {{"ems = yes", true}, {"ems = no", false}};
    for (const auto &c : cases) {
        RunOptions options;
        options.configLines = {c.config};
        RunResult r = Run({"a.gif"}, "wait 300\nkey m\nwait 2000\n", options);
        std::vector<std::string> lines = Lines(r, Started(r) + 1, {"message"});
        ASSERT_GE(lines.size(), 2u) << TraceText(r);
        long kb = 0;
        char end = 0;
        EXPECT_EQ(std::sscanf(lines[1].c_str(), "message Core mem %ldK%c", &kb, &end), 1)
            << lines[1];
        EXPECT_GT(kb, 0);
        bool emsLine = lines.size() > 2 && lines[2].size() > 12 &&
                       lines[2].compare(lines[2].size() - 5, 5, "K EMS") == 0;
        EXPECT_EQ(emsLine, c.ems) << c.config << TraceText(r);
    }
}

// The shell says how to come back, and the loop goes on at the resolution it had.
TEST_F(LoopRun, ShellComesBackAtTheSameResolution)
{
    Gif("a.gif", TestGif());
    RunResult r = Run({"-3", "a.gif"}, "wait 500\nkey F9\nwait 500\nkey k\nwait 500\n");
    EXPECT_EQ(Lines(r, Started(r) + 1, {"mode", "message Color"}),
              (std::vector<std::string>{"mode 3 800x600", "message Color 0"}))
        << TraceText(r);
    EXPECT_EQ(TraceCount(r, "mode 3 800x600"), 2) << TraceText(r);
    EXPECT_EQ(r.err, "\nType  exit  to get back to Lumorama\n");
}

// The idle work of the wait: the autoloader starts once the pointer has been still for
// more than five seconds, counted again from every movement.
TEST_F(LoopRun, AutoloaderWaitsForFiveStillSeconds)
{
    Gif("a.gif", TestGif());
    Gif("b.gif", TestGif());
    const struct { const char *script; long earliest, latest; } cases[] = {
        {"wait 9000\n", 6000, 7000},
        {"wait 4000\nmove 100 100\nwait 9000\n", 10000, 11000},
    };
    for (const auto &c : cases) {
        RunResult r = Run({"a.gif", "b.gif"}, c.script);
        int first = TraceFind(r, "message Autoloading ...");
        ASSERT_GE(first, 0) << TraceText(r);
        EXPECT_GE(r.traceTimes[first], c.earliest) << TraceText(r);
        EXPECT_LT(r.traceTimes[first], c.latest) << TraceText(r);
    }
}

// -s: the first pass takes the slide show's hot key without waiting. The start-up sounds
// no success signal then, so the show's signals are the only ones.
TEST_F(LoopRun, SlideShowOptionStartsTheShowWithoutInput)
{
    Gif("a.gif", TestGif());
    Gif("b.gif", TestGif());
    RunResult r = RunViewer(dir, {"-s", "a.gif", "b.gif"}, "wait 4000\nkey ESC\nwait 3000\n");
    int signal = TraceFind(r, "beep 2");
    ASSERT_GE(signal, 0) << TraceText(r);
    EXPECT_LT(r.traceTimes[signal], 4000) << TraceText(r);
}

// Closing the window is the normal way out, as the Exit command: the shutdown path at
// once, status 0, nothing on the output and no log left. A second close while the
// first waits (here the about box waits for a held button to be let go, looking at no
// keys) and a script that is used up take the interrupt path, as Ctrl+C does.
TEST_F(LoopRun, ClosingTheWindowEndsAsExitDoes)
{
    Gif("a.gif", TestGif());
    RunOptions options;
    options.configLines = {"ems = no"};
    const struct { const char *script; bool interrupted; long before; } cases[] = {
        {"wait 300\nkey k\nwait 300\nclose\nwait 5000\n", false, 700},
        {"wait 300\nkey k\nwait 300\nkey a\nwait 1000\ndown\nwait 300\nclose\nwait 100\n"
         "close\nwait 1000\nup\nwait 5000\n", true, 2100},
        {"wait 300\nkey k\nwait 300\n", true, 700},
    };
    for (const auto &c : cases) {
        RunResult r = Run({"a.gif"}, c.script, options);
        EXPECT_EQ(r.status, 0) << TraceText(r);
        EXPECT_EQ(r.out, c.interrupted ? "Interrupted!\n" : "") << c.script << TraceText(r);
        EXPECT_EQ(FileExists(dir + "/lumorama.log"), c.interrupted) << c.script;
        ASSERT_FALSE(r.traceTimes.empty());
        EXPECT_LT(r.traceTimes.back(), c.before) << c.script << TraceText(r);
        EXPECT_EQ(r.trace.back(), "exit 0") << c.script << TraceText(r);
        for (const std::string &name : ListDir(dir))
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
        std::remove((dir + "/lumorama.log").c_str());
    }
}

}  // namespace
