// A redraw of the view fills every row of it, the last one too, at every zoom and in full
// screen: over a view whose rows still hold something else, the whole view is the picture.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "view/harness.h"

namespace {

constexpr uint8_t STALE = 255;              // what the view held before; no picture pixel

int Pixel(int x, int y)
{
    return (x * 7 + y * 13) % 250 + 1;
}

// The image rows the view shows from the top, at the view's zoom and scroll position:
// the view starts one row short of the scroll origin, and at half size it takes the
// even rows of each block, counted from the block's first row.
std::vector<int> RowsDown(int width, int height)
{
    std::vector<int> rows;
    int first = std::max(scrollY - 1, 0), f = zoomFactor < 1 ? 0 : int(zoomFactor);
    if (f >= 1) {
        for (int y = first; y < height; y++)
            rows.insert(rows.end(), size_t(f), y);
        return rows;
    }
    int per = RowsPerBlock(width, height);
    for (int y = first; y < height; y++)
        if ((y % per) % 2 == 0)
            rows.push_back(y);
    return rows;
}

// The view's pixels as the picture fills them, and STALE where it has no row.
std::vector<uint8_t> ExpectedView(int width, int height)
{
    std::vector<int> rows = RowsDown(width, height);
    int f = zoomFactor < 1 ? 0 : int(zoomFactor);
    std::vector<uint8_t> view;
    for (int sy = 0; sy <= viewLastRow; sy++)
        for (int sx = 0; sx < viewWidth; sx++) {
            int x = std::min(scrollX + (f ? sx / f : 2 * sx), width - 1);
            view.push_back(size_t(sy) < rows.size() ? uint8_t(Pixel(x, rows[size_t(sy)])) : STALE);
        }
    return view;
}

std::vector<uint8_t> ShownView()
{
    std::vector<uint8_t> view;
    for (int sy = 0; sy <= viewLastRow; sy++)
        for (int sx = 0; sx < viewWidth; sx++)
            view.push_back(ScreenAt(viewLeft + sx, viewTop + sy));
    return view;
}

// The screen rows of the view where the two differ.
std::string RowsThatDiffer(const std::vector<uint8_t> &shown, const std::vector<uint8_t> &want)
{
    std::string rows;
    for (int sy = 0; sy <= viewLastRow; sy++)
        if (!std::equal(shown.begin() + sy * viewWidth, shown.begin() + (sy + 1) * viewWidth,
                        want.begin() + sy * viewWidth))
            rows += " " + std::to_string(sy);
    return rows;
}

void FillView(uint8_t colour)
{
    setfillstyle(SOLID_FILL, colour);
    bar(viewLeft, viewTop, viewLeft + viewWidth - 1, viewTop + viewLastRow);
}

struct RedrawTest : ViewTest {
    ImageRecord *record = nullptr;

    void TearDown() override
    {
        if (record)
            ReleaseImage(record);
        ViewTest::TearDown();
    }
};

struct RedrawCase {
    int width, height;
    float zoom;
    bool fullScreen;
    int dy;                                 // scrolled down so far first
};

std::string CaseName(const RedrawCase &c)
{
    char text[80];
    std::snprintf(text, sizeof text, "%dx%d zoom %g%s dy %d", c.width, c.height, double(c.zoom),
                  c.fullScreen ? " full screen" : "", c.dy);
    return text;
}

// 600 wide: blocks of 54 rows, so 55 rows leave one in the last block, which starts on
// the view's last row at zoom 1. Full screen at 640 x 480 the view's last row is the
// screen's last row for a picture as tall as the screen: 600 x 540 scrolled to 8 starts
// block 9 on it, and zoom 2 and 0.5 reach it with rows to spare.
TEST_F(RedrawTest, EveryRowOfTheViewIsThePictureAtEveryZoom)
{
    const RedrawCase cases[] = {
        {600, 55, 0.5f, false, 0}, {600, 55, 1, false, 0}, {600, 55, 2, false, 0},
        {600, 55, 3, false, 0},    {600, 55, 0.5f, true, 0}, {600, 55, 1, true, 0},
        {600, 55, 2, true, 0},     {600, 55, 3, true, 0},   {600, 109, 1, false, 0},
        {600, 540, 1, true, 8},    {600, 300, 2, true, 0},  {600, 1200, 0.5f, true, 0},
        {600, 540, 1, false, 5000}, {1, 1, 0.5f, false, 0}, {1, 1, 1, false, 0},
        {1, 1, 2, false, 0},       {1, 1, 3, false, 0},     {1, 1, 1, true, 0},
        {1, 1, 3, true, 0},        {5, 1, 0.5f, false, 0},  {5, 1, 1, false, 0},
        {5, 1, 2, false, 0},       {5, 1, 3, false, 0},     {5, 1, 0.5f, true, 0},
        {5, 1, 2, true, 0},
    };
    for (const RedrawCase &c : cases) {
        std::string what = CaseName(c);
        settings.fullScreen = c.fullScreen;
        cleardevice();
        ResetScroll();
        zoomFactor = c.zoom;
        record = StoreImage(c.width, c.height, Pixel);
        ASSERT_EQ(DrawView(record, 0, c.dy), 0) << what;
        FillView(STALE);
        ASSERT_EQ(DrawView(record, 0, 0), 0) << what;
        std::vector<uint8_t> shown = ShownView(), want = ExpectedView(c.width, c.height);
        EXPECT_TRUE(shown == want) << what << ": rows" << RowsThatDiffer(shown, want)
                                   << " of 0.." << viewLastRow;
        ReleaseImage(record);
        record = nullptr;
    }
}

// The frames of an animation come from rows in memory and go through the same drawing:
// a frame of one row, and one whose last block has one row, replace the whole view.
TEST_F(RedrawTest, FramesFromRowsFillEveryRowOfTheView)
{
    const RedrawCase cases[] = {
        {600, 55, 1, false, 0}, {600, 55, 2, false, 0}, {600, 55, 0.5f, false, 0},
        {1, 1, 1, false, 0},    {5, 1, 1, false, 0},    {5, 1, 3, false, 0},
        {5, 1, 1, true, 0},
    };
    std::vector<uint8_t> identity(256);
    for (int i = 0; i < 256; i++)
        identity[size_t(i)] = uint8_t(i);
    for (const RedrawCase &c : cases) {
        std::string what = CaseName(c);
        settings.fullScreen = c.fullScreen;
        cleardevice();
        ResetScroll();
        zoomFactor = c.zoom;
        record = StoreImage(c.width, c.height, [](int, int) { return 2; });
        ASSERT_EQ(DrawView(record, 0, 0), 0) << what;
        FillView(STALE);
        std::vector<uint8_t> frame;
        for (int y = 0; y < c.height; y++)
            for (int x = 0; x < c.width; x++)
                frame.push_back(uint8_t(Pixel(x, y)));
        DrawViewFromRows(record, frame.data(), identity.data());
        std::vector<uint8_t> shown = ShownView(), want = ExpectedView(c.width, c.height);
        EXPECT_TRUE(shown == want) << what << ": rows" << RowsThatDiffer(shown, want)
                                   << " of 0.." << viewLastRow;
        ReleaseImage(record);
        record = nullptr;
    }
}

} // namespace
