// Fitting in the real viewer: z shows a large picture whole with its corners, its
// proportions and its colours, and z again what was shown before; fitting stays on
// across Next and comes from the setting; thin lines stay in a reduction; Save writes
// the picture and the dump what is shown.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/fixtures.h"
#include "support/viewer_run.h"
#include "view/colour.h"

namespace {

using Fit = StillPointerRun;
using Colour = std::vector<uint8_t>;

// 640 x 480: the view starts at (3, 19); at most 512 x 459.
constexpr int VIEW_LEFT = 3, VIEW_TOP = 19;

Colour SnapColour(const Picture &snap, int x, int y)
{
    const uint8_t *rgb = &snap.palette[snap.pixels[size_t(y) * snap.width + x] * 3];
    return {rgb[0], rgb[1], rgb[2]};
}

// A file colour as the display shows it: 6 bits, widened again by the snapshot.
Colour Shown(const uint8_t *rgb)
{
    Colour out;
    for (int c = 0; c < 3; c++)
        out.push_back(uint8_t(To6Bit(rgb[c]) * 255 / 63));
    return out;
}

enum { GROUND, RED, GREEN, BLUE, YELLOW, BLACK };

// Eight entries, the last two the ground again: six colours in all.
const std::vector<uint8_t> CORNER_COLOURS = {128, 128, 128, 255, 0,   0,   0,   255,
                                             0,   0,   0,   255, 255, 255, 0,   0,
                                             0,   0,   128, 128, 128, 128, 128, 128};

// A grey picture with a block of its own colour in each corner, a tenth of each side.
TestGif Corners(int width, int height)
{
    TestGif gif;
    gif.width = width;
    gif.height = height;
    gif.bitsPerPixel = 3;
    gif.colours = CORNER_COLOURS;
    gif.pixel = [width, height](int x, int y) {
        bool left = x < width / 10, right = x >= width - width / 10;
        bool top = y < height / 10, bottom = y >= height - height / 10;
        return top && left ? RED : top && right ? GREEN : bottom && left ? BLUE
             : bottom && right ? YELLOW : GROUND;
    };
    return gif;
}

Colour CornerColour(int which)
{
    return Shown(&CORNER_COLOURS[size_t(which) * 3]);
}

bool Snap(const std::string &dir, const std::string &name, Picture &snap)
{
    return ReadGifPicture(dir + "/snaps/" + name + ".gif", snap) && snap.width == 640 &&
           snap.height == 480;
}

// Pixels of colour c from (x, y) on in the direction (dx, dy).
int Run(const Picture &snap, int x, int y, int dx, int dy, const Colour &c)
{
    int n = 0;
    while (x >= 0 && y >= 0 && x < snap.width && y < snap.height && SnapColour(snap, x, y) == c) {
        n++;
        x += dx;
        y += dy;
    }
    return n;
}

// The fitted 3000 x 2400 picture: 512 x 409 from the view's corner, its corner blocks
// in their colours and proportions, nothing but its colours in it, the frame around it.
void ExpectFittedCorners(const Picture &snap, const std::string &what)
{
    SCOPED_TRACE(what);
    const int w = 512, h = 409;
    int right = VIEW_LEFT + w - 1, bottom = VIEW_TOP + h - 1;
    EXPECT_EQ(SnapColour(snap, VIEW_LEFT, VIEW_TOP), CornerColour(RED));
    EXPECT_EQ(SnapColour(snap, right, VIEW_TOP), CornerColour(GREEN));
    EXPECT_EQ(SnapColour(snap, VIEW_LEFT, bottom), CornerColour(BLUE));
    EXPECT_EQ(SnapColour(snap, right, bottom), CornerColour(YELLOW));
    Colour frame = SnapColour(snap, 2, 200);
    EXPECT_EQ(SnapColour(snap, right + 1, 200), frame);
    EXPECT_EQ(SnapColour(snap, 200, bottom + 1), frame);
    // Each block a tenth of each side: 51 x 41 of the view, as 300 x 240 of the picture.
    for (int corner : {RED, GREEN, BLUE, YELLOW}) {
        int x = corner == RED || corner == BLUE ? VIEW_LEFT : right;
        int y = corner == RED || corner == GREEN ? VIEW_TOP : bottom;
        int dx = x == VIEW_LEFT ? 1 : -1, dy = y == VIEW_TOP ? 1 : -1;
        EXPECT_NEAR(Run(snap, x, y, dx, 0, CornerColour(corner)), 51, 1) << corner;
        EXPECT_NEAR(Run(snap, x, y, 0, dy, CornerColour(corner)), 41, 1) << corner;
    }
    std::set<Colour> own;
    for (int i = 0; i < 6; i++)
        own.insert(CornerColour(i));
    int strange = 0;
    for (int y = VIEW_TOP; y <= bottom; y++)
        for (int x = VIEW_LEFT; x <= right; x++)
            strange += own.count(SnapColour(snap, x, y)) == 0;
    EXPECT_EQ(strange, 0);
}

TEST_F(Fit, ShowsTheWholePictureAndZAgainWhatWasShownBefore)
{
    ASSERT_TRUE(WriteTestGif(dir + "/big.gif", Corners(3000, 2400)));
    // Zoomed in and scrolled down first, so that the way back has something to keep.
    RunResult r = RunViewer(dir, {"-q", "big.gif"},
                            "wait 100\nkey u\nkey PGUP\nwait 100\nsnap before\nkey z\nwait 100\n"
                            "snap fitted\nkey z\nwait 100\nsnap back\n",
                            options);
    ASSERT_EQ(r.status, 0) << r.err << TraceText(r);
    EXPECT_GE(TraceFind(r, "message Fit to view"), 0) << TraceText(r);
    EXPECT_GE(TraceFind(r, "message Zoom at 2", TraceFind(r, "snap fitted")), 0) << TraceText(r);
    Picture before, fitted, back;
    ASSERT_TRUE(Snap(dir, "before", before));
    ASSERT_TRUE(Snap(dir, "fitted", fitted));
    ASSERT_TRUE(Snap(dir, "back", back));
    ExpectFittedCorners(fitted, "fitted");
    int differ = 0, fromFitted = 0;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 520; x++) {
            differ += SnapColour(before, x, y) != SnapColour(back, x, y);
            fromFitted += SnapColour(before, x, y) != SnapColour(fitted, x, y);
        }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(fromFitted, 1000);
}

TEST_F(Fit, StaysOnAcrossNextAndComesFromTheSetting)
{
    ASSERT_TRUE(WriteTestGif(dir + "/a.gif", Corners(3000, 2400)));
    TestGif small;                              // red left half, green right half
    small.width = 40;
    small.height = 30;
    small.bitsPerPixel = 3;
    small.colours = CORNER_COLOURS;
    small.pixel = [](int x, int) { return x < 20 ? RED : GREEN; };
    ASSERT_TRUE(WriteTestGif(dir + "/b.gif", small));
    struct Case {
        const char *what;
        const char *fitKey;
        std::vector<std::string> config;
    } cases[] = {
        {"z", "key z\nwait 100\n", {}},
        {"fit = yes", "", {"fit = yes"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RemoveTree(dir + "/snaps");
        RunOptions run = options;
        run.configLines = c.config;
        // b is decoded when Next reaches it, a is drawn again from the store.
        RunResult r = RunViewer(dir, {"-q", "-ns", "a.gif", "b.gif"},
                                std::string("wait 100\n") + c.fitKey +
                                    "snap first\nkey n\nwait 100\nsnap second\nkey n\nwait 100\n"
                                    "snap again\n",
                                run);
        ASSERT_EQ(r.status, 0) << r.err << TraceText(r);
        Picture first, second, again;
        ASSERT_TRUE(Snap(dir, "first", first));
        ASSERT_TRUE(Snap(dir, "second", second));
        ASSERT_TRUE(Snap(dir, "again", again));
        ExpectFittedCorners(first, "first");
        ExpectFittedCorners(again, "again");
        // 40 x 30 enlarged 11 times: 440 x 330, the halves meeting at 220.
        EXPECT_EQ(SnapColour(second, VIEW_LEFT, VIEW_TOP), CornerColour(RED));
        EXPECT_EQ(SnapColour(second, VIEW_LEFT + 219, VIEW_TOP + 329), CornerColour(RED));
        EXPECT_EQ(SnapColour(second, VIEW_LEFT + 220, VIEW_TOP), CornerColour(GREEN));
        EXPECT_EQ(SnapColour(second, VIEW_LEFT + 439, VIEW_TOP + 329), CornerColour(GREEN));
        Colour frame = SnapColour(second, 2, 100);
        EXPECT_EQ(SnapColour(second, VIEW_LEFT + 440, 100), frame);
        EXPECT_EQ(SnapColour(second, 100, VIEW_TOP + 330), frame);
    }
}

// One-pixel black lines on white, across and down, reduced almost six times: every row
// and every column of the view still crosses them, with a table of two colours (no
// shade between line and ground) and with a grey ramp (the mean's shade is there).
TEST_F(Fit, ThinLinesStayInAReduction)
{
    struct Case {
        const char *what;
        int bits;
    } cases[] = {{"two colours", 1}, {"sixteen greys", 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TestGif lines;
        lines.width = 3000;
        lines.height = 2400;
        lines.bitsPerPixel = c.bits;            // the grey ramp: black first, white last
        int white = (1 << c.bits) - 1;
        lines.pixel = [white](int x, int y) { return x == 1003 || y == 1207 ? 0 : white; };
        ASSERT_TRUE(WriteTestGif(dir + "/lines.gif", lines));
        RunResult r = RunViewer(dir, {"-q", "lines.gif"}, "wait 100\nkey z\nwait 100\nsnap fit\n",
                                options);
        ASSERT_EQ(r.status, 0) << r.err << TraceText(r);
        Picture snap;
        ASSERT_TRUE(Snap(dir, "fit", snap));
        const Colour ground = {255, 255, 255};
        // Column 1003 of 3000 is column 171 of 512, row 1207 of 2400 row 205 of 409.
        int rowsWithout = 0, columnsWithout = 0, darkElsewhere = 0;
        for (int y = 0; y < 409; y++) {
            bool crossed = false;
            for (int x = 169; x <= 173; x++)
                crossed = crossed || SnapColour(snap, VIEW_LEFT + x, VIEW_TOP + y) != ground;
            rowsWithout += !crossed;
        }
        for (int x = 0; x < 512; x++) {
            bool crossed = false;
            for (int y = 203; y <= 208; y++)
                crossed = crossed || SnapColour(snap, VIEW_LEFT + x, VIEW_TOP + y) != ground;
            columnsWithout += !crossed;
        }
        for (int y = 0; y < 409; y++)
            for (int x = 0; x < 512; x++)
                if ((x < 168 || x > 174) && (y < 202 || y > 209))
                    darkElsewhere += SnapColour(snap, VIEW_LEFT + x, VIEW_TOP + y) != ground;
        EXPECT_EQ(rowsWithout, 0);
        EXPECT_EQ(columnsWithout, 0);
        EXPECT_EQ(darkElsewhere, 0);
    }
}

// Zoomed in before fitting: in a fitted view the flip mirrors the stored picture and shows it fitted, Save writes
// the picture at its own size, and the dump the reduced view as it is on the screen.
TEST_F(Fit, FlipSaveAndDumpInTheFittedView)
{
    ASSERT_TRUE(WriteTestGif(dir + "/p.gif", Corners(1200, 960)));
    RunResult r = RunViewer(dir, {"-q", "p.gif"},
                            "wait 100\nkey u\nkey z\nwait 100\nkey h\nwait 1000\nsnap flipped\n"
                            "key CTRL+S\nwait 500\ntype out.gif\nkey ENTER\nwait 2000\n"
                            "key CTRL+D\nwait 1000\nsnap dumped\n",
                            options);
    ASSERT_EQ(r.status, 0) << r.err << TraceText(r);
    Picture flipped, dumped, saved, dump, file;
    ASSERT_TRUE(Snap(dir, "flipped", flipped));
    ASSERT_TRUE(Snap(dir, "dumped", dumped));
    ASSERT_TRUE(ReadGifPicture(dir + "/out.gif", saved));
    ASSERT_TRUE(ReadGifPicture(dir + "/rama1.gif", dump));
    ASSERT_TRUE(ReadGifPicture(dir + "/p.gif", file));
    // 1200 x 960 fits as 512 x 409; mirrored, red stands at the top right.
    EXPECT_EQ(SnapColour(flipped, VIEW_LEFT, VIEW_TOP), CornerColour(GREEN));
    EXPECT_EQ(SnapColour(flipped, VIEW_LEFT + 511, VIEW_TOP), CornerColour(RED));
    EXPECT_EQ(SnapColour(flipped, VIEW_LEFT + 511, VIEW_TOP + 408), CornerColour(BLUE));
    ASSERT_EQ(saved.width, 1200);
    ASSERT_EQ(saved.height, 960);
    int wrong = 0;
    for (int y = 0; y < 960; y++)
        for (int x = 0; x < 1200; x++)
            wrong += std::memcmp(&saved.palette[saved.pixels[size_t(y) * 1200 + x] * 3],
                                 &file.palette[file.pixels[size_t(y) * 1200 + 1199 - x] * 3],
                                 3) != 0;
    EXPECT_EQ(wrong, 0);
    // The dump: the view's width and its last row's number of rows, as the view shows.
    ASSERT_EQ(dump.width, 512);
    ASSERT_EQ(dump.height, 408);
    int unlike = 0;
    for (int y = 0; y < dump.height; y++)
        for (int x = 0; x < dump.width; x++) {
            const uint8_t *rgb = &dump.palette[dump.pixels[size_t(y) * 512 + x] * 3];
            unlike += Shown(rgb) != SnapColour(dumped, VIEW_LEFT + x, VIEW_TOP + y);
        }
    EXPECT_EQ(unlike, 0);
}

} // namespace
