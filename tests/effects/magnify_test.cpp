
/*
 * Checks both limits of a stepwise factor through the percentages it reports, and that scaling a
 * byte block picks source pixels by integer division without writing past its target.
 */
#include "effects/harness.h"

// The magnification factor with its shown values, and the nearest-neighbour scaling.

TEST_F(EffectsTest, MagMinusShowsFourThenMinusFiveAndStops)
{
    for (int i = 0; i < 3; i++)
        MagMinus();
    EXPECT_EQ(Messages(), (std::vector<std::string>{"4 %", "-5 %", "-5 %"}));
}

TEST_F(EffectsTest, MagPlusClimbsToOneHundredAndFive)
{
    for (int i = 0; i < 10; i++)
        MagPlus();
    EXPECT_EQ(Messages(), (std::vector<std::string>{"25 %", "35 %", "45 %", "55 %", "65 %",
                                                     "75 %", "85 %", "95 %", "105 %",
                                                     "105 %"}));
    // The tenth step above was refused at the limit and must leave nothing stored, so one step
    // down goes straight to 95.
    MagMinus();
    EXPECT_EQ(Messages().back(), "95 %");
}

TEST(ScaleBlockTest, NearestNeighbourRowsAndColumns)
{
    struct Case { int sw, sh, w, h; std::vector<uint8_t> source, expected; };
    const Case cases[] = {
        {2, 2, 4, 3, {1, 2, 3, 4}, {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4}},
        {4, 2, 2, 1, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 3}},
        {3, 1, 5, 1, {1, 2, 3}, {1, 1, 2, 2, 3}},      // 3 * j / 5
        {3, 3, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {}},
    };
    for (const Case &c : cases) {
        // One extra byte of 99 reveals a write past the end, and keeps back() valid for the 0 x 0
        // case, whose result is empty.
        std::vector<uint8_t> out(size_t(c.w * c.h) + 1, 99);
        ScaleBlock(c.source.data(), c.sw, c.sh, out.data(), c.w, c.h);
        EXPECT_EQ(out.back(), 99) << "wrote past " << c.w << "x" << c.h;
        out.pop_back();
        EXPECT_EQ(out, c.expected) << c.sw << "x" << c.sh << " to " << c.w << "x" << c.h;
    }
}
