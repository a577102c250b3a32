// The viewer run end to end with the headless driver: leaving, the direct keys, the
// pixel readout, full screen, the resolution commands and the two kinds of scrolling.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/kernel/graphics.h"
#include "platform/platform.h"
#include "support/e2e.h"
#include "support/fixtures.h"
#include "support/viewer_run.h"

namespace {

// Colour i of the readout pictures is (i, 255 - i, 7): a readout names its index.
TestGif ReadoutGif(int width, int height, int (*index)(int x, int y))
{
    TestGif gif;
    gif.width = width;
    gif.height = height;
    gif.bitsPerPixel = 8;
    for (int i = 0; i < 256; i++)
        gif.colours.insert(gif.colours.end(), {uint8_t(i), uint8_t(255 - i), 7});
    gif.pixel = index;
    return gif;
}

int Cell(int x, int y) { return (x & 15) | (y & 15) << 4; }
int Column(int x, int) { return x % 256; }
int Row(int, int y) { return y % 256; }

class LoopRun : public ViewerRun {
protected:

    // The index of every readout "c (r,g,b)" of a readout picture, in order.
    static std::vector<int> Readouts(const RunResult &r)
    {
        std::vector<int> indices;
        for (const std::string &line : r.trace) {
            int c, red, green, blue;
            char end;
            if (std::sscanf(line.c_str(), "message %d (%d,%d,%d%c", &c, &red, &green, &blue,
                            &end) == 5 && end == ')' && green == 255 - red && blue == 7)
                indices.push_back(red);
        }
        return indices;
    }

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
    for (const char *key : {"x", "END", "ALT+X"}) {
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
    settextstyle(SMALL_FONT, HORIZ_DIR, 1);
    int one = textwidth("Lumorama");
    settextstyle(SMALL_FONT, HORIZ_DIR, 2);
    int two = textwidth("Lumorama");
    closegraph();
    ASSERT_LT(one, two);
    // Panel at 320 x 200: left 262, width 57; the title box's inside is rows 5 .. 9.
    int width = TitleWidth(small, 262, 57, 5, 9);
    EXPECT_NEAR(width, one, 2) << "size 1: " << one << ", size 2: " << two;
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

TEST_F(LoopRun, ClosingTheWindowTakesTheInterruptPath)
{
    Gif("a.gif", TestGif());
    RunOptions options;
    options.configLines = {"ems = no"};
    RunResult r = Run({"a.gif"}, "wait 300\nkey k\nwait 300\nclose\nwait 5000\n", options);
    EXPECT_EQ(r.status, 0) << TraceText(r);
    EXPECT_NE(r.out.find("Interrupted!"), std::string::npos) << TraceText(r);
    EXPECT_LT(r.traceTimes.back(), 5000) << TraceText(r);
    for (const std::string &name : ListDir(dir))
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

}  // namespace
