// The adjustment arithmetic and the palette it loads, driven directly.
#include <cstring>

#include "support/module_test.h"

using CommandsTest = ModuleTest;

// Sets percentages and compares the resulting colours with values worked out by hand, first for
// single colours through AdjustedColour, then for a decoded two-colour GIF whose palette
// LoadAdjustedPalette puts in the graphics palette. The percentages and greyMode are globals that
// outlive a test, so both tests end with ResetAdjustment and the second also clears greyMode
// itself.
TEST(AdjustedColour, FollowsThePercentagesAndKeepsColoursThatReach255Plain)
{
    // Each channel gets its own percentage of itself added, cut toward zero: 255 at -5 gives
    // -12.75, taken as -12, so 243, while 7 loses nothing. One channel past 255 refuses the whole
    // colour, and such rows leave out empty.
    struct Case {
        int red, green, blue;               // percentages
        uint8_t in[3];
        bool adjusted;
        uint8_t out[3];
    } cases[] = {
        {15, 10, 10, {200, 100, 40}, true, {230, 110, 44}},
        {5, 10, 10, {240, 0, 0}, true, {252, 0, 0}},
        {10, 10, 10, {240, 0, 0}, false, {}},                    // 264 passes 255
        {5, 10, 10, {200, 100, 40}, true, {210, 110, 44}},
        {5, 10, 10, {250, 250, 250}, false, {}},
        {40, 0, 0, {200, 0, 0}, false, {}},
        {40, 0, 0, {100, 0, 0}, true, {140, 0, 0}},
        {-5, -5, -5, {7, 9, 255}, true, {7, 9, 243}},            // truncation toward zero
        {-140, -140, -140, {100, 50, 1}, true, {0, 0, 0}},       // below black is black
        // The lowest percentages: 255 * -140 needs more than 16 bits.
        {-140, -140, -140, {255, 255, 255}, true, {0, 0, 0}},
        {-140, -140, -140, {200, 0, 0}, true, {0, 0, 0}},
        {-140, -70, -5, {255, 255, 255}, true, {0, 77, 243}},
        {-140, -70, 0, {100, 200, 255}, false, {}},              // blue stays at 255
    };
    for (const Case &c : cases) {
        redPercent = c.red;
        greenPercent = c.green;
        bluePercent = c.blue;
        uint8_t out[3] = {1, 2, 3};
        bool adjusted = AdjustedColour(c.in, out);
        EXPECT_EQ(adjusted, c.adjusted) << int(c.in[0]) << " at " << c.red;
        // A refused colour has no expected channels, and a wrong verdict is already reported
        // above.
        if (!adjusted || !c.adjusted)
            continue;
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(out[k], c.out[k]) << int(c.in[0]) << " channel " << k;
    }
    ResetAdjustment();
}

TEST_F(CommandsTest, AdjustedPaletteLeavesTheInterfaceColoursAndTheMapAlone)
{
    TestGif gif;
    gif.bitsPerPixel = 1;
    gif.colours = {100, 60, 20, 255, 255, 255};
    ASSERT_TRUE(WriteTestGif(dir + "/p.gif", gif));
    MakeCurrent(Add(dir + "/p.gif", true));
    ImageRecord *record = CurrentRecord();
    ASSERT_NE(record, nullptr);
    ColourMap before = *record->colourMap;
    int base = record->paletteBase;
    // The steps add up: kind 0 moves all three channels by -70, then kind 1 moves red alone to
    // -140.
    EXPECT_EQ(LoadAdjustedPalette(record, 0, -70), 0);
    EXPECT_EQ(LoadAdjustedPalette(record, 1, -70), 0);
    const uint8_t *dac = GraphicsPalette();
    for (int i = 0; i < 6; i++)
        for (int c = 0; c < 3; c++)
            EXPECT_EQ(dac[i * 3 + c], interfaceColours[i][c]) << i;
    // Red at -140 percent: below zero, shown as 0. Green and blue at -70.
    const uint8_t *dark = dac + base * 3;
    EXPECT_EQ(dark[0], 0);
    EXPECT_EQ(dark[1], To6Bit(60 - 42));
    EXPECT_EQ(dark[2], To6Bit(20 - 14));
    const uint8_t *white = dac + (base + 1) * 3;        // 255 - 357 and 255 - 178
    // 70% of 255 is 178.5, cut to 178, which leaves 77 for green and blue.
    EXPECT_EQ(white[0], 0);
    EXPECT_EQ(white[1], To6Bit(77));
    EXPECT_EQ(white[2], To6Bit(77));
    EXPECT_EQ(std::memcmp(&before, record->colourMap, sizeof before), 0);
    EXPECT_EQ(redPercent, -140);
    EXPECT_EQ(greenPercent, -70);
    greyMode = true;
    // In grey mode the same call answers 1 instead of 0.
    EXPECT_EQ(LoadAdjustedPalette(record, 2, 5), 1);
    greyMode = false;
    ResetAdjustment();
    EXPECT_EQ(redPercent + greenPercent + bluePercent + lightAdded + redAdded, 0);
}
