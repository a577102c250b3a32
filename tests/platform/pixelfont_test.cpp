// The pixel font of the smallest sizes: every printable character has a glyph of its own
// that no other character shares, in the rows the font reports, and the kernel draws it
// wherever the stroked capitals would be lower than its own.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/display/driver.h"
#include "platform/kernel/font.h"
#include "platform/kernel/graphics.h"
#include "platform/kernel/pixelfont.h"
#include "platform/platform.h"

namespace {

// The inked cells of a glyph, row by row, as PixelStrokes gives them.
std::vector<std::string> cells;

void Cell(int x1, int y1, int x2, int y2)
{
    ASSERT_EQ(y1, y2) << "runs are horizontal";
    ASSERT_LE(x1, x2);
    ASSERT_GE(y1, 0);
    ASSERT_LT(y1, PIXEL_FONT_HEIGHT + PIXEL_FONT_DROP);
    for (int x = x1; x <= x2; x++) {
        ASSERT_GE(x, 0);
        if (size_t(x) >= cells[y1].size())
            cells[y1].resize(size_t(x) + 1, '.');
        ASSERT_EQ(cells[y1][x], '.') << "a cell inked twice";
        cells[y1][x] = '#';
    }
}

std::vector<std::string> Glyph(char c)
{
    cells.assign(PIXEL_FONT_HEIGHT + PIXEL_FONT_DROP, "");
    const char text[2] = {c, 0};
    PixelStrokes(text, Cell);
    return cells;
}

int FirstRow(const std::vector<std::string> &g)
{
    for (size_t y = 0; y < g.size(); y++)
        if (g[y].find('#') != std::string::npos)
            return int(y);
    return -1;
}

int LastRow(const std::vector<std::string> &g)
{
    for (size_t y = g.size(); y-- > 0;)
        if (g[y].find('#') != std::string::npos)
            return int(y);
    return -1;
}

TEST(PixelFont, EveryPrintableCharacterHasAGlyphOfItsOwn)
{
    std::set<std::vector<std::string>> seen;
    for (int c = 33; c <= 126; c++) {
        SCOPED_TRACE(std::string(1, char(c)));
        std::vector<std::string> g = Glyph(char(c));
        ASSERT_GE(FirstRow(g), 0) << "no ink";
        EXPECT_TRUE(seen.insert(g).second) << "drawn like another character";
        // The glyph fills its width: ink in its first and its last column, and the one
        // blank column after it is the advance's.
        size_t width = 0;
        bool first = false;
        for (const std::string &row : g) {
            width = std::max(width, row.size());
            first = first || (!row.empty() && row[0] == '#');
        }
        EXPECT_TRUE(first);
        EXPECT_EQ(PixelTextWidth(std::string(1, char(c)).c_str()), int(width) + 1);
    }
    EXPECT_EQ(FirstRow(Glyph(' ')), -1);
    EXPECT_EQ(PixelTextWidth(" "), 3);
    // Characters the font lacks are drawn as a question mark.
    EXPECT_EQ(Glyph('\x7f'), Glyph('?'));
    EXPECT_EQ(Glyph('\x01'), Glyph('?'));
    EXPECT_EQ(Glyph(char(0xe9)), Glyph('?'));
}

// Capitals and digits on rows 0 .. 4; small letters without ascenders from row 1, those
// with descenders down to row 5, no other letter below row 4.
TEST(PixelFont, LettersStandOnTheirRows)
{
    for (char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789bdfhklt")) {
        SCOPED_TRACE(std::string(1, c));
        EXPECT_EQ(FirstRow(Glyph(c)), 0);
        EXPECT_EQ(LastRow(Glyph(c)), 4);
    }
    for (char c : std::string("acemnorsuvwxz")) {
        SCOPED_TRACE(std::string(1, c));
        EXPECT_EQ(FirstRow(Glyph(c)), 1);
        EXPECT_EQ(LastRow(Glyph(c)), 4);
    }
    for (char c : std::string("gjpqy")) {
        SCOPED_TRACE(std::string(1, c));
        EXPECT_LE(FirstRow(Glyph(c)), 1);
        EXPECT_EQ(LastRow(Glyph(c)), 5);
    }
    // i and j have their dot apart from the stem.
    EXPECT_EQ(Glyph('i')[1].find('#'), std::string::npos);
}

// Texts are the sum of their glyphs, each followed by one blank column.
TEST(PixelFont, WidthsAdd)
{
    for (const char *text : {"1024x768", "Blk&Whte", "Core avail 123456K", "a", ""}) {
        int sum = 0;
        for (const char *c = text; *c; c++)
            sum += PixelTextWidth(std::string(1, *c).c_str());
        EXPECT_EQ(PixelTextWidth(text), sum) << text;
    }
    EXPECT_EQ(PixelTextWidth("1024x768"), 32);
    EXPECT_EQ(PixelTextWidth("Blk&Whte"), 32);
}

class PixelFontKernel : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetPlatform();
        ResetGraphics();
        PlatformUseHeadless(nullptr);
        ASSERT_TRUE(GraphicsOpenMode(0));
    }
    void TearDown() override
    {
        closegraph();
        ResetGraphics();
        DriverResetConfig();
        ResetPlatform();
    }
};

// The small font's sizes 1 and 2 would be three rows high: the kernel reports and draws
// the pixel font there, and no size of the interface font is lower than five rows.
TEST_F(PixelFontKernel, TheSmallestSizesDrawThePixelFont)
{
    for (int font : {DEFAULT_FONT, SMALL_FONT})
        for (int size = 1; size <= 10; size++) {
            settextstyle(font, HORIZ_DIR, size);
            SCOPED_TRACE("font " + std::to_string(font) + " size " + std::to_string(size));
            EXPECT_EQ(FontIsPixel(font, size), size <= 2);
            EXPECT_GE(textheight("H"), PIXEL_FONT_HEIGHT);
            if (size <= 2) {
                EXPECT_EQ(textheight("H"), PIXEL_FONT_HEIGHT);
                EXPECT_EQ(textwidth("Restore"), PixelTextWidth("Restore"));
                EXPECT_EQ(textriseabove(), 0);
                EXPECT_EQ(textdropbelow(), PIXEL_FONT_DROP);
            }
        }
    for (int size = 1; size <= 10; size++)
        EXPECT_FALSE(FontIsPixel(GOTHIC_FONT, size)) << size;
    // Drawn where the kernel is asked: the cells of "Hg" at (10, 20) in colour 3, clipped
    // by the viewport as any text.
    settextstyle(SMALL_FONT, HORIZ_DIR, 2);
    setcolor(3);
    outtextxy(10, 20, "Hg");
    std::vector<std::string> h = Glyph('H'), g = Glyph('g');
    const uint8_t *p = GraphicsPixels();
    int wrong = 0;
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 8; x++) {
            bool inked = (x < 3 && size_t(x) < h[y].size() && h[y][x] == '#') ||
                         (x >= 4 && size_t(x - 4) < g[y].size() && g[y][x - 4] == '#');
            wrong += (p[size_t(20 + y) * 320 + 10 + x] == 3) != inked;
        }
    EXPECT_EQ(wrong, 0);
    cleardevice();
    setviewport(0, 0, 11, 199, 1);
    outtextxy(10, 20, "H");
    setviewport(0, 0, 319, 199, 0);
    EXPECT_EQ(p[size_t(22) * 320 + 11], 3);     // the bar of the H
    EXPECT_EQ(p[size_t(22) * 320 + 12], 0) << "clipped at the viewport";
}

}  // namespace
