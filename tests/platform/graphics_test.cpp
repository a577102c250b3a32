// The graphics kernel: pixel-exact shapes, clipping, exclusive-or, image blocks, the
// palette registers and the modes.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/display/driver.h"
#include "platform/kernel/graphics.h"
#include "platform/platform.h"
#include "support/e2e.h"

namespace {

// Draws through the kernel's calls on a headless 640x480 screen and compares the pixels with
// boxes, counts or whole frames worked out by the tests. SetUp resets the platform and the
// graphics before it opens mode 2, and TearDown closes the mode before resetting them again, so
// each fixture test starts from the same state. Pixel, Screen and ExtentOf read the frame buffer
// in screen coordinates, whatever the viewport, while PaintPattern draws through putpixel and so
// follows it. The GraphicsStart test stands outside the fixture because it enters graphics through
// initgraph itself.
class Graphics : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetPlatform();
        ResetGraphics();
        PlatformUseHeadless(nullptr);
        ASSERT_TRUE(GraphicsOpenMode(2));
    }
    void TearDown() override
    {
        closegraph();
        ResetGraphics();
        DriverResetConfig();
        ResetPlatform();
    }
};

// getmaxx gives the last column, not the width. With no mode open it gives -1, which makes the
// width 0.
int Width()
{
    return getmaxx() + 1;
}

int Height()
{
    return getmaxy() + 1;
}

// Reads one byte per pixel, row after row with no gap between them. There is no range check, so
// callers must stay on the screen and have a mode open: after closegraph the pixel pointer is
// null.
unsigned Pixel(int x, int y)
{
    return GraphicsPixels()[size_t(y) * Width() + x];
}

// Returns a copy, so a frame taken before some drawing can still be compared after it.
std::vector<uint8_t> Screen()
{
    return std::vector<uint8_t>(GraphicsPixels(), GraphicsPixels() + size_t(Width()) * Height());
}

struct Extent {
    // The limits start inverted so that the first pixel found replaces all four. An empty screen
    // keeps them that way with count 0, and then passes checks such as left >= 0.
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN, count = 0;
};

// The box around the pixels of a colour (any non-zero colour when colour < 0).
Extent ExtentOf(int colour = -1)
{
    Extent e;
    for (int y = 0; y < Height(); ++y)
        for (int x = 0; x < Width(); ++x) {
            unsigned p = Pixel(x, y);
            // A negative colour skips black pixels, and any other value skips pixels that differ
            // from it, so ExtentOf(0) measures the black area.
            if (colour < 0 ? p == 0 : p != unsigned(colour))
                continue;
            e.left = std::min(e.left, x);
            e.right = std::max(e.right, x);
            e.top = std::min(e.top, y);
            e.bottom = std::max(e.bottom, y);
            ++e.count;
        }
    return e;
}

// A screen of varied colours without 0, so exclusive-or, copies and clearing can be
// told apart.
unsigned PatternAt(int x, int y)
{
    // The remainder is 0 to 254, so the result is 1 to 255 and fits a pixel. For (10, 20) it is 70
    // + 260 = 330, remainder 75, colour 76.
    return 1 + (x * 7 + y * 13) % 255;
}

// Covers the whole screen only while the viewport starts at the screen's origin. Under a shifted,
// clipped viewport it would fill just that part, with the pattern moved along.
void PaintPattern()
{
    for (int y = 0; y < Height(); ++y)
        for (int x = 0; x < Width(); ++x)
            putpixel(x, y, int(PatternAt(x, y)));
}

TEST_F(Graphics, ShapesOwnBothCorners)
{
    struct Case {
        const char *name;
        std::function<void()> draw;
        Extent expected;
    };
    // Both corners belong to the shape: 5..9 by 6..8 is 5 x 3 = 15 pixels filled, and 2 x 5 + 2 x
    // 3 - 4 = 12 as an outline that counts its corners once. A line has as many pixels as its
    // longer side plus one, so 3..20 gives 18 and the steep line over rows 2..40 gives 39.
    const Case cases[] = {
        {"1x1 bar", [] { bar(10, 20, 10, 20); }, {10, 20, 10, 20, 1}},
        {"bar", [] { bar(5, 6, 9, 8); }, {5, 6, 9, 8, 15}},
        {"bar with swapped corners", [] { bar(9, 8, 5, 6); }, {5, 6, 9, 8, 15}},
        {"rectangle", [] { rectangle(5, 6, 9, 8); }, {5, 6, 9, 8, 12}},
        {"1x1 rectangle", [] { rectangle(7, 7, 7, 7); }, {7, 7, 7, 7, 1}},
        {"one-row rectangle", [] { rectangle(3, 4, 12, 4); }, {3, 4, 12, 4, 10}},
        {"horizontal line", [] { line(3, 4, 20, 4); }, {3, 4, 20, 4, 18}},
        {"line reversed", [] { line(20, 9, 3, 4); }, {3, 4, 20, 9, 18}},
        {"steep line", [] { line(30, 2, 33, 40); }, {30, 2, 33, 40, 39}},
        {"point line", [] { line(8, 8, 8, 8); }, {8, 8, 8, 8, 1}},
        {"linerel", [] { moveto(10, 10); linerel(5, -3); }, {10, 7, 15, 10, 6}},
        {"bottom-right pixel", [] { putpixel(639, 479, 9); }, {639, 479, 639, 479, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cleardevice();
        // Outlines take the drawing colour and bars the fill colour, so both are set before a case
        // draws.
        setcolor(9);
        setfillstyle(SOLID_FILL, 9);
        c.draw();
        Extent e = ExtentOf();
        EXPECT_EQ(e.left, c.expected.left);
        EXPECT_EQ(e.top, c.expected.top);
        EXPECT_EQ(e.right, c.expected.right);
        EXPECT_EQ(e.bottom, c.expected.bottom);
        EXPECT_EQ(e.count, c.expected.count);
    }
}

TEST_F(Graphics, LineEndsAndMovesCurrentPosition)
{
    setcolor(4);
    line(3, 4, 20, 9);
    EXPECT_EQ(Pixel(3, 4), 4u);
    EXPECT_EQ(Pixel(20, 9), 4u);
    moveto(100, 100);
    linerel(-10, 5);
    // The relative move starts at (100, 100) and leaves the position on the line's last pixel, 100
    // - 10 and 100 + 5, so that a following linerel would join on there.
    EXPECT_EQ(getx(), 90);
    EXPECT_EQ(gety(), 105);
    EXPECT_EQ(Pixel(100, 100), 4u);
    EXPECT_EQ(Pixel(90, 105), 4u);
}

// Pixel i of a line, counted along its longer side, sits at the exact slope rounded
// half up; that holds however far off the screen the line starts.
TEST_F(Graphics, LinesFollowTheRoundedExactSlope)
{
    struct Case {
        // Wider than int because the differences are taken here: from 2000000000 to -2000000000 is
        // 4000000000 steps, which an int cannot hold.
        long long x1, y1, x2, y2;
    };
    const Case cases[] = {
        {3, 4, 20, 9},       {20, 9, 3, 4},          {30, 2, 33, 40},      {33, 40, 30, 2},
        {0, 479, 639, 0},    {639, 0, 0, 479},       {5, 5, 600, 6},       {100, 7, 101, 470},
        {-5000, -300, 900, 700},                     {2000000000, 10, -2000000000, 300},
        {-2000000000, -2000000000, 2000000000, 1999999999},
        {320, -2000000000, 321, 2000000000},         {10, 10, 10, 10},     {50, 300, 50, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.x1) + "," + std::to_string(c.y1) + " to " +
                     std::to_string(c.x2) + "," + std::to_string(c.y2));
        cleardevice();
        setcolor(9);
        line(int(c.x1), int(c.y1), int(c.x2), int(c.y2));
        std::vector<uint8_t> expected(size_t(Width()) * Height(), 0);
        long long dx = c.x2 - c.x1, dy = c.y2 - c.y1;
        long long n = std::max(std::llabs(dx), std::llabs(dy));
        bool xMajor = std::llabs(dx) >= std::llabs(dy);
        long long m = xMajor ? std::llabs(dy) : std::llabs(dx);
        // Only the steps that can reach the screen: the major side runs through it.
        long long start = xMajor ? c.x1 : c.y1, size = xMajor ? Width() : Height();
        long long step = (xMajor ? dx : dy) < 0 ? -1 : 1;
        // Step i puts the major coordinate at start + step * i, and these two bounds solve that
        // for 0 .. size - 1. Starting at x = 2000000000 and going left on 640 columns, i runs from
        // 1999999361 to 2000000000 instead of through billions of steps that miss the screen.
        long long from = std::max(0LL, step > 0 ? -start : start - (size - 1));
        long long to = std::min(n, step > 0 ? size - 1 - start : start);
        for (long long i = from; i <= to; ++i) {
            // Integer form of i * m / n + 1/2 rounded down. For (3, 4) to (20, 9), n is 17 and m
            // is 5: step 1 gives 27 / 34 = 0 and step 2 gives 37 / 34 = 1, so the line drops a row
            // at x = 5. The products can pass 64 bits, hence __int128, and a single point has n =
            // 0 and must not divide.
            long long minor = n ? (long long)((__int128(2) * i * m + n) / (2 * __int128(n))) : 0;
            // The minor offset is rounded as a magnitude and signed afterwards, so exact halves
            // move away from the starting point in either direction.
            long long x = xMajor ? c.x1 + step * i : c.x1 + (dx < 0 ? -minor : minor);
            long long y = xMajor ? c.y1 + (dy < 0 ? -minor : minor) : c.y1 + step * i;
            if (x >= 0 && x < Width() && y >= 0 && y < Height())
                expected[size_t(y) * Width() + size_t(x)] = 9;
        }
        ASSERT_TRUE(Screen() == expected);
    }
}

// A locked rectangle is the screen's own pixels: what is written there is what the
// screen shows, in viewport coordinates; a rectangle the clip or the screen would cut
// is not handed out.
TEST_F(Graphics, LockedRectanglesAreTheScreensOwnPixels)
{
    struct Case {
        const char *name;
        int vLeft, vTop, vRight, vBottom, clip;
        int left, top, width, height;
        bool given;
    };
    // Viewport columns 100..300 are local 0..200, so a 1 x 1 rectangle at 200 still fits. From
    // 180, a width of 22 ends at local 201, one column too far, and is given only when clipping is
    // off. The screen's own edge refuses a rectangle even without clipping: 600 + 41 - 1 is column
    // 640.
    const Case cases[] = {
        {"whole screen", 0, 0, 639, 479, 0, 0, 0, 640, 480, true},
        {"inside a clipped viewport", 100, 50, 300, 200, 1, 10, 20, 30, 40, true},
        {"the clip's last pixel", 100, 50, 300, 200, 1, 200, 150, 1, 1, true},
        {"one column past the clip", 100, 50, 300, 200, 1, 180, 20, 22, 5, false},
        {"past the clip without clipping", 100, 50, 300, 200, 0, 180, 20, 22, 5, true},
        {"off the screen's right", 0, 0, 639, 479, 0, 600, 0, 41, 1, false},
        {"above the screen", 0, 0, 639, 479, 0, 0, -1, 10, 2, false},
        {"no pixels", 0, 0, 639, 479, 0, 5, 5, 0, 3, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case left its own viewport behind. The pattern must cover the whole screen
        // from its origin before the case's viewport is set.
        setviewport(0, 0, getmaxx(), getmaxy(), 0);
        PaintPattern();
        std::vector<uint8_t> expected = Screen();
        setviewport(c.vLeft, c.vTop, c.vRight, c.vBottom, c.clip);
        int pitch = 0;
        uint8_t *pixels = lockscreen(c.left, c.top, c.width, c.height, &pitch);
        ASSERT_EQ(pixels != nullptr, c.given);
        if (!pixels)
            continue;
        EXPECT_EQ(pitch, Width());
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                pixels[size_t(y) * size_t(pitch) + size_t(x)] = uint8_t(x + y);
                // The same values go into the expected frame at screen positions, with the
                // viewport origin added by hand. Comparing whole frames then also shows that
                // nothing outside the rectangle changed.
                expected[size_t(c.vTop + c.top + y) * Width() + size_t(c.vLeft + c.left + x)] =
                    uint8_t(x + y);
            }
        unlockscreen();
        ASSERT_TRUE(Screen() == expected);
    }
    closegraph();
    int pitch = 0;
    // Without a mode there are no pixels to hand out, and unlocking with nothing locked has to be
    // harmless.
    EXPECT_EQ(lockscreen(0, 0, 1, 1, &pitch), nullptr);
    unlockscreen();
}

TEST_F(Graphics, ThickLinesAreThreePixelsWide)
{
    setcolor(3);
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    line(10, 10, 20, 10);
    // The thickness is one row on either side and adds nothing to the length: 11 columns x 3 rows.
    // The vertical line below widens in columns instead, giving 21 x 3 = 63.
    EXPECT_EQ(ExtentOf().count, 33);
    EXPECT_EQ(ExtentOf().top, 9);
    EXPECT_EQ(ExtentOf().bottom, 11);

    cleardevice();
    line(50, 10, 50, 30);
    Extent v = ExtentOf();
    EXPECT_EQ(v.left, 49);
    EXPECT_EQ(v.right, 51);
    EXPECT_EQ(v.count, 63);

    cleardevice();
    line(100, 100, 140, 120);                   // every column three pixels deep
    for (int x = 100; x <= 140; ++x) {
        int n = 0;
        for (int y = 90; y <= 130; ++y)
            n += Pixel(x, y) != 0;
        EXPECT_EQ(n, 3) << "column " << x;
    }

    cleardevice();
    rectangle(10, 10, 30, 20);
    Extent r = ExtentOf();
    EXPECT_EQ(r.left, 9);
    EXPECT_EQ(r.top, 9);
    EXPECT_EQ(r.right, 31);
    EXPECT_EQ(r.bottom, 21);
    // The frame reaches one pixel outside and one inside the given edges. That makes 23 x 13 = 299
    // pixels less a hole of 17 x 7 = 119, so 180.
    EXPECT_EQ(r.count, 23 * 13 - 17 * 7);
    EXPECT_EQ(Pixel(20, 15), 0u);
}

TEST_F(Graphics, ExclusiveOrTouchesEachPixelOnceAndTwiceRestores)
{
    struct Case {
        const char *name;
        int thickness;
        std::function<void()> draw;
    };
    // These shapes have parts that could overlap, such as corners shared by two sides. In the thin
    // thick rectangle the bands around columns 50 and 52 both cover column 51, and in the one-row
    // rectangle the top and bottom are the same row.
    const Case cases[] = {
        {"diagonal line", NORM_WIDTH, [] { line(5, 7, 300, 201); }},
        {"thick steep line", THICK_WIDTH, [] { line(40, 5, 61, 400); }},
        {"rectangle", NORM_WIDTH, [] { rectangle(20, 30, 220, 130); }},
        {"thick rectangle", THICK_WIDTH, [] { rectangle(20, 30, 220, 130); }},
        {"thin thick rectangle", THICK_WIDTH, [] { rectangle(50, 50, 52, 51); }},
        {"one-row rectangle", NORM_WIDTH, [] { rectangle(10, 300, 90, 300); }},
        {"linerel", THICK_WIDTH, [] { moveto(600, 10); linerel(-200, 300); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Once over black it must equal the same shape drawn in copy mode.
        setlinestyle(SOLID_LINE, 0, c.thickness);
        cleardevice();
        setcolor(0x5A);
        setwritemode(COPY_PUT);
        c.draw();
        std::vector<uint8_t> copied = Screen();
        cleardevice();
        setwritemode(XOR_PUT);
        c.draw();
        // A pixel drawn twice in one call would become 0x5A ^ 0x5A = 0 and leave a hole that the
        // copied frame does not have.
        EXPECT_TRUE(Screen() == copied);

        PaintPattern();
        std::vector<uint8_t> before = Screen();
        // Exclusive-or is still the write mode here. The first call must change the pattern and
        // the second must bring back exactly the same pixels.
        c.draw();
        EXPECT_FALSE(Screen() == before);
        c.draw();
        EXPECT_TRUE(Screen() == before);
        setwritemode(COPY_PUT);
    }
}

TEST_F(Graphics, ViewportOffsetsAndClips)
{
    setfillstyle(SOLID_FILL, 6);
    setviewport(100, 100, 199, 149, 1);
    bar(-50, -50, 500, 500);
    Extent e = ExtentOf();
    EXPECT_EQ(e.left, 100);
    EXPECT_EQ(e.top, 100);
    EXPECT_EQ(e.right, 199);
    EXPECT_EQ(e.bottom, 149);
    // Both viewport corners are inside it, so 100..199 by 100..149 holds 100 x 50 pixels. A bar
    // far larger than that fills exactly this area.
    EXPECT_EQ(e.count, 100 * 50);

    cleardevice();
    putpixel(0, 0, 6);
    EXPECT_EQ(Pixel(100, 100), 6u);
    EXPECT_EQ(getpixel(0, 0), 6u);
    // Local column 100 is screen column 200, the first one past the right edge. The earlier pixel
    // at the origin therefore remains the only one.
    putpixel(100, 0, 6);                        // outside the viewport: cut
    EXPECT_EQ(ExtentOf().count, 1);

    cleardevice();
    setviewport(100, 100, 199, 149, 0);         // clip off: only the screen cuts
    bar(-50, -50, 10, 10);
    e = ExtentOf();
    EXPECT_EQ(e.left, 50);
    EXPECT_EQ(e.top, 50);
    EXPECT_EQ(e.right, 110);
    EXPECT_EQ(e.bottom, 110);
}

TEST_F(Graphics, DrawingOffTheScreenStaysOnIt)
{
    setviewport(0, 0, getmaxx(), getmaxy(), 0);
    setcolor(7);
    setfillstyle(SOLID_FILL, 7);
    // Extreme coordinates are included because sums and differences made from them do not fit an
    // int: INT_MIN to INT_MAX is wider than INT_MAX. The last case starts text just below INT_MAX,
    // where moving past the drawn text would overflow.
    const std::function<void()> draws[] = {
        [] { bar(-100, -100, 10000, 5); },
        [] { bar(INT_MIN, INT_MIN, INT_MAX, INT_MAX); },
        [] { rectangle(-10, -10, 650, 490); },
        [] { setlinestyle(SOLID_LINE, 0, THICK_WIDTH); rectangle(0, 0, 639, 479);
             // The thin line is put back because the style outlives the call, and the row count
             // after the loop depends on it.
             setlinestyle(SOLID_LINE, 0, NORM_WIDTH); },
        [] { line(INT_MIN, INT_MIN, INT_MAX, INT_MAX); },
        [] { line(-5000, 240, 5000, 241); },
        [] { circle(0, 0, 30); },
        [] { circle(320, 240, INT_MAX); },
        [] { fillellipse(639, 479, 50, 30); },
        [] { sector(-10, 240, 0, 359, 40, 40); },
        [] { putpixel(-1, 0, 7); putpixel(640, 0, 7); putpixel(0, 480, 7); },
        [] { settextstyle(SMALL_FONT, HORIZ_DIR, 10); outtextxy(600, 460, "Lumorama"); },
        [] { moveto(INT_MAX - 5, 0); settextstyle(SMALL_FONT, HORIZ_DIR, 4); outtext("xx"); },
    };
    for (const auto &draw : draws) {
        cleardevice();
        draw();                                 // out-of-bounds writes fail under ASan
        Extent e = ExtentOf();
        EXPECT_GE(e.left, 0);
        EXPECT_LE(e.right, 639);
    }
    // The exact rows of the clipped frame: its edges on the screen border are there.
    cleardevice();
    rectangle(-10, 0, 650, 479);
    // The sides at columns -10 and 650 are off the screen, so just the top and bottom rows are
    // left, 640 pixels each. Clipping must drop the sides, not pull them to the border.
    EXPECT_EQ(ExtentOf().count, 2 * 640);
    EXPECT_EQ(getpixel(-1, 0), 0u);
    EXPECT_EQ(getpixel(640, 479), 0u);
}

TEST_F(Graphics, ViewportPartlyOffTheScreen)
{
    PaintPattern();
    // The viewport runs past the screen to (700, 520). Clearing it has to stop at (639, 479).
    setviewport(600, 440, 700, 520, 1);
    clearviewport();
    Extent black = ExtentOf(0);
    EXPECT_EQ(black.left, 600);
    EXPECT_EQ(black.top, 440);
    EXPECT_EQ(black.right, 639);
    EXPECT_EQ(black.bottom, 479);
    // Reading is not limited by the clip: local (-1, -1) is screen (599, 439), outside the
    // viewport but on the screen, and still gives its pattern colour.
    EXPECT_EQ(getpixel(-1, -1), PatternAt(599, 439));
    setviewport(10, 10, 5, 20, 1);              // no such rectangle: refused
    EXPECT_EQ(graphresult(), grError);
    // The refused rectangle leaves the old viewport in force, so the local origin is still (600,
    // 440).
    putpixel(0, 0, 1);
    EXPECT_EQ(Pixel(600, 440), 1u);
}

TEST_F(Graphics, ClearingPaintsColourZero)
{
    PaintPattern();
    setviewport(10, 20, 59, 39, 1);
    moveto(5, 5);
    clearviewport();
    // Clearing the viewport also moves the current position from (5, 5) back to the viewport's
    // origin.
    EXPECT_EQ(getx(), 0);
    EXPECT_EQ(gety(), 0);
    for (int y = 0; y < Height(); ++y)
        for (int x = 0; x < Width(); ++x) {
            bool inside = x >= 10 && x <= 59 && y >= 20 && y <= 39;
            if (inside)
                ASSERT_EQ(Pixel(x, y), 0u) << x << "," << y;
            else
                ASSERT_EQ(Pixel(x, y), PatternAt(x, y)) << x << "," << y;
        }
    // The small viewport is still set, yet cleardevice clears the whole screen.
    cleardevice();
    EXPECT_EQ(ExtentOf().count, 0);
    setfillstyle(EMPTY_FILL, 9);                // the empty fill is colour 0 too
    PaintPattern();
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    bar(0, 0, 9, 9);
    EXPECT_EQ(Pixel(9, 9), 0u);
}

TEST_F(Graphics, ImageBlocksRoundTrip)
{
    // A block is a header of four bytes and then one byte per pixel, so one pixel needs 5 bytes.
    // Swapped corners give the same size.
    EXPECT_EQ(imagesize(0, 0, 0, 0), 5u);
    EXPECT_EQ(imagesize(10, 20, 309, 21), 4u + 300 * 2);
    EXPECT_EQ(imagesize(309, 21, 10, 20), 4u + 300 * 2);

    PaintPattern();
    std::vector<uint8_t> block(imagesize(10, 20, 309, 21));
    getimage(10, 20, 309, 21, block.data());
    // 299 is stored as 43 and 1, since 43 + 1 x 256 = 299. The header holds the size less one, not
    // the size.
    EXPECT_EQ(block[0] | block[1] << 8, 299);   // width - 1, little-endian
    EXPECT_EQ(block[2] | block[3] << 8, 1);
    EXPECT_EQ(block[4], Pixel(10, 20));
    // The second row follows the 300 bytes of the first with no padding.
    EXPECT_EQ(block[4 + 300], Pixel(10, 21));
    EXPECT_EQ(block.back(), Pixel(309, 21));

    cleardevice();
    putimage(100, 200, block.data(), COPY_PUT);
    Extent e = ExtentOf();
    EXPECT_EQ(e.left, 100);
    EXPECT_EQ(e.right, 399);
    EXPECT_EQ(e.top, 200);
    EXPECT_EQ(e.bottom, 201);
    EXPECT_EQ(e.count, 600);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 300; ++x)
            ASSERT_EQ(Pixel(100 + x, 200 + y), PatternAt(10 + x, 20 + y));

    // Exclusive-or twice gives the screen back.
    PaintPattern();
    std::vector<uint8_t> before = Screen();
    putimage(5, 5, block.data(), XOR_PUT);
    EXPECT_FALSE(Screen() == before);
    putimage(5, 5, block.data(), XOR_PUT);
    EXPECT_TRUE(Screen() == before);
}

TEST_F(Graphics, ImageBlocksAtTheEdges)
{
    // Reading past the screen gives zeros there.
    PaintPattern();
    std::vector<uint8_t> block(imagesize(0, 0, 9, 9));
    // Columns 635..644 cross the right edge after five, so byte 4 + 5 stands for column 640. Byte
    // 4 + 5 x 10 is the start of the sixth row, row 480, below the screen.
    getimage(635, 475, 644, 484, block.data());
    EXPECT_EQ(block[4], Pixel(635, 475));
    EXPECT_EQ(block[4 + 5], 0u);
    EXPECT_EQ(block[4 + 5 * 10], 0u);

    // Drawing past the screen and the viewport is cut.
    std::vector<uint8_t> solid(4 + 20 * 20, 8);
    // A hand-made header: 19 and 19 are the width and height less one, for a block of 20 x 20
    // pixels in colour 8.
    solid[0] = 19, solid[1] = 0, solid[2] = 19, solid[3] = 0;
    cleardevice();
    // Columns 630..649 are cut to 630..639 and rows -5..14 to 0..14. Cutting on the left or top
    // must also skip the matching source pixels.
    putimage(630, -5, solid.data(), COPY_PUT);
    Extent e = ExtentOf();
    EXPECT_EQ(e.left, 630);
    EXPECT_EQ(e.right, 639);
    EXPECT_EQ(e.top, 0);
    EXPECT_EQ(e.bottom, 14);
    cleardevice();
    setviewport(50, 50, 59, 54, 1);
    putimage(-3, -3, solid.data(), COPY_PUT);
    // The block covers local -3..16 both ways, more than the viewport of 10 x 5, so exactly 50
    // pixels are painted. The far-off position that follows must add none.
    EXPECT_EQ(ExtentOf().count, 50);
    putimage(INT_MIN, INT_MAX, solid.data(), COPY_PUT);
    EXPECT_EQ(ExtentOf().count, 50);

    // Blocks are relative to the viewport as well.
    setviewport(50, 50, 100, 100, 1);
    std::vector<uint8_t> corner(imagesize(0, 0, 0, 0));
    // Local (0, 0) is screen (50, 50), painted with 8 above. Reading the screen's own origin would
    // give 0.
    getimage(0, 0, 0, 0, corner.data());
    EXPECT_EQ(corner[4], 8u);
}

// Mirror images of a drawing, about its centre.
bool Symmetric(int cx, int cy, bool horizontal, bool vertical, bool diagonal)
{
    // Compares the square of 60 pixels around the centre with its mirror images; the diagonal one
    // swaps dx and dy. The centre must lie at least 60 pixels from every screen edge, because
    // Pixel does not check, and a shape reaching further out is not fully tested.
    for (int dy = -60; dy <= 60; ++dy)
        for (int dx = -60; dx <= 60; ++dx) {
            unsigned p = Pixel(cx + dx, cy + dy);
            if ((horizontal && p != Pixel(cx - dx, cy + dy)) ||
                (vertical && p != Pixel(cx + dx, cy - dy)) ||
                (diagonal && p != Pixel(cx + dy, cy + dx)))
                return false;
        }
    return true;
}

TEST_F(Graphics, CirclesEllipsesAndSectorsAreSymmetricAndBounded)
{
    setcolor(2);
    setfillstyle(SOLID_FILL, 3);
    circle(100, 100, 10);
    Extent c = ExtentOf();
    EXPECT_EQ(c.left, 90);
    EXPECT_EQ(c.right, 110);
    EXPECT_EQ(c.top, 90);
    EXPECT_EQ(c.bottom, 110);
    EXPECT_TRUE(Symmetric(100, 100, true, true, true));
    EXPECT_EQ(Pixel(100, 100), 0u);
    // A thin outline: every pixel has a neighbour on the circle on either side, none
    // has more than two in its row.
    for (int y = 90; y <= 110; ++y) {
        int n = 0;
        for (int x = 90; x <= 110; ++x)
            n += Pixel(x, y) != 0;
        // The top and bottom rows may hold a flat run of nine, the centre and four on each side.
        // Other rows may have two pixels on the left arc and two on the right.
        EXPECT_LE(n, y == 90 || y == 110 ? 9 : 4) << "row " << y;
    }

    cleardevice();
    circle(100, 100, 0);
    EXPECT_EQ(ExtentOf().count, 1);

    cleardevice();
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    circle(100, 100, 10);
    EXPECT_EQ(ExtentOf().left, 89);
    // A thick circle of radius 10 covers distances 9 to 11 along its middle row, so columns 89 to
    // 91 are drawn and 92 is still empty.
    EXPECT_EQ(Pixel(89, 100) && Pixel(90, 100) && Pixel(91, 100) && !Pixel(92, 100), true);
    EXPECT_TRUE(Symmetric(100, 100, true, true, true));
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);

    cleardevice();
    fillellipse(200, 150, 20, 10);
    Extent e = ExtentOf();
    EXPECT_EQ(e.left, 180);
    EXPECT_EQ(e.right, 220);
    EXPECT_EQ(e.top, 140);
    EXPECT_EQ(e.bottom, 160);
    EXPECT_TRUE(Symmetric(200, 150, true, true, false));
    EXPECT_EQ(Pixel(200, 150), 3u);            // filled inside
    EXPECT_EQ(Pixel(180, 150), 2u);            // outlined
    EXPECT_EQ(Pixel(200, 140), 2u);
    // The outline and the filling together account for every drawn pixel, so no third colour
    // appears.
    EXPECT_EQ(ExtentOf(2).count + ExtentOf(3).count, e.count);

    cleardevice();
    sector(300, 200, 0, 90, 30, 30);            // the upper right quarter
    e = ExtentOf();
    // Angles start at the right and turn upwards, towards smaller y. From 0 to 90 the sector
    // therefore spans 300..330 across and 170..200 down, with the centre at its lower left corner.
    EXPECT_EQ(e.left, 300);
    EXPECT_EQ(e.right, 330);
    EXPECT_EQ(e.top, 170);
    EXPECT_EQ(e.bottom, 200);
    EXPECT_EQ(Pixel(310, 190), 3u);
    EXPECT_EQ(Pixel(300, 185), 2u);             // the radii are outlined
    EXPECT_EQ(Pixel(315, 200), 2u);

    cleardevice();
    sector(300, 200, 0, 180, 30, 20);
    EXPECT_TRUE(Symmetric(300, 200, true, false, false));
    EXPECT_EQ(ExtentOf().bottom, 200);
    cleardevice();
    sector(300, 200, 90, 450, 25, 25);          // a whole turn
    // The end angle may pass 360. No radius may show here, since a line from the centre to the top
    // would break the vertical symmetry.
    EXPECT_TRUE(Symmetric(300, 200, true, true, true));
}

TEST_F(Graphics, PaletteRegistersHoldSixBits)
{
    setrgbpalette(7, 64, -1, 200);              // out of range values are clamped
    uint8_t rgb[3];
    getpaletteentry(7, rgb);
    EXPECT_EQ(rgb[0], 63);
    EXPECT_EQ(rgb[1], 0);
    EXPECT_EQ(rgb[2], 63);
    setrgbpalette(255, 1, 2, 3);
    // A register takes three bytes, so 255 starts at 255 x 3 = 765 with red and ends at 767 with
    // blue. Register 256 would lie beyond the table.
    EXPECT_EQ(GraphicsPalette()[765], 1);
    EXPECT_EQ(GraphicsPalette()[767], 3);
    setrgbpalette(256, 9, 9, 9);                // no such register: ignored
    setrgbpalette(-1, 9, 9, 9);

    uint8_t block[3 * 3] = {10, 20, 30, 40, 50, 60, 63, 64, 255};
    // The block fills registers from 0 upwards, here bytes 0 to 8, with the same clamping as
    // single registers: 64 and 255 both become 63.
    setpaletteblock(block, 3);
    EXPECT_EQ(GraphicsPalette()[0], 10);
    EXPECT_EQ(GraphicsPalette()[5], 60);
    EXPECT_EQ(GraphicsPalette()[7], 63);
    EXPECT_EQ(GraphicsPalette()[8], 63);
    EXPECT_EQ(GraphicsPalette()[3 * 7], 63);    // register 7 untouched by a block of 3

    ASSERT_TRUE(GraphicsOpenMode(4));           // registers survive a mode change
    EXPECT_EQ(GraphicsPalette()[0], 10);
    EXPECT_EQ(GraphicsPalette()[765], 1);
}

TEST_F(Graphics, ModesHaveTheirSizesAndDefaults)
{
    const int sizes[5][2] = {{320, 200}, {640, 400}, {640, 480}, {800, 600}, {1024, 768}};
    for (int mode = 0; mode < 5; ++mode) {
        // Everything set here differs from the defaults, so the checks after the mode change show
        // that opening a mode resets them.
        setcolor(1);
        setviewport(5, 5, 10, 10, 1);
        setwritemode(XOR_PUT);
        setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
        moveto(3, 3);
        ASSERT_TRUE(GraphicsOpenMode(mode));
        EXPECT_EQ(graphresult(), grOk);
        EXPECT_EQ(getgraphmode(), mode);
        EXPECT_EQ(getmaxx(), sizes[mode][0] - 1);
        EXPECT_EQ(getmaxy(), sizes[mode][1] - 1);
        EXPECT_EQ(ExtentOf().count, 0);
        EXPECT_EQ(getx(), 0);
        // The viewport is the whole screen again, lines are thin and copied.
        line(0, 0, getmaxx(), 0);
        // Drawn a second time on purpose: if exclusive-or were still on, this would erase the
        // first line, and a thick line would reach row 1.
        line(0, 0, getmaxx(), 0);
        EXPECT_EQ(ExtentOf().count, sizes[mode][0]);
        EXPECT_EQ(ExtentOf().bottom, 0);
    }
}

TEST_F(Graphics, RefusedModeKeepsThePreviousOne)
{
    setcolor(5);
    line(0, 0, 10, 0);
    // A mode can be refused because the driver configuration switches it off, or, like 7 below,
    // because there is no such mode. TearDown restores the configuration.
    driverConfig.modes[3] = false;
    EXPECT_FALSE(GraphicsOpenMode(3));
    EXPECT_EQ(graphresult(), grInvalidMode);
    EXPECT_EQ(graphresult(), grOk);             // reading the result clears it
    EXPECT_FALSE(GraphicsOpenMode(7));
    EXPECT_EQ(graphresult(), grInvalidMode);
    EXPECT_EQ(getgraphmode(), 2);
    EXPECT_EQ(getmaxx(), 639);
    // The refused calls must leave the picture alone as well as the mode: the 11 pixels of columns
    // 0..10 are still there.
    EXPECT_EQ(ExtentOf().count, 11);
    line(0, 1, 639, 1);
    EXPECT_EQ(ExtentOf().count, 11 + 640);
}

TEST_F(Graphics, CloseReleasesTheScreen)
{
    closegraph();
    EXPECT_EQ(GraphicsPixels(), nullptr);
    EXPECT_EQ(getmaxx(), -1);
    // Drawing without a mode does nothing and does not fail.
    bar(0, 0, 10, 10);
    line(0, 0, 5, 5);
    outtextxy(0, 0, "x");
    // The smallest block: four zero bytes for a size of 1 x 1, then one pixel.
    putimage(0, 0, "\0\0\0\0x", COPY_PUT);
    cleardevice();
    EXPECT_EQ(getpixel(0, 0), 0u);
    EXPECT_TRUE(GraphicsOpenMode(0));
    EXPECT_NE(GraphicsPixels(), nullptr);
}

// Holds the mode that Detect reports. Detect takes no arguments, so the test steers it by setting
// this before it calls initgraph.
int detectedMode = 1;
int Detect()
{
    return detectedMode;
}

TEST(GraphicsStart, FindsTheDriverFileAndEntersTheDetectedMode)
{
    ResetPlatform();
    ResetGraphics();
    DriverResetConfig();
    std::string dir = MakeTempDir();
    // The mode list leaves out 2, which lets a later step detect a mode that this driver does not
    // offer.
    WriteFile(dir + "/Headless.BGI", "backend = headless\nmodes = 0,1,3\n");
    WriteFile(dir + "/broken.bgi", "backend = teletype\n");
    int driver = DETECT, mode = 0;

    installuserdriver("missing", Detect);
    initgraph(&driver, &mode, dir.c_str());
    EXPECT_EQ(graphresult(), grFileNotFound);
    EXPECT_EQ(GraphicsPixels(), nullptr);

    installuserdriver("broken", Detect);
    initgraph(&driver, &mode, dir.c_str());
    EXPECT_EQ(graphresult(), grInvalidDriver);

    installuserdriver("HEADLESS", Detect);      // found whatever the case of its name
    detectedMode = 3;
    initgraph(&driver, &mode, dir.c_str());
    EXPECT_EQ(graphresult(), grOk);
    EXPECT_EQ(mode, 3);
    EXPECT_EQ(getgraphmode(), 3);
    EXPECT_EQ(getmaxx(), 799);

    driver = DETECT;
    detectedMode = 2;                           // not on this card
    initgraph(&driver, &mode, dir.c_str());
    EXPECT_EQ(graphresult(), grInvalidMode);
    // A detected mode that is refused leaves the running one in place, so mode 3 is still on.
    EXPECT_EQ(getgraphmode(), 3);
    detectedMode = 0;
    // The same directory with a slash at its end must find the driver too.
    initgraph(&driver, &mode, (dir + "/").c_str());
    EXPECT_EQ(graphresult(), grOk);
    EXPECT_EQ(getmaxy(), 199);

    restorecrtmode();                           // leaves graphics, the next initgraph re-enters
    detectedMode = 1;
    driver = DETECT;
    initgraph(&driver, &mode, dir.c_str());
    EXPECT_EQ(graphresult(), grOk);
    EXPECT_EQ(getmaxx(), 639);

    closegraph();
    ResetGraphics();
    DriverResetConfig();
    ResetPlatform();
    RemoveTree(dir);
}

TEST_F(Graphics, TextIsCopiedInTheDrawingColour)
{
    setfillstyle(SOLID_FILL, 5);
    bar(0, 0, 200, 50);
    setwritemode(XOR_PUT);                      // text ignores the write mode
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);   // and the line thickness
    setcolor(3);
    settextstyle(SMALL_FONT, HORIZ_DIR, 4);
    outtextxy(10, 10, "I");
    Extent e = ExtentOf(3);
    EXPECT_GT(e.count, 0);
    // Exclusive-or would have turned the bar's 5 into 5 ^ 3 = 6, so the absence of 6 shows that
    // the text was copied.
    EXPECT_EQ(ExtentOf(6).count, 0);
    EXPECT_EQ(e.left, e.right);                 // one column: a thin stroke
}

TEST_F(Graphics, OuttextMovesPastTheTextAndOuttextxyDoesNot)
{
    settextstyle(SMALL_FONT, HORIZ_DIR, 4);
    moveto(10, 20);
    outtextxy(100, 100, "Next");
    EXPECT_EQ(getx(), 10);
    EXPECT_EQ(gety(), 20);
    outtext("Next");
    EXPECT_EQ(getx(), 10 + textwidth("Next"));
    EXPECT_EQ(gety(), 20);
    outtext("");
    EXPECT_EQ(getx(), 10 + textwidth("Next"));
    // The two calls drew the same text.
    std::vector<uint8_t> block(imagesize(0, 0, 60, 15));
    std::vector<uint8_t> other(block.size());
    // Both areas are 61 x 16 pixels and start at their text's origin, so the headers agree and
    // comparing the blocks compares the drawn text.
    getimage(10, 20, 70, 35, block.data());
    getimage(100, 100, 160, 115, other.data());
    EXPECT_TRUE(block == other);
    // Text is placed relative to the viewport.
    cleardevice();
    setviewport(300, 200, 400, 300, 1);
    outtextxy(0, 0, "H");
    // A capital letter begins on the row it is placed at, so local row 0 must appear on screen row
    // 200.
    EXPECT_EQ(ExtentOf().top, 200);
    EXPECT_GE(ExtentOf().left, 300);
}

} // namespace
