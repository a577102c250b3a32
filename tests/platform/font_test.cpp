// The stroked fonts: every menu label fits its button at every resolution, the reported
// extents hold what is drawn, and the glyph data is read as the font files have it.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/display/driver.h"
#include "platform/kernel/font.h"
#include "platform/kernel/graphics.h"
#include "platform/platform.h"

namespace {

const char *const menuLabels[46] = {
    "AboutMe", "SHELL", "640x400", "640x480", "800x600", "1024x768", "Light+", "Light-",
    "Red+", "Red-", "Green+", "Green-", "Blue+", "Blue-", "Random", "Puzzle", "Glass",
    "Tiles", "Convex", "Concave", "Previous", "Next", "Mag +", "Mag -", "HorzFlip",
    "VertFlip", "Rotate90", "Blk&Whte", "Pick'em", "Kill'em", "Delay", "Show'em", "Scroll",
    "Select", "Resize", "Save", "<<--", "-->>", "___^", "---v", "Memory", "FullScr", "Open",
    "Close", "Restore", "Exit"};

class Font : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetPlatform();
        ResetGraphics();
        PlatformUseHeadless(nullptr);
        ASSERT_TRUE(GraphicsOpenMode(4));
    }
    void TearDown() override
    {
        closegraph();
        ResetGraphics();
        DriverResetConfig();
        ResetPlatform();
    }
};

struct Ink {
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN, count = 0;
};

// The box around the non-zero pixels of rows first .. last.
Ink InkOnScreen(int first = 0, int last = INT_MAX)
{
    Ink ink;
    int w = getmaxx() + 1, h = std::min(getmaxy(), last) + 1;
    const uint8_t *p = GraphicsPixels();
    for (int y = first; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (p[size_t(y) * w + x]) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
                ++ink.count;
            }
    return ink;
}

// The buttons of the menu panel: c + 1 pixels wide and r + 4 high (r + 2 at 200 rows).
struct Button {
    int width, height;
};

Button ButtonOf(int screenWidth, int screenHeight)
{
    int panelWidth = screenWidth * 18 / 100;
    int provisional = screenHeight > 200 ? screenHeight * 90 / 100 : screenHeight * 96 / 100;
    int r = provisional / 24 - (screenHeight > 200 ? 8 : 4);
    int c = panelWidth / 2 - 6;
    return {c + 1, screenHeight > 200 ? r + 4 : r + 2};
}

TEST_F(Font, EveryMenuLabelFitsItsButtonAtEveryResolution)
{
    struct Case {
        int width, height, size;
    };
    // The panel of 320 x 200 is made from the pixel font's sizes instead (the menu's
    // own test); here the wide screens, whose buttons come from the screen size alone.
    const Case cases[] = {{640, 400, 4}, {640, 480, 4}, {800, 600, 5}, {1024, 768, 6}};
    for (const Case &c : cases) {
        Button button = ButtonOf(c.width, c.height);
        settextstyle(SMALL_FONT, HORIZ_DIR, c.size);
        for (const char *label : menuLabels) {
            SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " size " +
                         std::to_string(c.size) + " \"" + label + "\"");
            EXPECT_LE(textwidth(label), button.width - 2);
            EXPECT_LE(textheight(label), button.height - 2);
            EXPECT_GT(textwidth(label), 0);
        }
    }
    // Placed as the panel places it (half the height less two thirds of the text height,
    // or half less half less one at 200 rows; centred across), every stroke of every
    // label lands inside its button.
    const int modes[] = {1, 2, 3, 4};
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case &c = cases[i];
        ASSERT_TRUE(GraphicsOpenMode(modes[i]));
        Button button = ButtonOf(c.width, c.height);
        int right = button.width - 1, bottom = button.height - 1;
        settextstyle(SMALL_FONT, HORIZ_DIR, c.size);
        for (const char *label : menuLabels) {
            SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " size " +
                         std::to_string(c.size) + " \"" + label + "\"");
            int th = textheight(label), tw = textwidth(label);
            int dy = c.height > 200 ? bottom / 2 - 2 * th / 3 : bottom / 2 - th / 2 - 1;
            int dx = (right + (c.width <= 320 ? 3 : 2) - tw) / 2;
            cleardevice();
            setcolor(1);
            const int x0 = 20, y0 = 20;
            outtextxy(x0 + dx, y0 + dy, label);
            Ink ink = InkOnScreen(0, 100);
            EXPECT_GE(ink.left, x0);
            EXPECT_LE(ink.right, x0 + right);
            EXPECT_GE(ink.top, y0);
            EXPECT_LE(ink.bottom, y0 + bottom);
        }
    }
    // The worked example: at 640x400 a button is 52 x 11 pixels.
    EXPECT_EQ(ButtonOf(640, 400).width, 52);
    EXPECT_EQ(ButtonOf(640, 400).height, 11);
}

// What is drawn lies in the columns x .. x + textwidth - 1; the capitals fill the rows
// y .. y + textheight - 1 exactly, and other strokes reach FontRiseAbove rows above and
// FontDropBelow rows below them.
TEST_F(Font, DrawnStrokesStayInsideTheReportedExtent)
{
    const int fonts[] = {SMALL_FONT, GOTHIC_FONT};
    const char *const extra[] = {"HELLO 1024", "Welcome to my lumo world!", "A)ll  C)lear  L)oad",
                                 "{[(|)]}", "gjpqy_^'\"`~", "Lumorama"};
    for (int font : fonts)
        for (int size = 1; size <= 10; ++size) {
            settextstyle(font, HORIZ_DIR, size);
            std::vector<const char *> texts(menuLabels, menuLabels + 46);
            texts.insert(texts.end(), extra, extra + 6);
            for (const char *text : texts) {
                SCOPED_TRACE("font " + std::to_string(font) + " size " + std::to_string(size) +
                             " \"" + text + "\"");
                cleardevice();
                setcolor(1);
                const int x = 40, y = 60;
                outtextxy(x, y, text);
                Ink ink = InkOnScreen(0, 200);
                ASSERT_GT(ink.count, 0);
                EXPECT_GE(ink.left, x);
                EXPECT_LE(ink.right, x + textwidth(text) - 1);
                EXPECT_GE(ink.top, y - FontRiseAbove(font, size));
                EXPECT_LE(ink.bottom, y + textheight(text) - 1 + FontDropBelow(font, size));
            }
            for (const char *capitals : {"HELLO", "1024", "EXIT"}) {
                cleardevice();
                outtextxy(40, 60, capitals);
                Ink ink = InkOnScreen(0, 200);
                SCOPED_TRACE(std::string(capitals) + " size " + std::to_string(size));
                EXPECT_EQ(ink.top, 60);
                EXPECT_EQ(ink.bottom, 60 + textheight(capitals) - 1);
            }
        }
    // The reach beyond the capitals is a fraction of their height.
    for (int size = 1; size <= 10; ++size) {
        settextstyle(SMALL_FONT, HORIZ_DIR, size);
        EXPECT_LE(FontRiseAbove(SMALL_FONT, size), textheight("H") / 4 + 1);
        EXPECT_LE(FontDropBelow(SMALL_FONT, size), textheight("H") / 2 + 1);
    }
}

TEST_F(Font, SizesGrowAndWidthsAdd)
{
    for (int font : {SMALL_FONT, GOTHIC_FONT}) {
        int lastWidth = 0, lastHeight = 0;
        for (int size = 1; size <= 10; ++size) {
            settextstyle(font, HORIZ_DIR, size);
            // The pixel font of the smallest sizes has letters of its own widths.
            if (size == 1 || FontIsPixel(font, size) == FontIsPixel(font, size - 1)) {
                EXPECT_GE(textwidth("Restore"), lastWidth);
            }
            EXPECT_GE(textheight("Restore"), lastHeight);
            lastWidth = textwidth("Restore");
            lastHeight = textheight("Restore");
            EXPECT_EQ(textwidth(""), 0);
            // Parts round up at most a pixel each.
            int parts = textwidth("Res") + textwidth("tore");
            EXPECT_GE(parts, textwidth("Restore"));
            EXPECT_LE(parts, textwidth("Restore") + 1);
        }
        EXPECT_GE(lastHeight, 20);              // the large sizes are large
    }
    settextstyle(SMALL_FONT, HORIZ_DIR, 6);
    int six = textwidth("Save");
    settextstyle(SMALL_FONT, HORIZ_DIR, 40);   // sizes beyond the table are its largest
    EXPECT_GT(textwidth("Save"), six);
    int ten = textwidth("Save");
    settextstyle(SMALL_FONT, HORIZ_DIR, 10);
    EXPECT_EQ(textwidth("Save"), ten);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 10);  // the default font draws as the small one
    EXPECT_EQ(textwidth("Save"), ten);
    settextstyle(7, HORIZ_DIR, 4);              // no such font: the style stays
    EXPECT_EQ(graphresult(), grError);
    EXPECT_EQ(textwidth("Save"), ten);
}

TEST_F(Font, EveryPrintableCharacterHasAGlyph)
{
    for (int font : {SMALL_FONT, GOTHIC_FONT}) {
        settextstyle(font, HORIZ_DIR, 9);
        for (char c = 33; c < 127; ++c) {
            char text[2] = {c, 0};
            cleardevice();
            outtextxy(100, 100, text);
            EXPECT_GT(InkOnScreen().count, 0) << "font " << font << " '" << c << "'";
            EXPECT_GT(textwidth(text), 0);
        }
        EXPECT_GT(textwidth(" "), 0);
        // Characters beyond the font are shown as a question mark.
        EXPECT_EQ(textwidth("\x01"), textwidth("?"));
        EXPECT_EQ(textwidth("\xE9"), textwidth("?"));
    }
}

TEST_F(Font, ReadsWrappedRecordsAndSurvivesBrokenData)
{
    // A space, then '!' as a line from the top of the capitals to the baseline with its
    // record wrapped, then '"' with two strokes and a dot.
    const unsigned char jhf[] = "12345  1JZ\n"
                                "12345  3NV\nRFR[\n"
                                "12345  8JZNFNM R\nVFVM RRR\n";
    FontLoad(SMALL_FONT, jhf);
    setcolor(1);
    settextstyle(SMALL_FONT, HORIZ_DIR, 9);     // one pixel a unit across
    EXPECT_EQ(textwidth(" "), 17);
    EXPECT_EQ(textwidth("!"), 9);
    EXPECT_EQ(textwidth("\""), 17);
    cleardevice();
    outtextxy(100, 50, "!");
    Ink ink = InkOnScreen();
    EXPECT_EQ(ink.left, 104);
    EXPECT_EQ(ink.right, 104);
    EXPECT_EQ(ink.top, 50);
    EXPECT_EQ(ink.bottom, 50 + textheight("!") - 1);
    EXPECT_EQ(ink.count, textheight("!"));
    cleardevice();
    outtextxy(100, 50, "\"");
    ink = InkOnScreen();
    EXPECT_EQ(ink.left, 100 + 4);
    EXPECT_EQ(ink.right, 100 + 12);
    EXPECT_EQ(getpixel(108, 50 + (12 * 1100 + 500) / 1000), 1u);   // the dot at (R, R)

    // Data cut short: the glyphs read so far stay, the others draw nothing.
    const unsigned char cut[] = "12345  1JZ\n12345  9MWRFRT RRYQ";
    FontLoad(SMALL_FONT, cut);
    EXPECT_EQ(textwidth(" "), 17);
    EXPECT_EQ(textwidth("!A"), 0);
    cleardevice();
    outtextxy(10, 10, "!A");
    EXPECT_EQ(InkOnScreen().count, 0);
    const unsigned char garbage[] = "not a font at all";
    FontLoad(GOTHIC_FONT, garbage);
    settextstyle(GOTHIC_FONT, HORIZ_DIR, 3);
    EXPECT_EQ(textwidth("Lumorama"), 0);

    ResetFonts();                               // back to the real glyphs
    EXPECT_GT(textwidth("Lumorama"), 0);
}

} // namespace
