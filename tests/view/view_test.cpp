
#include <algorithm>
#include <iterator>
#include <vector>

#include "app/video.h"
#include "store/emsaccess.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "view/harness.h"

namespace {

struct LayoutCase {
    int mode;
    int titleHeight, largestWidth, viewTop;
};

// With the panel laid out beside it: at 320 x 200 the panel, made wide enough for its
// labels, starts at 248, and the view ends two columns before it (242, not 256).
TEST_F(ScreenTest, LayoutAtEveryScreenSize)
{
    const LayoutCase cases[] = {
        {0, 7, 242, 10}, {1, 14, 512, 17}, {2, 16, 512, 19}, {3, 21, 640, 24}, {4, 26, 819, 29},
    };
    ImageRecord record{};
    record.colours = 2;
    for (const LayoutCase &c : cases) {
        OpenScreen(c.mode);
        textCharSize = uint8_t(screenWidth * 4 / 640);
        SetInterfaceTextStyle();
        LayoutPanel();
        EXPECT_EQ(TitleHeight(), c.titleHeight) << "mode " << c.mode;
        EXPECT_EQ(LargestViewWidth(), c.largestWidth) << "mode " << c.mode;
        EXPECT_EQ(DrawViewFrame(2000, 2000, "x.gif", &record), 0);
        EXPECT_EQ(viewLeft, 3);
        EXPECT_EQ(viewTop, c.viewTop) << "mode " << c.mode;
        EXPECT_EQ(viewWidth, c.largestWidth) << "mode " << c.mode;
        EXPECT_EQ(viewLastRow, screenHeight - c.viewTop - 2 - 1) << "mode " << c.mode;
    }
}

TEST_F(ScreenTest, LargePictureIsCutToTheScreen)
{
    ImageRecord record{};
    record.colours = 2;
    OpenScreen(2);
    EXPECT_EQ(DrawViewFrame(640, 480, "big.gif", &record), 0);
    EXPECT_EQ(viewWidth, 512);
    EXPECT_EQ(viewLastRow, 458);
    const uint8_t frame = brightestColour;
    EXPECT_EQ(ScreenAt(515, 300), frame);       // right edge
    EXPECT_EQ(ScreenAt(300, 478), frame);       // bottom edge
    EXPECT_EQ(ScreenAt(525, 300), 0);
    EXPECT_EQ(DrawViewFrame(640, 461, "tall.gif", &record), 0);
    EXPECT_EQ(viewLastRow, 460);                // 461 + 19 is not above 480
}

// Brightest pixels of the title bar right of x.
int TitlePixelsBeyond(int x)
{
    int count = 0;
    for (int y = 3; y < 2 + TitleHeight(); y++)
        for (int px = x; px < screenWidth; px++)
            count += ScreenAt(px, y) == brightestColour;
    return count;
}

// The colour of a column of the strip where the title does not cover it.
int StripColour(int x)
{
    for (int y = 3; y <= 1 + TitleHeight(); y++)
        if (ScreenAt(x, y) != brightestColour && ScreenAt(x, y) != 0)
            return ScreenAt(x, y);
    return -1;
}

TEST_F(ScreenTest, SmallPictureFrameAndCutTitle)
{
    settextstyle(SMALL_FONT, HORIZ_DIR, 4);
    ImageRecord record{};
    record.colours = 4;
    record.paletteBase = 252;
    const char *name = "a-rather-long-file-name-for-a-title.gif";
    EXPECT_EQ(DrawViewFrame(100, 50, name, &record), 0);
    EXPECT_EQ(viewWidth, 100);
    EXPECT_EQ(viewLastRow, 49);
    EXPECT_EQ(ScreenAt(103, 40), brightestColour);
    EXPECT_EQ(ScreenAt(60, 69), brightestColour);
    EXPECT_EQ(ScreenAt(2, 60), brightestColour);
    EXPECT_EQ(ScreenAt(108, 40), 0);
    EXPECT_EQ(ScreenAt(60, 73), 0);
    EXPECT_EQ(TitlePixelsBeyond(12 + 100), 0);
    // The colour strip: four stripes of trunc(98 / 4 + 1) = 25 lines from x = 3.
    EXPECT_EQ(StripColour(3), 252);
    EXPECT_EQ(StripColour(27), 252);
    EXPECT_EQ(StripColour(28), 253);
    EXPECT_EQ(StripColour(102), 255);
    EXPECT_EQ(StripColour(104), -1);

    cleardevice();
    DrawViewFrame(600, 50, name, &record);
    EXPECT_GT(TitlePixelsBeyond(12 + 100), 0);  // the same title uncut
}

// A title is cut to whole characters that end inside the title bar, whatever the
// picture's width and the screen: nothing of it lies on or beyond the frame's right
// line, above or below the bar, and a title that fits is written whole.
TEST_F(ScreenTest, TitlesStayInsideTheirFrameAtEveryResolution)
{
    ImageRecord record{};
    record.colours = 2;
    record.paletteBase = 250;
    const char *name = "libxslt-logo-90x34.gif";
    for (int mode = 0; mode < 5; mode++)
        for (int width : {1, 8, 15, 30, 90, 160}) {
            OpenScreen(mode);
            textCharSize = uint8_t(screenWidth * 4 / 640);
            SetInterfaceTextStyle();
            cleardevice();
            DrawViewFrame(width, 34, name, &record);
            // The frame's lines are half pixels either side of their rectangles.
            int half = screenWidth > 320 ? 1 : 0;
            int right = 2 + width + 1, bar = 2 + TitleHeight(), bottom = bar + 34 + 1;
            int outside = 0, inside = 0;
            for (int y = 0; y < screenHeight; y++)
                for (int x = 0; x < screenWidth; x++) {
                    if (ScreenAt(x, y) != brightestColour)
                        continue;
                    bool line = x <= right + half && y <= bottom + half &&
                                (x <= 2 + half || x >= right - half || y <= 2 + half ||
                                 y >= bottom - half || (y >= bar - half && y <= bar + half));
                    bool title = x > 2 + half && x < right - half && y > 2 + half && y < bar - half;
                    outside += !line && !title;
                    inside += title;
                }
            SCOPED_TRACE("mode " + std::to_string(mode) + ", width " + std::to_string(width));
            EXPECT_EQ(outside, 0);
            if (width >= 160) {
                EXPECT_GT(inside, 0) << "the title is written";
            }
            if (width <= 8) {
                EXPECT_EQ(inside, 0) << "no character fits";
            }
        }
    closegraph();
}

// The colour strip: columns of stripe width (for the view's width) in each colour from
// the palette base on, from x = 3 to the end of the view, over rows 3 .. 1 + title
// height, between the edges of the title bar. Where the title covers it, its pixels are
// the brightest colour.
TEST_F(ScreenTest, ColourStripFillsTheTitleBarColumnByColumn)
{
    struct Case {
        int mode, w, colours, base;
    } cases[] = {
        {0, 100, 4, 252}, {2, 640, 256, 0}, {2, 40, 200, 56}, {4, 3000, 16, 240},
        {4, 300, 1, 255}, {4, 1, 2, 254},
    };
    // Written into the screen, and where a caller's clip cuts it (at column 150), drawn
    // as a picture that the clip cuts.
    for (const Case &c : cases)
        for (int clip : {0, 150}) {
            OpenScreen(c.mode);
            cleardevice();
            brightestColour = 7;
            ImageRecord record{};
            record.colours = uint16_t(c.colours);
            record.paletteBase = uint8_t(c.base);
            if (clip)
                setviewport(0, 0, clip, getmaxy(), 1);
            DrawViewFrame(c.w, 50, "s.gif", &record);
            int stripe = int(double(viewWidth - 2) / c.colours + 1);
            int columns = std::min<int>(viewWidth, c.colours * stripe);
            int drawn = 0;
            for (int x = 3; x < 3 + viewWidth; x++) {
                bool cut = clip && x > clip;
                int colour = x - 3 < columns && !cut ? c.base + (x - 3) / stripe : 0;
                if (!cut) {
                    EXPECT_EQ(ScreenAt(x, 2), 7) << "mode " << c.mode << " x " << x;
                    EXPECT_EQ(ScreenAt(x, 2 + TitleHeight()), 7) << "mode " << c.mode << " x " << x;
                }
                for (int y = 3; y <= 1 + TitleHeight(); y++) {
                    int at = ScreenAt(x, y);
                    drawn += at == colour && colour != 7;
                    ASSERT_TRUE(at == colour || at == 7) << "mode " << c.mode << " w " << c.w
                                                         << " clip " << clip << " at " << x
                                                         << "," << y << ": " << at;
                }
            }
            EXPECT_EQ(drawn > 0, columns > 0) << "mode " << c.mode << " w " << c.w;
        }
}

TEST_F(ScreenTest, FullScreenHasNoFrame)
{
    settings.fullScreen = true;
    OpenScreen(4);
    ImageRecord record{};
    record.colours = 2;
    EXPECT_EQ(DrawViewFrame(1024, 768, "full.gif", &record), 1);
    EXPECT_EQ(viewLeft, 0);
    EXPECT_EQ(viewTop, 0);
    EXPECT_EQ(viewWidth, 1023);
    EXPECT_EQ(viewLastRow, 767);
    const uint8_t *pixels = GraphicsPixels();
    EXPECT_EQ(std::count(pixels, pixels + 1024 * 768, 0), 1024 * 768);
}

struct DrawTest : ViewTest {
    ImageRecord *record = nullptr;

    void TearDown() override
    {
        if (record)
            ReleaseImage(record);
        ViewTest::TearDown();
    }

    // The image row shown on screen row sy of the view (pixel(x, y) = y).
    int RowShown(int sy) { return ScreenAt(viewLeft, viewTop + sy); }
};

struct ScrollCase {
    int scrollY, firstRow;
};

TEST_F(DrawTest, ScrollingSkipsOneRowLessThanTheOrigin)
{
    record = StoreImage(512, 900, [](int, int y) { return y % 256; });
    const ScrollCase cases[] = {{0, 0}, {1, 0}, {10, 9}, {64, 63}, {70, 69}};
    for (const ScrollCase &c : cases) {
        ResetScroll();
        ASSERT_EQ(DrawView(record, 0, c.scrollY), 0);
        EXPECT_EQ(scrollY, c.scrollY);
        EXPECT_EQ(RowShown(0), c.firstRow) << "scrollY " << c.scrollY;
        EXPECT_EQ(RowShown(100), c.firstRow + 100) << "scrollY " << c.scrollY;
    }
}

TEST_F(DrawTest, ScrollStopsAtTheBottomAndRightEdges)
{
    record = StoreImage(700, 600, [](int x, int y) { return (x + y) % 256; });
    ASSERT_EQ(DrawView(record, 5000, 5000), 0);
    EXPECT_EQ(scrollY, 600 - viewLastRow);
    EXPECT_EQ(scrollX, 700 - 512);
    EXPECT_EQ(ScreenAt(viewLeft + 511, viewTop + viewLastRow), (699 + 599) % 256);
    ASSERT_EQ(DrawView(record, -9000, -9000), 0);
    EXPECT_EQ(scrollX, 0);
    EXPECT_EQ(scrollY, 0);
}

TEST_F(DrawTest, MagnifiedRowsRepeatEveryPixel)
{
    record = StoreImage(200, 150, [](int x, int y) { return (x * 7 + y * 3) % 256; });
    zoomFactor = 2;
    ASSERT_EQ(DrawView(record, 0, 0), 0);
    EXPECT_EQ(viewWidth, 400);
    EXPECT_EQ(viewLastRow, 299);
    for (int sy = 0; sy < viewLastRow; sy += 37)
        for (int sx = 0; sx < viewWidth; sx += 13)
            ASSERT_EQ(ScreenAt(viewLeft + sx, viewTop + sy), (sx / 2 * 7 + sy / 2 * 3) % 256)
                << sx << "," << sy;
}

TEST_F(DrawTest, HalfSizeTakesEvenRowsOfEachBlock)
{
    // 640 wide: blocks of 51 rows, so the second block starts again at its row 0.
    record = StoreImage(640, 200, [](int x, int y) { return (x + y * 5) % 256; });
    zoomFactor = 0.5f;
    ASSERT_EQ(DrawView(record, 0, 0), 0);
    EXPECT_EQ(viewWidth, 320);
    EXPECT_EQ(viewLastRow, 99);
    const int shown[][2] = {{0, 0}, {1, 2}, {25, 50}, {26, 51}, {27, 53}};
    for (const auto &s : shown) {
        EXPECT_EQ(ScreenAt(viewLeft, viewTop + s[0]), s[1] * 5 % 256) << "screen row " << s[0];
        EXPECT_EQ(ScreenAt(viewLeft + 7, viewTop + s[0]), (14 + s[1] * 5) % 256);
    }
}

TEST_F(DrawTest, FullScreenDrawsOnePixelShortOfTheWidth)
{
    settings.fullScreen = true;
    OpenScreen(4);
    record = StoreImage(1024, 768, [](int x, int) { return x % 200 + 6; });
    ASSERT_EQ(DrawView(record, 0, 0), 0);
    EXPECT_EQ(ScreenAt(0, 0), 6);
    EXPECT_EQ(ScreenAt(1022, 500), 1022 % 200 + 6);
    EXPECT_EQ(ScreenAt(1023, 500), 0);
    EXPECT_EQ(ScreenAt(1023, 0), 0);
}

TEST_F(DrawTest, UnreadableBlockFailsWithReadFail)
{
    record = StoreImage(320, 300, [](int, int y) { return y % 256; });
    FreeBuf(record->blocks[1]);
    record->blocks[1] = 1499;               // never handed out
    pictureChanged = false;
    EXPECT_EQ(DrawView(record, 0, 0), -1);
    EXPECT_EQ(lastError, ERR_READ);
    EXPECT_FALSE(pictureChanged);
    EXPECT_EQ(RowShown(50), 50);            // the part drawn so far stays
    record->blocks[1] = 0;
}

struct ViewCase {
    float zoom;
    int dx, dy;
};

// Every scroll position shows the picture's own pixels, with its blocks in memory, in
// expanded memory or in the buffer file alike: the blocks scrolled past are not read,
// and at magnification 1 only the view's columns of the rows shown, down to the view's
// last row.
TEST_F(DrawTest, EveryStoreShowsThePictureAtEveryScrollPosition)
{
    CloseBuf();
    ResetEmsAccess();
    ResetEmm(4096);
    settings.bufferDirectory = dir;
    ASSERT_EQ(InitBuf(STORE_EMS), 0);
    OpenScreen(4);
    auto pixel = [](int x, int y) { return (x * 3 + y * 5) % 251; };
    const int width = 1500, height = 1200;  // blocks of 21 rows
    const ViewCase cases[] = {
        {1, 0, 0}, {1, 0, 1}, {1, 0, 21}, {1, 0, 22}, {1, 0, 23}, {1, 37, 400},
        {1, 5000, 5000}, {2, 0, 0}, {2, 99, 301}, {0.5f, 0, 0}, {0.5f, 0, 200},
    };
    std::vector<std::vector<uint8_t>> shown;    // by the blocks in memory
    for (int kind : {STORE_MEMORY, STORE_EMS, STORE_FILE}) {
        record = StoreImage(width, height, pixel, kind);
        for (size_t i = 0; i < std::size(cases); i++) {
            const ViewCase &c = cases[i];
            ResetScroll();
            zoomFactor = c.zoom;
            cleardevice();
            ASSERT_EQ(DrawView(record, c.dx, c.dy), 0);
            const uint8_t *screen = GraphicsPixels();
            std::vector<uint8_t> all(screen, screen + 1024 * 768);
            if (kind == STORE_MEMORY)
                shown.push_back(all);
            else
                ASSERT_TRUE(all == shown[i]) << "store " << kind << ", case " << i;
            int f = int(c.zoom), first = std::max(scrollY - 1, 0);
            for (int sy = 0; f >= 1 && sy <= viewLastRow; sy++)
                for (int sx = 0; sx < viewWidth; sx++)
                    ASSERT_EQ(ScreenAt(viewLeft + sx, viewTop + sy),
                              pixel(std::min(scrollX + sx / f, width - 1), first + sy / f))
                        << "case " << i << " at " << sx << "," << sy;
        }
        ReleaseImage(record);
        record = nullptr;
    }
}

// A view that the viewport's clip cuts (a full-screen picture drawn in a caller's
// clipped viewport) is drawn through putimage: from the viewport's corner, cut at the
// clip, from every store alike.
TEST_F(DrawTest, AViewTheClipCutsIsDrawnCutAtTheClip)
{
    settings.fullScreen = true;
    OpenScreen(4);
    auto pixel = [](int x, int y) { return (x * 3 + y * 7) % 250 + 6; };
    for (int kind : {STORE_MEMORY, STORE_FILE}) {
        record = StoreImage(1100, 900, pixel, kind);
        cleardevice();
        setviewport(100, 50, 600, 400, 1);
        ASSERT_EQ(DrawView(record, 0, 0), 0);
        setviewport(0, 0, 1023, 767, 0);
        for (int y = 0; y < 768; y += 7)
            for (int x = 0; x < 1024; x += 5) {
                bool inside = x >= 100 && x <= 600 && y >= 50 && y <= 400;
                ASSERT_EQ(ScreenAt(x, y), inside ? pixel(x - 100, y - 50) : 0)
                    << "store " << kind << " at " << x << "," << y;
            }
        ReleaseImage(record);
        record = nullptr;
    }
}

TEST_F(DrawTest, NoRecordDrawsNothing)
{
    EXPECT_EQ(DrawView(nullptr, 3, 3), 0);
    EXPECT_FALSE(pictureChanged);
}

struct ZoomTest : DrawTest {
    std::string trace;

    void SetUp() override
    {
        DrawTest::SetUp();
        trace = Path("trace.txt");
        PlatformUseHeadless(trace.c_str());
        OpenScreen(2);
        record = StoreImage(300, 200, [](int x, int y) { return (x + y) % 256; });
        AddImage(const_cast<char *>("zoom.gif"), record);
        imageTable.current = 0;
    }

    void TearDown() override
    {
        ResetImageTable();
        DrawTest::TearDown();
    }

    // As the main loop does: the deltas and the clear flag start at zero.
    void Press(int key)
    {
        pendingDx = pendingDy = 0;
        clearView = 0;
        ZoomKey(key);
    }

    int Messages(const std::string &text)
    {
        std::string all = ReadFile(trace);
        int count = 0;
        for (size_t at = all.find(" message " + text + "\n"); at != std::string::npos;
             at = all.find(" message " + text + "\n", at + 1))
            count++;
        return count;
    }
};

TEST_F(ZoomTest, MagnifyingStopsAtEleven)
{
    for (int z = 2; z <= 11; z++) {
        Press(z % 2 ? 'U' : 'u');
        EXPECT_EQ(zoomFactor, z);
        EXPECT_EQ(clearView, 1);
    }
    EXPECT_EQ(Messages("Zoom at 11"), 1);
    std::vector<uint8_t> before(GraphicsPixels(), GraphicsPixels() + 640 * 480);
    pictureChanged = false;
    Press('u');
    EXPECT_EQ(zoomFactor, 11);
    EXPECT_EQ(Messages("Zoom at 11"), 1);
    EXPECT_FALSE(pictureChanged);
    EXPECT_EQ(clearView, 0);
    EXPECT_EQ(std::vector<uint8_t>(GraphicsPixels(), GraphicsPixels() + 640 * 480), before);
}

TEST_F(ZoomTest, ReducingGoesToHalfAndTheStepScrollsRight)
{
    Press('d');
    EXPECT_EQ(zoomFactor, 0.5f);
    EXPECT_EQ(Messages("Zoom at 0.5"), 1);
    Press('D');
    EXPECT_EQ(zoomFactor, 0.5f);
    Press('U');
    EXPECT_EQ(zoomFactor, 1.0f);
    EXPECT_EQ(pendingDx, 15);               // (300 - 150) / 10 with the previous view width
    EXPECT_EQ(scrollX, 0);                  // which the whole picture in view takes back
    Press('U');
    EXPECT_EQ(zoomFactor, 2.0f);
    EXPECT_EQ(pendingDx, int((600 - 300) / 10 / 2.0));
    EXPECT_EQ(scrollX, 15);
    Press(KEY_HOME);
    EXPECT_EQ(scrollX, 0);
    EXPECT_EQ(scrollY, 0);
    EXPECT_EQ(Messages("Zoom at 2"), 2);
}

} // namespace
