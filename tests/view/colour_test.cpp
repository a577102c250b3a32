
/*
 * Checks how an image's colour table is packed into the 256 display registers, converted to six
 * bits per channel and turned into greys. Table fills the fixture's record and map, the code under
 * test runs on the record, and the tests compare registers, translation table and pen, brightest
 * and darkest indexes. Those results live in globals, so settings and percentages must be set
 * before the call that reads them. Image colours are expected at the top of the palette and
 * interface colours at the bottom.
 */
#include <vector>

#include "view/harness.h"

namespace {

struct ColourTest : ScreenTest {
    ImageRecord record{};
    ColourMap map{};

    // colours(i) gives entry i of a table of n entries.
    void Table(int n, std::function<std::vector<uint8_t>(int)> colours)
    {
        // Clearing both first leaves entries from n upward zero, so no colours of an earlier table
        // remain.
        record = ImageRecord{};
        map = ColourMap{};
        for (int i = 0; i < n; i++) {
            std::vector<uint8_t> c = colours(i);
            // Three bytes are read unchecked, so the generator must return at least three.
            std::memcpy(map.rgb[i], c.data(), 3);
        }
        // The record points at the fixture's own map, so tests can inspect changes to the table
        // through map.
        record.colourMap = &map;
        record.colours = uint16_t(n);
        record.width = record.height = 8;
    }

    std::vector<uint8_t> Register(int i)
    {
        const uint8_t *p = GraphicsPalette() + 3 * i;
        return {p[0], p[1], p[2]};
    }

    void ExpectInterfaceColours()
    {
        // The interface colours are compared without To6Bit, so they are already in register
        // units.
        for (int i = 0; i < 6; i++)
            EXPECT_EQ(Register(i), std::vector<uint8_t>(interfaceColours[i], interfaceColours[i] + 3))
                << "register " << i;
    }
};

std::vector<uint8_t> Six(const std::vector<uint8_t> &rgb)
{
    return {To6Bit(rgb[0]), To6Bit(rgb[1]), To6Bit(rgb[2])};
}

// Red equals k, so entries 0 to 255 all differ. Entries 2 and 3 differ by just one step in red and
// green, so near matches must not be merged as duplicates.
std::vector<uint8_t> Distinct(int k)
{
    return {uint8_t(k), uint8_t(255 - k), uint8_t(k / 2 + 40)};
}

TEST(ColourConversion, SixBitTruncates)
{
    EXPECT_EQ(To6Bit(255), 63);
    EXPECT_EQ(To6Bit(254), 62);
    // 128 * 63 / 255 is 31.6, cut to 31; a plain shift by two would give 32.
    EXPECT_EQ(To6Bit(128), 31);
    EXPECT_EQ(To6Bit(5), 1);
    EXPECT_EQ(To6Bit(4), 0);
}

TEST_F(ColourTest, AllDifferentTableMovesNothing)
{
    Table(256, Distinct);
    EXPECT_EQ(PrepareColourTable(&record), 256);
    EXPECT_EQ(record.paletteBase, 0);
    EXPECT_EQ(record.compressed, 0);
    EXPECT_EQ(record.colours, 256);
    for (int i = 0; i < 256; i++) {
        EXPECT_EQ(colourTranslation[i], i);
        EXPECT_EQ(Register(i), Six(Distinct(i))) << "register " << i;
    }
    EXPECT_EQ(penColour, 255);
}

TEST_F(ColourTest, DuplicatesGoAndTheRestMovesToTheTop)
{
    // Entries 200 to 255 repeat 0 to 55, leaving 200 colours and a base of 256 - 200 = 56. Entries
    // 0 and 200 therefore both translate to 56.
    Table(256, [](int i) { return Distinct(i % 200); });
    EXPECT_EQ(PrepareColourTable(&record), 200);
    EXPECT_EQ(record.paletteBase, 56);
    EXPECT_EQ(record.colours, 200);
    EXPECT_EQ(record.compressed, 1);
    for (int k = 0; k < 200; k++)
        EXPECT_EQ(Register(56 + k), Six(Distinct(k))) << "register " << 56 + k;
    for (int j = 0; j < 256; j++)
        EXPECT_EQ(colourTranslation[j], 56 + j % 200);
    for (int i = 0; i < 56; i++)
        EXPECT_EQ(std::vector<uint8_t>(map.rgb[i], map.rgb[i] + 3), std::vector<uint8_t>(3, 0));
    ExpectInterfaceColours();
    // Indexes 1 and 0 lie below base 56, so here both extremes are interface colours, not image
    // colours.
    EXPECT_EQ(brightestColour, 1);
    EXPECT_EQ(darkestColour, 0);
    EXPECT_EQ(record.brightest, 1);
    EXPECT_EQ(record.darkest, 0);
    // The pen matches the original 256 entries less one, not the 200 that remain.
    EXPECT_EQ(penColour, 255);
}

TEST_F(ColourTest, SixteenColoursTakeTheTopSixteen)
{
    Table(16, Distinct);
    EXPECT_EQ(PrepareColourTable(&record), 16);
    EXPECT_EQ(record.paletteBase, 240);
    EXPECT_EQ(record.compressed, 1);
    for (int p = 0; p < 16; p++) {
        EXPECT_EQ(colourTranslation[p], 240 + p);
        EXPECT_EQ(Register(240 + p), Six(Distinct(p)));
    }
    for (int i = 0; i < 240; i++)
        EXPECT_EQ(map.rgb[i][0] | map.rgb[i][1] | map.rgb[i][2], 0);
    EXPECT_EQ(penColour, 15);
    ExpectInterfaceColours();
}

TEST_F(ColourTest, BlackAndWhiteGoToTheLastTwoRegisters)
{
    Table(2, [](int i) { return std::vector<uint8_t>(3, i ? 255 : 0); });
    EXPECT_EQ(PrepareColourTable(&record), 2);
    EXPECT_EQ(record.paletteBase, 254);
    EXPECT_EQ(Register(254), std::vector<uint8_t>(3, 0));
    EXPECT_EQ(Register(255), std::vector<uint8_t>(3, 63));
    // Here the extremes fall on the image's own registers, unlike in the 200-colour test.
    EXPECT_EQ(brightestColour, 255);
    EXPECT_EQ(darkestColour, 254);
    EXPECT_EQ(record.brightest, 255);
    EXPECT_EQ(record.darkest, 254);
    EXPECT_EQ(lightBackground, 0);
}

TEST_F(ColourTest, WithoutCompressionTheImageTakesTheLowRegisters)
{
    settings.compressColourTable = false;
    Table(16, Distinct);
    EXPECT_EQ(PrepareColourTable(&record), 16);
    EXPECT_EQ(record.paletteBase, 0);
    EXPECT_EQ(record.compressed, 0);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(Register(i), Six(Distinct(i)));
    EXPECT_EQ(penColour, 15);
}

TEST_F(ColourTest, LightDarkestColourSetsTheLightBackground)
{
    // Red steps every second entry and blue alternates, so all 256 differ and no register is left
    // for the interface. The darkest is entry 0, (60, 60, 60).
    Table(256, [](int i) { return std::vector<uint8_t>{uint8_t(60 + i / 2), 60, uint8_t(60 + i % 2)}; });
    PrepareColourTable(&record);
    EXPECT_EQ(darkestColour, 0);
    EXPECT_EQ(lightBackground, 1);
}

TEST_F(ColourTest, BackgroundLoadLeavesTheScreenAlone)
{
    std::vector<uint8_t> before(GraphicsPalette(), GraphicsPalette() + 768);
    // These markers differ from the 255 and 254 the image itself yields, so an overwrite would
    // show.
    brightestColour = 7;
    darkestColour = 9;
    penColour = 11;                         // the cross on the screen is drawn in it
    imageTable.backgroundIndex = 3;
    Table(2, [](int i) { return std::vector<uint8_t>(3, i ? 255 : 0); });
    PrepareColourTable(&record);
    EXPECT_EQ(std::vector<uint8_t>(GraphicsPalette(), GraphicsPalette() + 768), before);
    EXPECT_EQ(brightestColour, 7);
    EXPECT_EQ(darkestColour, 9);
    EXPECT_EQ(penColour, 11);
    // The record still receives its own extremes, though the globals keep theirs.
    EXPECT_EQ(record.brightest, 255);
    EXPECT_EQ(record.darkest, 254);
}

TEST_F(ColourTest, ReloadOfSixAtTheTopStaysInsideTheTable)
{
    Table(2, [](int i) { return std::vector<uint8_t>(3, i ? 255 : 0); });
    PrepareColourTable(&record);
    // Spoiling register 0 makes the later check prove that the reload restores the interface
    // colours.
    setrgbpalette(0, 1, 2, 3);
    // The image starts at 254, so only 256 - 254 = 2 of the six requested colours fit.
    EXPECT_EQ(LoadImagePalette(&record, 6), 2);
    ExpectInterfaceColours();
    EXPECT_EQ(Register(255), std::vector<uint8_t>(3, 63));
}

TEST_F(ColourTest, GreyPaletteLiftsTheLightestToFull)
{
    Table(4, [](int i) {
        std::vector<std::vector<uint8_t>> c = {{255, 255, 255}, {100, 0, 0}, {0, 50, 0}, {10, 10, 10}};
        return c[i];
    });
    settings.compressColourTable = false;
    PrepareColourTable(&record);
    LoadGreyPalette(&record);
    EXPECT_EQ(Register(0), std::vector<uint8_t>(3, 63));
    // 100 * 50 div 100 = 50 of the largest 381 (127 + 127 + 127).
    EXPECT_EQ(Register(1), std::vector<uint8_t>(3, 50 * 63 / 381));
    EXPECT_EQ(brightestColour, 0);
    // With the same weights entry 2 gives 25 and entry 3 gives 5 + 5 + 5 = 15, so entry 3 is
    // darkest.
    EXPECT_EQ(darkestColour, 3);
}

TEST_F(ColourTest, GreyPaletteFollowsTheMeanAdjustment)
{
    settings.compressColourTable = false;
    Table(2, [](int i) { return std::vector<uint8_t>(3, i ? 255 : 128); });
    PrepareColourTable(&record);
    redPercent = greenPercent = bluePercent = -50;
    LoadGreyPalette(&record);
    // 128 weighs 64 per channel, 192 in all, so g is 31; minus 50 percent (15) that leaves 16.
    // White goes from 63 to 63 - 31 = 32.
    int g = 192 * 63 / 381;
    EXPECT_EQ(Register(0)[0], g - 50 * g / 100);
    EXPECT_EQ(Register(1)[0], 32);
    redPercent = greenPercent = bluePercent = -300;     // never below black
    LoadGreyPalette(&record);
    EXPECT_EQ(Register(1)[0], 0);
}

TEST_F(ColourTest, AllBlackTableGivesBlackGreys)
{
    // The largest weighted sum is 0 here, so scaling by the largest must not divide by it.
    Table(16, [](int) { return std::vector<uint8_t>(3, 0); });
    settings.compressColourTable = false;
    PrepareColourTable(&record);
    LoadGreyPalette(&record);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(Register(i), std::vector<uint8_t>(3, 0));
}

TEST_F(ColourTest, DacBlockRefusesBadCounts)
{
    // Room for 257 colours keeps the oversized request within the buffer even if it were read.
    uint8_t rgb[257 * 3];
    std::memset(rgb, 63, sizeof rgb);
    std::vector<uint8_t> before(GraphicsPalette(), GraphicsPalette() + 768);
    SetDacBlock(rgb, 257);
    SetDacBlock(rgb, -1);
    // A bad count must change nothing at all, rather than being cut to the valid range.
    EXPECT_EQ(std::vector<uint8_t>(GraphicsPalette(), GraphicsPalette() + 768), before);
    SetDacBlock(rgb, 3);
    EXPECT_EQ(Register(2), std::vector<uint8_t>(3, 63));
    // A count of 3 covers registers 0 to 2, so register 3 must stay untouched.
    EXPECT_NE(Register(3), std::vector<uint8_t>(3, 63));
}

} // namespace
