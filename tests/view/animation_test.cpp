// The animation engine: frames composed as the format defines them, the one palette,
// the loop count, broken files, memory that does not grow with the frames, and the
// schedule.

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/settings.h"
#include "support/animated_gifs.h"
#include "support/e2e.h"
#include "view/animation.h"

namespace {

// The files are written by the tests' writer of multi-image files; here the screen is
// 4 x 4 unless a test says otherwise.
using FramePlan = AnimatedFrame;
struct AnimationPlan : AnimatedGif {
    AnimationPlan() { screenWidth = screenHeight = 4; }
};

bool WriteAnimation(const std::string &path, const AnimationPlan &plan)
{
    return WriteAnimatedGif(path, plan);
}

// Black, then red, green, blue, white, grey: index i shows as the i-th.
const std::vector<uint8_t> SIX = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 128, 128, 128};

FramePlan Solid(int left, int top, int width, int height, int index, int disposal = 0)
{
    FramePlan f;
    f.left = left;
    f.top = top;
    f.width = width;
    f.height = height;
    f.pixel = [index](int, int) { return index; };
    f.disposal = disposal;
    return f;
}

struct AnimationTest : testing::Test {
    std::string dir;
    Animation a;

    void SetUp() override { dir = MakeTempDir(); }
    void TearDown() override
    {
        AnimationClose(a);
        RemoveTree(dir);
    }

    std::string Write(const AnimationPlan &plan, const std::string &name = "anim.gif")
    {
        std::string path = dir + "/" + name;
        EXPECT_TRUE(WriteAnimation(path, plan));
        return path;
    }

    bool Open(const AnimationPlan &plan, int colours = 250)
    {
        return AnimationOpen(a, Write(plan).c_str(), colours);
    }

    // The canvas as rows of digits (palette indices) and '.' for clear pixels, rows
    // parted by '|'.
    std::string Rows() const
    {
        std::string s;
        for (int y = 0; y < a.height; y++) {
            if (y)
                s += '|';
            for (int x = 0; x < a.width; x++) {
                uint8_t p = a.canvas[y * a.width + x];
                s += p == a.behind ? '.' : char('0' + p);
            }
        }
        return s;
    }

    // The canvas after each frame of the first play, from frame 1 on.
    std::vector<std::string> EveryFrame()
    {
        std::vector<std::string> frames{Rows()};
        while (a.current + 1 < a.frameCount && AnimationNextFrame(a))
            frames.push_back(Rows());
        return frames;
    }
};

// --- Composition ---

// The frames of a file of one table, composed straight from what was written, in the
// digits of AnimationTest::Rows: the canvas starts clear and clears to clear.
std::vector<std::string> Composed(const AnimationPlan &plan)
{
    int w = plan.screenWidth, h = plan.screenHeight;
    std::string canvas(size_t(w * h), '.'), saved;
    std::vector<std::string> frames;
    const FramePlan *before = nullptr;
    auto inside = [&](const FramePlan &f, auto &&each) {
        for (int y = 0; y < f.height; y++)
            for (int x = 0; x < f.width; x++)
                if (f.left + x < w && f.top + y < h)
                    each(x, y, size_t((f.top + y) * w + f.left + x));
    };
    for (const FramePlan &f : plan.frames) {
        if (before && before->disposal == 2)
            inside(*before, [&](int, int, size_t at) { canvas[at] = '.'; });
        if (before && before->disposal == 3)
            canvas = saved;
        saved = canvas;
        inside(f, [&](int x, int y, size_t at) {
            if (f.pixel(x, y) != f.transparent)
                canvas[at] = char('0' + f.pixel(x, y));
        });
        std::string rows;
        for (int y = 0; y < h; y++)
            rows += (y ? "|" : "") + canvas.substr(size_t(y * w), size_t(w));
        frames.push_back(rows);
        before = &f;
    }
    return frames;
}

TEST_F(AnimationTest, FramesGoAtTheirPlaceClippedToTheCanvas)
{
    AnimationPlan plan;
    plan.screenWidth = 6;
    plan.screenHeight = 4;
    plan.global = SIX;
    plan.frames = {Solid(0, 0, 6, 4, 1), Solid(4, 2, 3, 3, 2), Solid(10, 10, 2, 2, 3),
                   Solid(1, 0, 2, 1, 3), Solid(5, 0, 4, 1, 4)};
    ASSERT_TRUE(Open(plan));
    EXPECT_EQ(a.width, 6);
    EXPECT_EQ(a.height, 4);
    EXPECT_TRUE(a.exactColours);
    std::vector<std::string> want = {
        "111111|111111|111111|111111",
        "111111|111111|111122|111122",
        "111111|111111|111122|111122",      // wholly outside: nothing drawn
        "133111|111111|111122|111122",
        "133114|111111|111122|111122",
    };
    EXPECT_EQ(EveryFrame(), want);
}

struct DisposalCase {
    int disposal;
    const char *afterThird;                 // the canvas once frame 3 is drawn
};

TEST_F(AnimationTest, EachDisposalPreparesTheNextFrame)
{
    // Frame 1 fills the canvas; frame 2 covers the middle and is disposed of as the
    // case says; frame 3 is one pixel at the top left.
    const DisposalCase cases[] = {
        {0, "3111|1221|1221|1111"},         // no disposal given: left in place
        {1, "3111|1221|1221|1111"},         // keep
        {2, "3111|1..1|1..1|1111"},         // cleared: what lies behind shows there
        {3, "3111|1111|1111|1111"},         // restore to what was there before it
    };
    for (const DisposalCase &c : cases) {
        AnimationPlan plan;
        plan.global = SIX;
        plan.frames = {Solid(0, 0, 4, 4, 1), Solid(1, 1, 2, 2, 2, c.disposal), Solid(0, 0, 1, 1, 3)};
        ASSERT_TRUE(Open(plan)) << c.disposal;
        std::vector<std::string> frames = EveryFrame();
        ASSERT_EQ(frames.size(), 3u);
        EXPECT_EQ(frames[1], "1111|1221|1221|1111") << c.disposal;
        EXPECT_EQ(frames[2], c.afterThird) << "disposal " << c.disposal;
    }
}

TEST_F(AnimationTest, RestoringKeepsTheLayersBeneath)
{
    // A restore-to-previous frame over a picture built by several frames, a cleared
    // first frame, and a restore on the very first frame (back to clear). The screen's
    // background colour (5) plays no part.
    AnimationPlan plan;
    plan.global = SIX;
    plan.background = 5;
    plan.frames = {Solid(0, 0, 2, 2, 1, 3), Solid(2, 0, 2, 2, 2, 2), Solid(0, 2, 4, 2, 3),
                   Solid(1, 1, 2, 2, 4, 3), Solid(0, 0, 1, 4, 1)};
    ASSERT_TRUE(Open(plan));
    std::vector<std::string> want = {
        "11..|11..|....|....",
        "..22|..22|....|....",              // frame 1 restored to clear under it
        "....|....|3333|3333",              // frame 2 cleared
        "....|.44.|3443|3333",
        "1...|1...|1333|1333",              // frame 4 restored: 3s and clear come back
    };
    EXPECT_EQ(EveryFrame(), want);
}

TEST_F(AnimationTest, TransparentPixelsShowWhatIsBeneath)
{
    AnimationPlan plan;
    plan.global = SIX;
    FramePlan checks = Solid(0, 0, 4, 4, 0);
    checks.pixel = [](int x, int y) { return (x + y) % 2 ? 3 : 2; };
    checks.transparent = 3;
    FramePlan opaque = checks;                  // the same index 3 without transparency
    opaque.transparent = -1;
    opaque.left = 2;
    opaque.width = 2;
    plan.frames = {Solid(0, 0, 4, 4, 1), checks, opaque};
    ASSERT_TRUE(Open(plan));
    std::vector<std::string> want = {
        "1111|1111|1111|1111",
        "2121|1212|2121|1212",
        "2123|1232|2123|1232",
    };
    EXPECT_EQ(EveryFrame(), want);
}

TEST_F(AnimationTest, InterlacedFramesAreInRowOrder)
{
    AnimationPlan plan;
    plan.screenWidth = 2;
    plan.screenHeight = 9;
    plan.global = SIX;
    FramePlan rows = Solid(0, 0, 2, 9, 0);
    rows.pixel = [](int x, int y) { return (y + x) % 6; };
    rows.interlaced = true;
    FramePlan partial = rows;                   // interlaced and cut off by the canvas
    partial.top = 5;
    partial.left = 1;
    partial.pixel = [](int, int y) { return (y + 3) % 6; };
    plan.frames = {rows, partial};
    ASSERT_TRUE(Open(plan));
    std::vector<std::string> want = {
        "01|12|23|34|45|50|01|12|23",
        "01|12|23|34|45|53|04|15|20",
    };
    EXPECT_EQ(EveryFrame(), want);
}

// --- Colours ---

TEST_F(AnimationTest, OneSharedTablePassesIndicesThrough)
{
    // Frames with the global table, with a copy of it and with its first four entries
    // as local tables: the palette is the global table and indices stay the file's.
    AnimationPlan plan;
    plan.global = SIX;
    FramePlan copy = Solid(0, 0, 4, 4, 5);
    copy.local = SIX;
    FramePlan prefix = Solid(0, 0, 2, 2, 3);
    prefix.local.assign(SIX.begin(), SIX.begin() + 12);
    plan.frames = {Solid(0, 0, 4, 4, 4), copy, prefix};
    ASSERT_TRUE(Open(plan, 2));                 // the table is kept whole all the same
    EXPECT_TRUE(a.exactColours);
    ASSERT_EQ(a.paletteCount, 8);               // six padded to eight
    EXPECT_EQ(0, std::memcmp(a.palette, SIX.data(), SIX.size()));
    std::vector<std::string> want = {"4444|4444|4444|4444", "5555|5555|5555|5555",
                                     "3355|3355|5555|5555"};
    EXPECT_EQ(EveryFrame(), want);
}

std::vector<uint8_t> Colour(const Animation &a, int x, int y)
{
    const uint8_t *p = a.palette[a.canvas[y * a.width + x]];
    return {p[0], p[1], p[2]};
}

TEST_F(AnimationTest, DifferentTablesThatFitKeepTheirColours)
{
    // Two frames of different local tables, five colours in all, and no global table.
    AnimationPlan plan;
    plan.screenWidth = 2;
    plan.screenHeight = 1;
    FramePlan first = Solid(0, 0, 2, 1, 0);
    first.local = {10, 20, 30, 200, 100, 50};
    first.pixel = [](int x, int) { return x; };
    FramePlan second = first;
    second.local = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    second.pixel = [](int x, int) { return x + 1; };
    second.width = 1;
    plan.frames = {first, second};
    ASSERT_TRUE(Open(plan, 8));
    EXPECT_FALSE(a.exactColours);
    EXPECT_LE(a.paletteCount, 8);
    EXPECT_EQ(Colour(a, 0, 0), (std::vector<uint8_t>{10, 20, 30}));
    EXPECT_EQ(Colour(a, 1, 0), (std::vector<uint8_t>{200, 100, 50}));
    ASSERT_TRUE(AnimationNextFrame(a));
    EXPECT_EQ(Colour(a, 0, 0), (std::vector<uint8_t>{4, 5, 6}));
    EXPECT_EQ(Colour(a, 1, 0), (std::vector<uint8_t>{200, 100, 50}));
}

double Distance(const uint8_t *x, const uint8_t *y)
{
    double d = 0;
    for (int c = 0; c < 3; c++)
        d += double(x[c] - y[c]) * (x[c] - y[c]);
    return std::sqrt(d);
}

TEST_F(AnimationTest, TooManyColoursMapToANearPaletteOfAtMostN)
{
    // Four frames of 256 colours each, from four patches of the colour cube, with 64
    // registers: the palette follows the colours used, well within the error of a
    // uniform 4 x 4 x 4 palette of the same size (mean 41, largest 63 here).
    const int N = 64;
    AnimationPlan plan;
    plan.screenWidth = plan.screenHeight = 16;
    std::vector<std::vector<uint8_t>> tables;
    for (int f = 0; f < 4; f++) {
        std::vector<uint8_t> table;
        for (int i = 0; i < 256; i++) {
            int u = i % 16 * 4, v = i / 16 * 4, base = f * 60;
            table.insert(table.end(), {uint8_t(base + u), uint8_t(255 - base - v),
                                       uint8_t(f % 2 ? u + v : 255 - u - v)});
        }
        FramePlan frame = Solid(0, 0, 16, 16, 0);
        frame.local = table;
        frame.pixel = [](int x, int y) { return y * 16 + x; };
        plan.frames.push_back(frame);
        tables.push_back(table);
    }
    ASSERT_TRUE(Open(plan, N));
    EXPECT_FALSE(a.exactColours);
    EXPECT_LE(a.paletteCount, N);
    double sum = 0, largest = 0;
    for (int f = 0; f < 4; f++) {
        for (int i = 0; i < 256; i++) {
            double d = Distance(a.palette[a.canvas[i]], &tables[f][size_t(i) * 3]);
            // Each pixel gets the palette colour nearest its own.
            for (int j = 0; j < a.paletteCount; j++)
                ASSERT_LE(d, Distance(a.palette[j], &tables[f][size_t(i) * 3]) + 1e-9);
            sum += d;
            largest = std::max(largest, d);
        }
        if (f < 3) {
            ASSERT_TRUE(AnimationNextFrame(a));
        }
    }
    EXPECT_LT(sum / 1024, 12.0);
    EXPECT_LT(largest, 30.0);
}

TEST_F(AnimationTest, PixelsPastTheTableAndMissingTablesStaySound)
{
    // No global table, a frame without a local one (shown as a grey ramp), and a
    // pixel past a local table of two (shown black).
    AnimationPlan plan;
    plan.screenWidth = 2;
    plan.screenHeight = 1;
    plan.dropGlobal = true;
    FramePlan grey = Solid(0, 0, 2, 1, 0);
    grey.pixel = [](int x, int) { return x ? 200 : 7; };
    FramePlan past = Solid(0, 0, 2, 1, 0);
    past.local = {250, 0, 0, 0, 250, 0};
    past.pixel = [](int x, int) { return x ? 3 : 1; };
    plan.frames = {grey, past};
    ASSERT_TRUE(Open(plan, 16));
    EXPECT_EQ(Colour(a, 0, 0), (std::vector<uint8_t>{7, 7, 7}));
    EXPECT_EQ(Colour(a, 1, 0), (std::vector<uint8_t>{200, 200, 200}));
    ASSERT_TRUE(AnimationNextFrame(a));
    EXPECT_EQ(Colour(a, 0, 0), (std::vector<uint8_t>{0, 250, 0}));
    EXPECT_EQ(Colour(a, 1, 0), (std::vector<uint8_t>{0, 0, 0}));
}

// --- Timing and loops ---

TEST_F(AnimationTest, DelaysOfZeroAndOnePlayAsTen)
{
    AnimationPlan plan;
    plan.global = SIX;
    const int delays[] = {0, 1, 2, 50, 65535};
    for (int d : delays) {
        FramePlan f = Solid(0, 0, 1, 1, 1);
        f.delayCs = d;
        plan.frames.push_back(f);
    }
    FramePlan bare = Solid(0, 0, 1, 1, 2);
    bare.control = false;
    plan.frames.push_back(bare);
    ASSERT_TRUE(Open(plan));
    const int want[] = {100, 100, 20, 500, 655350, 100};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(AnimationDelayMs(a, i), want[i]) << i;
    EXPECT_EQ(a.loopMs, 100 + 100 + 20 + 500 + 655350 + 100);
}

struct LoopCase {
    int loop;                               // -1: no extension
    std::vector<uint8_t> block;             // the extension's sub-block, when not the count
    int plays;                              // 0: forever
};

TEST_F(AnimationTest, TheLoopExtensionSetsThePlays)
{
    const LoopCase cases[] = {
        {-1, {}, 1},                        // none: once, then it stops
        {0, {}, 0},                         // forever
        {1, {}, 2},                         // repeated once after the first play
        {3, {}, 4},
        {-1, {1, 5}, 1},                    // too short: not a loop count
        {-1, {2, 5, 0}, 1},                 // another sub-block kind
    };
    for (const LoopCase &c : cases) {
        AnimationPlan plan;
        plan.global = SIX;
        plan.loop = c.loop;
        plan.loopBlock = c.block;
        plan.frames = {Solid(0, 0, 4, 4, 1), Solid(0, 0, 2, 2, 2), Solid(0, 0, 1, 1, 3)};
        ASSERT_TRUE(Open(plan)) << c.loop;
        EXPECT_EQ(a.plays, c.plays) << c.loop;
        int steps = 0;
        while (steps < 100 && AnimationNextFrame(a))
            steps++;
        int want = c.plays ? c.plays * 3 - 1 : 100;
        EXPECT_EQ(steps, want) << "loop " << c.loop;
        if (c.plays) {
            EXPECT_TRUE(AnimationOver(a));
            EXPECT_EQ(a.current, 2);            // stopped on its last frame
            EXPECT_EQ(Rows(), "3211|2211|1111|1111");
        }
    }
}

TEST_F(AnimationTest, ANewLoopStartsFromAClearCanvas)
{
    AnimationPlan plan;
    plan.global = SIX;
    plan.loop = 0;
    plan.frames = {Solid(0, 0, 2, 2, 1), Solid(2, 2, 2, 2, 2)};
    ASSERT_TRUE(Open(plan));
    ASSERT_TRUE(AnimationNextFrame(a));
    EXPECT_EQ(Rows(), "11..|11..|..22|..22");
    ASSERT_TRUE(AnimationNextFrame(a));
    EXPECT_EQ(a.wraps, 1);
    EXPECT_EQ(Rows(), "11..|11..|....|....");
}

// --- Stepping ---

TEST_F(AnimationTest, AnyFrameShownEqualsItInPlay)
{
    // Every disposal, transparency, frames that cover the canvas (key frames) and
    // frames that do not: each frame reached by stepping, backwards and by jumps,
    // equals the frame in play.
    AnimationPlan plan;
    plan.global = SIX;
    plan.background = 5;
    int n = 0;
    for (int k = 0; k < 24; k++) {
        // Whole frames at 0, 7 (then restored), 10 (with transparency), 14 (then
        // cleared) and 21 (kept).
        FramePlan f = Solid(k % 3, k % 2, 2 + k % 3, 2 + k % 2, 1 + k % 5, k % 4);
        if (k % 7 == 0 || k == 10)
            f = Solid(0, 0, 4, 4, k % 5, k % 4);
        f.pixel = [k](int x, int y) { return (x + y + k) % 6; };
        if (k % 3 == 1 && k % 7 != 0)
            f.transparent = k % 6;
        plan.frames.push_back(f);
        n++;
    }
    ASSERT_TRUE(Open(plan));
    std::vector<std::string> play = Composed(plan);
    EXPECT_EQ(EveryFrame(), play);
    ASSERT_EQ(int(play.size()), n);
    for (int k = n - 1; k >= 0; k--) {
        ASSERT_TRUE(AnimationShowFrame(a, k));
        EXPECT_EQ(Rows(), play[size_t(k)]) << "back to frame " << k;
    }
    for (int k : {5, 17, 3, 23, 0, 22, 8, 9, 14}) {
        ASSERT_TRUE(AnimationShowFrame(a, k));
        EXPECT_EQ(Rows(), play[size_t(k)]) << "jump to frame " << k;
    }
    EXPECT_FALSE(AnimationShowFrame(a, n));
    EXPECT_FALSE(AnimationShowFrame(a, -1));
}

TEST_F(AnimationTest, SteppingBackStartsAtTheLastKeyFrame)
{
    // 40 small frames, a whole opaque frame at 20: showing frame 30 from the start
    // decodes frames 20 .. 30, not 0 .. 30.
    AnimationPlan plan;
    plan.global = SIX;
    for (int k = 0; k < 40; k++)
        plan.frames.push_back(k == 20 ? Solid(0, 0, 4, 4, 2) : Solid(k % 4, 0, 1, 1, 1));
    ASSERT_TRUE(Open(plan));
    EXPECT_TRUE(a.frames[20].key);
    EXPECT_FALSE(a.frames[21].key);
    int64_t before = a.work;
    ASSERT_TRUE(AnimationShowFrame(a, 30));
    int64_t toThirty = a.work - before;
    before = a.work;
    ASSERT_TRUE(AnimationShowFrame(a, 19));     // back, to before the key frame
    EXPECT_EQ(Rows(), "1111|....|....|....");
    EXPECT_LT(toThirty, a.work - before);       // 11 frames against 20
}

// --- Broken files, odd screens, bad data ---

TEST_F(AnimationTest, ATruncatedFilePlaysItsWholeFrames)
{
    AnimationPlan plan;
    plan.global = SIX;
    plan.loop = 0;
    FramePlan noisy = Solid(0, 0, 64, 64, 0);
    noisy.pixel = [](int x, int y) { return (x * 7 + y * 13 + x * y) % 6; };
    plan.screenWidth = plan.screenHeight = 64;
    plan.frames = {Solid(0, 0, 64, 64, 1), Solid(0, 0, 8, 8, 2), noisy};
    std::string whole = Write(plan, "whole.gif");
    std::string text = ReadFile(whole);
    AnimationPlan two = plan;
    two.frames.pop_back();
    size_t end = ReadFile(Write(two, "two.gif")).size() - 1;   // the third frame starts here
    two.frames.pop_back();
    size_t second = ReadFile(Write(two, "one.gif")).size() - 1;
    for (size_t cut : {end + 5, end + (text.size() - end) / 2, text.size() - 2}) {
        std::string path = dir + "/cut.gif";
        WriteFile(path, text.substr(0, cut));
        ASSERT_TRUE(AnimationOpen(a, path.c_str(), 250)) << cut;
        EXPECT_EQ(AnimationFrameCount(a), 2) << cut;
        EXPECT_TRUE(a.truncated);
        ASSERT_TRUE(AnimationNextFrame(a));
        ASSERT_TRUE(AnimationNextFrame(a));     // wraps to frame 1: the loop goes on
        EXPECT_EQ(a.current, 0);
        EXPECT_EQ(a.wraps, 1);
    }
    // The whole file's last byte is its trailer: without it, all frames play.
    WriteFile(dir + "/notrailer.gif", text.substr(0, text.size() - 1));
    ASSERT_TRUE(AnimationOpen(a, (dir + "/notrailer.gif").c_str(), 250));
    EXPECT_EQ(AnimationFrameCount(a), 3);
    // One whole frame is not an animation.
    WriteFile(dir + "/one.gif", text.substr(0, second + 12));
    EXPECT_FALSE(AnimationOpen(a, (dir + "/one.gif").c_str(), 250));
    EXPECT_EQ(a.error, ANIMATION_NOT_ANIMATED);
}

// Ten frames of 16 x 16 on one table; frame 5, a noisy picture over the whole canvas,
// and frame 6, a plain one.
AnimationPlan TenFrames()
{
    AnimationPlan plan;
    plan.global = SIX;
    plan.loop = 0;
    plan.screenWidth = plan.screenHeight = 16;
    plan.frames = {Solid(0, 0, 16, 16, 1), Solid(0, 0, 8, 8, 2), Solid(8, 8, 8, 8, 3),
                   Solid(0, 0, 16, 4, 4), Solid(0, 0, 16, 16, 0), Solid(0, 0, 16, 16, 2),
                   Solid(1, 1, 2, 2, 3), Solid(4, 4, 4, 4, 4, 2), Solid(0, 12, 16, 4, 5),
                   Solid(15, 15, 1, 1, 1)};
    plan.frames[4].pixel = [](int x, int y) { return (x * 5 + y * 3 + x * y / 3) % 6; };
    return plan;
}

// Frame 5's codes turn to garbage from half-way through its data, its blocks whole: the
// first reading passes over it, decoding it finds the fault.
TEST_F(AnimationTest, ABrokenFrameShowsWhatDecodedAndTheFramesAfterItPlay)
{
    AnimationPlan plan = TenFrames();
    std::vector<std::string> clean = Composed(plan);
    std::string path = Write(plan);
    ASSERT_TRUE(AnimationOpen(a, path.c_str(), 250));
    ASSERT_EQ(a.frameCount, 10);
    EXPECT_EQ(EveryFrame(), clean);
    std::string text = BreakFrameData(ReadFile(path), size_t(a.frames[4].offset));
    AnimationClose(a);
    WriteFile(path, text);
    ASSERT_TRUE(AnimationOpen(a, path.c_str(), 250));
    std::vector<std::string> play = EveryFrame();
    ASSERT_EQ(play.size(), 10u) << "the list stays whole";
    EXPECT_EQ(a.frameCount, 10);
    EXPECT_FALSE(a.truncated);
    // Frame 5: its first rows as written, its last as frame 4 left them.
    const std::string &fifth = play[4];
    EXPECT_EQ(fifth.substr(0, 16), clean[4].substr(0, 16)) << fifth;
    EXPECT_EQ(fifth.substr(fifth.size() - 16), clean[3].substr(clean[3].size() - 16)) << fifth;
    for (int k = 0; k < 10; k++)
        if (k != 4) {
            EXPECT_EQ(play[size_t(k)], clean[size_t(k)]) << "frame " << k + 1;
        }
    // Stepped to from anywhere, and in the next loop, frame 5 is the same.
    ASSERT_TRUE(AnimationShowFrame(a, 4));
    EXPECT_EQ(Rows(), fifth);
    ASSERT_TRUE(AnimationShowFrame(a, 9));
    ASSERT_TRUE(AnimationNextFrame(a));
    EXPECT_EQ(a.wraps, 1);
    while (a.current < 5)
        ASSERT_TRUE(AnimationNextFrame(a));
    EXPECT_EQ(Rows(), clean[5]);

    // The same frame broken in a file of several tables (the colour count reads it too).
    plan.frames[8].local = {9, 9, 9, 250, 250, 250, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    path = Write(plan, "tables.gif");
    ASSERT_TRUE(AnimationOpen(a, path.c_str(), 250));
    ASSERT_FALSE(a.exactColours);
    text = BreakFrameData(ReadFile(path), size_t(a.frames[4].offset));
    AnimationClose(a);
    WriteFile(path, text);
    ASSERT_TRUE(AnimationOpen(a, path.c_str(), 250));
    EXPECT_EQ(EveryFrame().size(), 10u);
}

struct ScreenCase {
    int screenWidth, screenHeight;
    int width, height;                      // the canvas
};

TEST_F(AnimationTest, AScreenOfNothingOrTooSmallTakesTheImagesExtent)
{
    const ScreenCase cases[] = {
        {0, 0, 7, 5},                       // the extent of the frames
        {3, 3, 7, 5},                       // smaller than the first image
        {5, 2, 7, 5},
        {8, 8, 8, 8},                       // the screen when it holds the first image
        {4, 3, 4, 3},                       // and then later frames are cut off
    };
    for (const ScreenCase &c : cases) {
        AnimationPlan plan;
        plan.screenWidth = c.screenWidth;
        plan.screenHeight = c.screenHeight;
        plan.global = SIX;
        plan.frames = {Solid(0, 0, 4, 3, 1), Solid(5, 3, 2, 2, 2)};
        ASSERT_TRUE(Open(plan)) << c.screenWidth << "x" << c.screenHeight;
        EXPECT_EQ(a.width, c.width) << c.screenWidth << "x" << c.screenHeight;
        EXPECT_EQ(a.height, c.height) << c.screenWidth << "x" << c.screenHeight;
    }
    AnimationPlan plan;
    plan.screenWidth = plan.screenHeight = 0;
    plan.global = SIX;
    plan.frames = {Solid(0, 0, 4, 3, 1), Solid(5, 3, 2, 2, 2)};
    ASSERT_TRUE(Open(plan));
    std::vector<std::string> want = {"1111...|1111...|1111...|.......|.......",
                                     "1111...|1111...|1111...|.....22|.....22"};
    EXPECT_EQ(EveryFrame(), want);
}

TEST_F(AnimationTest, BadDataGetsASoundResult)
{
    // Not a GIF file; a single image; a canvas too large; frames of no size, frames
    // too large to draw and frames far outside the canvas, which play as frames that
    // draw nothing.
    std::string junk = dir + "/junk.gif";
    WriteFile(junk, "PNG, not GIF");
    EXPECT_FALSE(AnimationOpen(a, junk.c_str(), 250));
    EXPECT_EQ(a.error, ANIMATION_CANNOT_OPEN);
    EXPECT_FALSE(AnimationOpen(a, (dir + "/absent.gif").c_str(), 250));
    EXPECT_EQ(a.error, ANIMATION_CANNOT_OPEN);
    EXPECT_EQ(AnimationBytesHeld(a), 0u);

    AnimationPlan one;
    one.global = SIX;
    one.frames = {Solid(0, 0, 4, 4, 1)};
    EXPECT_FALSE(Open(one));
    EXPECT_EQ(a.error, ANIMATION_NOT_ANIMATED);

    AnimationPlan wide;
    wide.global = SIX;
    wide.screenWidth = 3001;
    wide.screenHeight = 2;
    wide.frames = {Solid(0, 0, 4, 4, 1), Solid(0, 0, 4, 4, 2)};
    EXPECT_FALSE(Open(wide));
    EXPECT_EQ(a.error, ANIMATION_TOO_LARGE);

    AnimationPlan odd;
    odd.global = SIX;
    FramePlan none = Solid(1, 1, 1, 1, 2);
    none.noSize = true;
    odd.frames = {Solid(0, 0, 4, 4, 1), none, Solid(0, 0, 3100, 1, 3),
                  Solid(60000, 60000, 2, 2, 4), Solid(3, 3, 1, 1, 5)};
    ASSERT_TRUE(Open(odd));
    EXPECT_EQ(a.width, 4);
    EXPECT_EQ(a.frameCount, 5);
    std::vector<std::string> frames = EveryFrame();
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[3], "1111|1111|1111|1111");
    EXPECT_EQ(frames[4], "1111|1111|1111|1115");
}

// --- Memory ---

size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

// The frame cache's budget for one test.
struct CacheBudget {
    int before = settings.animationCacheMB;
    explicit CacheBudget(int mb) { settings.animationCacheMB = mb; }
    ~CacheBudget() { settings.animationCacheMB = before; }
};

TEST_F(AnimationTest, MemoryDoesNotGrowWithTheFrames)
{
    // 500 frames, each with a local table of its own and a disposal that keeps a copy;
    // no frame cache.
    CacheBudget none(0);
    AnimationPlan plan;
    plan.screenWidth = plan.screenHeight = 32;
    plan.loop = 0;
    for (int k = 0; k < 500; k++) {
        FramePlan f = Solid(k % 16, k % 8, 16, 16, 0, k % 4);
        for (int i = 0; i < 256; i++)
            f.local.insert(f.local.end(), {uint8_t(i), uint8_t(k), uint8_t(i ^ k)});
        f.pixel = [k](int x, int y) { return (x * y + k) % 256; };
        plan.frames.push_back(f);
    }
    ASSERT_TRUE(Open(plan, 64));
    ASSERT_EQ(a.frameCount, 500);
    ASSERT_TRUE(AnimationNextFrame(a));
    size_t held = AnimationBytesHeld(a), heap = HeapInUse();
    // The canvas, its copy, the band, the read buffer and 32 bytes a frame.
    EXPECT_LE(held, 2 * 32 * 32 + 32768 + 16384 + 512 * sizeof(AnimationFrame));
    while (a.current < 499)
        ASSERT_TRUE(AnimationNextFrame(a));
    EXPECT_EQ(AnimationBytesHeld(a), held);
    ASSERT_TRUE(AnimationNextFrame(a));         // the next loop
    EXPECT_EQ(AnimationBytesHeld(a), held);
    // giflib's own records would grow by a local table a frame (some 400 KB here).
    if (heap > 0) {                             // 0 where a sanitizer owns the heap
        EXPECT_LT(HeapInUse(), heap + 16 * 1024);
    }
}

// 400 frames of 64 x 64 with a table each and every disposal: some 1.7 MB of rows.
AnimationPlan ManyFrames()
{
    AnimationPlan plan;
    plan.screenWidth = plan.screenHeight = 80;
    plan.loop = 0;
    for (int k = 0; k < 400; k++) {
        FramePlan f = Solid(k % 16, k % 8, 64, 64, 0, k % 4);
        for (int i = 0; i < 256; i++)
            f.local.insert(f.local.end(), {uint8_t(i), uint8_t(k), uint8_t(i ^ k)});
        f.pixel = [k](int x, int y) { return (x * y + k) % 256; };
        f.transparent = k % 3 ? -1 : 7;
        plan.frames.push_back(f);
    }
    return plan;
}

TEST_F(AnimationTest, TheFrameCacheKeepsToItsBudget)
{
    // Frames are kept while the budget has room, not past it, and a second loop takes
    // nothing more.
    CacheBudget one(1);
    ASSERT_TRUE(Open(ManyFrames(), 64));
    ASSERT_EQ(a.frameCount, 400);
    size_t engine = AnimationBytesHeld(a) - FrameCacheBytes(a.cache);
    while (a.current < 399)
        ASSERT_TRUE(AnimationNextFrame(a));
    size_t held = AnimationBytesHeld(a), heap = HeapInUse();
    EXPECT_EQ(held, engine + FrameCacheBytes(a.cache));
    EXPECT_LE(FrameCacheBytes(a.cache), size_t(1) << 20);
    EXPECT_GT(FrameCacheBytes(a.cache), (size_t(1) << 20) - 64 * 64 - sizeof(FrameCacheEntry));
    for (int i = 0; i < 400; i++)
        ASSERT_TRUE(AnimationNextFrame(a));
    EXPECT_EQ(AnimationBytesHeld(a), held);
    if (heap > 0) {                             // 0 where a sanitizer owns the heap
        EXPECT_LT(HeapInUse(), heap + 16 * 1024);
    }
}

// Read calls of this process so far (their count, unlike their bytes, does not change
// with the length of the figures read).
long ReadCalls()
{
    std::string io = ReadFile("/proc/self/io");
    size_t at = io.find("syscr:");
    return at == std::string::npos ? -1 : std::stol(io.substr(at + 6));
}

// Two loops of frames after the one on the canvas, as rows of digits.
std::vector<std::string> Loops(Animation &a, std::vector<std::string> (*rows)(const Animation &))
{
    std::vector<std::string> frames;
    for (int i = 0; i < 2 * a.frameCount; i++) {
        EXPECT_TRUE(AnimationNextFrame(a));
        frames.push_back(rows(a)[0]);
    }
    return frames;
}

std::vector<std::string> CanvasOf(const Animation &a)
{
    return {std::string(reinterpret_cast<const char *>(a.canvas), size_t(a.width) * a.height)};
}

TEST_F(AnimationTest, KeptFramesComposeAsDecodedOnes)
{
    // Every disposal, transparency, interlacing, frames clipped by the canvas, outside
    // it and too large to draw, a table each: the frames of two loops with the cache are
    // those without it, once a loop is kept the file is not read again, and a file cut
    // short is read again and plays as it does without the cache.
    AnimationPlan disposals;
    disposals.global = SIX;
    disposals.background = 5;
    disposals.frames = {Solid(0, 0, 2, 2, 1, 3), Solid(2, 0, 2, 2, 2, 2), Solid(0, 2, 4, 2, 3),
                        Solid(1, 1, 2, 2, 4, 3), Solid(0, 0, 1, 4, 1)};
    AnimationPlan layers;
    layers.global = SIX;
    FramePlan checks = Solid(0, 0, 4, 4, 0, 1);
    checks.pixel = [](int x, int y) { return (x + y) % 2 ? 3 : 2; };
    checks.transparent = 3;
    FramePlan rows = Solid(1, 2, 5, 9, 0, 2);
    rows.pixel = [](int x, int y) { return (y + x) % 6; };
    rows.interlaced = true;
    FramePlan own = Solid(2, 1, 3, 2, 0);
    own.local = {9, 9, 9, 200, 100, 0, 7, 7, 7};
    own.pixel = [](int x, int) { return x; };
    layers.frames = {Solid(0, 0, 4, 4, 1), checks, rows, Solid(10, 10, 2, 2, 3), own,
                     Solid(0, 0, 3100, 1, 4), Solid(3, 0, 1, 4, 2, 3)};
    const AnimationPlan *plans[] = {&disposals, &layers, nullptr};
    AnimationPlan many = ManyFrames();
    plans[2] = &many;
    for (const AnimationPlan *p : plans) {
        AnimationPlan plan = *p;
        plan.loop = 0;
        std::string path = Write(plan);
        std::vector<std::string> decoded, kept;
        {
            CacheBudget none(0);
            ASSERT_TRUE(AnimationOpen(a, path.c_str(), 64));
            decoded = Loops(a, CanvasOf);
        }
        ASSERT_TRUE(AnimationOpen(a, path.c_str(), 64));
        kept = Loops(a, CanvasOf);
        EXPECT_EQ(kept, decoded) << plan.frames.size() << " frames";
        long probe = ReadCalls(), read = ReadCalls();      // reading the figure counts too
        EXPECT_EQ(Loops(a, CanvasOf), decoded) << plan.frames.size() << " frames";
        EXPECT_EQ(ReadCalls() - read, read - probe) << plan.frames.size() << " frames";
        EXPECT_FALSE(a.truncated);
        ASSERT_EQ(truncate(path.c_str(), 0), 0);
        EXPECT_FALSE(AnimationNextFrame(a) && a.current > 0) << "the file is read again";
        EXPECT_TRUE(a.truncated);
        AnimationClose(a);
    }
}

// The address space of this process, in bytes.
size_t AddressSpace()
{
    std::string statm = ReadFile("/proc/self/statm");
    return size_t(std::stoul(statm)) * size_t(sysconf(_SC_PAGESIZE));
}

// Opened with only `room` bytes of address space to spare, in a child: 0 it opened, 1
// ANIMATION_NO_MEMORY, 2 another failure, 3 an exception thrown; -1 when the child died.
int OpenWithRoom(const std::string &path, size_t room)
{
    pid_t child = fork();
    if (child == 0) {
        // Large blocks from mappings of their own, which the limit counts at once; the
        // room the heap has left free by the tests before is taken first, so that it
        // is not room beside the limit.
        mallopt(M_MMAP_THRESHOLD, 64 * 1024);
        while (mallinfo2().fordblks > 64 * 1024)
            if (!std::malloc(16 * 1024))
                break;
        size_t limit = AddressSpace() + room;
        rlimit r{limit, limit};
        setrlimit(RLIMIT_AS, &r);
        int status = 3;
        try {
            Animation b;
            bool ok = AnimationOpen(b, path.c_str(), 64);
            status = ok ? 0 : b.error == ANIMATION_NO_MEMORY ? 1 : 2;
            AnimationClose(b);
        } catch (...) {
        }
        _exit(status);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST_F(AnimationTest, ShortOfMemoryTheOpeningFailsWithoutThrowing)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer owns the address space";
#endif
    // Frames of many colours in tables of their own: the palette is merged from the
    // counts of a histogram, then quantised.
    AnimationPlan plan;
    plan.screenWidth = plan.screenHeight = 64;
    for (int k = 0; k < 3; k++) {
        FramePlan f = Solid(0, 0, 64, 64, 0);
        for (int i = 0; i < 256; i++)
            f.local.insert(f.local.end(), {uint8_t(i), uint8_t(k * 80 + i / 4), uint8_t(i ^ k)});
        f.pixel = [](int x, int y) { return (x * 7 + y * 64) % 256; };
        plan.frames.push_back(f);
    }
    std::string path = Write(plan);
    std::vector<int> results;
    for (size_t room : {size_t(256) << 10, size_t(1) << 20, size_t(3) << 20, size_t(5) << 20,
                        size_t(7) << 20, size_t(256) << 20}) {
        int result = OpenWithRoom(path, room);
        EXPECT_GE(result, 0) << room << " bytes to spare: the child died";
        EXPECT_NE(result, 3) << room << " bytes to spare: an allocation threw";
        EXPECT_LT(result, 2) << room << " bytes to spare";
        results.push_back(result);
    }
    EXPECT_EQ(results.front(), 1);
    EXPECT_EQ(results.back(), 0);
}

// --- The schedule ---

TEST_F(AnimationTest, TheScheduleIsTheSumOfTheDelays)
{
    AnimationPlan plan;
    plan.global = SIX;
    plan.loop = 0;
    for (int cs : {10, 2, 0, 35})               // 100, 20, 100, 350 ms
        plan.frames.push_back(Solid(0, 0, 1, 1, 1)), plan.frames.back().delayCs = cs;
    ASSERT_TRUE(Open(plan));
    AnimationSchedule s;
    AnimationStartSchedule(s, a, 1000);
    const long due[] = {1000, 1100, 1120, 1220, 1570, 1670, 1690, 1790, 2140};
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(AnimationDueMs(s, a, i), due[i]) << "frame " << i;
    // Starting from the third frame, the delays run from there.
    ASSERT_TRUE(AnimationShowFrame(a, 2));
    AnimationStartSchedule(s, a, 0);
    EXPECT_EQ(AnimationDueMs(s, a, 1), 100);
    EXPECT_EQ(AnimationDueMs(s, a, 2), 450);
    EXPECT_EQ(AnimationDueMs(s, a, 5), 670);
}

TEST_F(AnimationTest, LateCallsDoNotPushTheScheduleBack)
{
    AnimationPlan plan;
    plan.global = SIX;
    plan.loop = 0;
    for (int k = 0; k < 4; k++)
        plan.frames.push_back(Solid(0, 0, 1, 1, 1 + k));    // 100 ms each
    ASSERT_TRUE(Open(plan));
    AnimationSchedule s;
    AnimationStartSchedule(s, a, 0);
    EXPECT_FALSE(AnimationAdvance(a, s, 99));   // nothing due yet
    EXPECT_EQ(AnimationNextDueMs(s, a), 100);
    // Each call some way late; the next due time stays on the grid of 100 ms.
    const long calls[] = {130, 260, 399, 400, 570, 1000, 1010};
    const long serials[] = {1, 2, 3, 4, 5, 10, 10};
    for (int i = 0; i < 7; i++) {
        AnimationAdvance(a, s, calls[i]);
        EXPECT_EQ(s.serial, serials[i]) << "at " << calls[i];
        EXPECT_EQ(a.current, serials[i] % 4) << "at " << calls[i];
        EXPECT_EQ(AnimationNextDueMs(s, a), (serials[i] + 1) * 100) << "at " << calls[i];
    }
    // Far behind: whole loops go by without decoding them.
    int64_t work = a.work;
    ASSERT_TRUE(AnimationAdvance(a, s, 1000000 + 250));
    EXPECT_EQ(s.serial, 10002);
    EXPECT_EQ(a.current, 2);
    EXPECT_LE(a.work - work, 3 * (1024 + 1));
}

TEST_F(AnimationTest, AFinitePlayStopsOnItsLastFrameInTime)
{
    AnimationPlan plan;
    plan.global = SIX;
    plan.screenWidth = plan.screenHeight = 1;
    for (int k = 0; k < 3; k++)
        plan.frames.push_back(Solid(0, 0, 1, 1, 1 + k));
    ASSERT_TRUE(Open(plan));
    AnimationSchedule s;
    AnimationStartSchedule(s, a, 500);
    ASSERT_TRUE(AnimationAdvance(a, s, 10000));
    EXPECT_EQ(a.current, 2);
    EXPECT_TRUE(AnimationOver(a));
    EXPECT_FALSE(AnimationAdvance(a, s, 20000));
    EXPECT_FALSE(AnimationNextFrame(a));
    EXPECT_EQ(Rows(), "3");
    ASSERT_TRUE(AnimationFirstFrame(a));        // played again from the start
    EXPECT_FALSE(AnimationOver(a));
    EXPECT_EQ(Rows(), "1");
}

TEST_F(AnimationTest, OneCallDecodesABoundedAmount)
{
    // 20 frames of 1000 x 1000 all due at once: one call stops after a few million
    // pixels and shows how far it got; the next call goes on from there.
    AnimationPlan plan;
    plan.global = SIX;
    plan.loop = 0;
    plan.screenWidth = plan.screenHeight = 1000;
    for (int k = 0; k < 20; k++) {
        FramePlan f = Solid(0, 0, 1000, 1000, 1 + k % 5);
        f.transparent = 0;                  // no key frames: each builds on the last
        f.delayCs = 2;
        plan.frames.push_back(f);
    }
    ASSERT_TRUE(Open(plan));
    AnimationSchedule s;
    AnimationStartSchedule(s, a, 0);
    ASSERT_TRUE(AnimationAdvance(a, s, 19 * 20));
    EXPECT_GE(a.current, 4);
    EXPECT_LT(a.current, 19);
    long first = s.serial;
    ASSERT_TRUE(AnimationAdvance(a, s, 19 * 20));
    EXPECT_GT(s.serial, first);
}

} // namespace
