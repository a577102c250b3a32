
#include "effects/harness.h"

// The glass: its size and place by the factor, the cut at the view's edges, restoring.

class GlassTest : public EffectsTest {
protected:
    // The screen shows at (gx, gy) the src + 1 square there scaled to out x out.
    void ExpectGlass(const std::vector<uint8_t> &before, int gx, int gy, int src, int out)
    {
        int errors = 0;
        for (int i = 0; i < out && errors < 5; i++)
            for (int j = 0; j < out && errors < 5; j++) {
                int sx = gx + (src + 1) * j / out, sy = gy + (src + 1) * i / out;
                uint8_t wanted = before[size_t(sy) * screenWidth + sx];
                if (At(gx + j, gy + i) != wanted) {
                    ADD_FAILURE() << "glass pixel " << j << "," << i;
                    errors++;
                }
            }
        for (int k = -1; k <= out; k++) {
            EXPECT_EQ(At(gx + out, gy + k), before[size_t(gy + k) * screenWidth + gx + out]);
            EXPECT_EQ(At(gx + k, gy + out), before[size_t(gy + out) * screenWidth + gx + k]);
        }
    }
};

// At the start factor f is about 1.38: src = size / f, out = src * f, and the glass
// stands trunc(src * 1.2) - (out - src) / 2 pixels up and left of the pointer.
TEST_F(GlassTest, SizeAndPlaceFollowTheFactor)
{
    struct Case { int size, src, out, offset; };
    const Case cases[] = {
        {200, 108, 149, 109},               // works as 150
        {150, 108, 149, 109},
        {100, 72, 99, 73},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> before = Screen();
        ASSERT_EQ(GlassStep(300, 250, c.size), 0);
        ASSERT_TRUE(glassShown);
        EXPECT_EQ(glassX, 300 - c.offset) << c.size;
        EXPECT_EQ(glassY, 250 - c.offset) << c.size;
        ExpectGlass(before, 300 - c.offset, 250 - c.offset, c.src, c.out);
        RestoreGlass();
        EXPECT_FALSE(glassShown);
        EXPECT_EQ(Difference(before, Screen()).count, 0) << c.size;
    }
}

TEST_F(GlassTest, NextStepPutsBackWhatTheLastCovered)
{
    std::vector<uint8_t> before = Screen();
    GlassStep(200, 200, 100);
    GlassStep(400, 300, 100);
    ExpectGlass(before, 327, 227, 72, 99);
    Change change = Difference(before, Screen());
    EXPECT_GE(change.left, 327);
    EXPECT_GE(change.top, 227);
}

// The view is 600 wide from column 3 and 400 rows from row 20: right 603, bottom 420.
TEST_F(GlassTest, GlassNarrowsAtTheRightAndBottomEdges)
{
    struct Case { int x, y, gx, gy, out; };
    const Case cases[] = {
        {598, 250, 525, 177, 78},           // ends at column 602, the view's last
        {300, 415, 227, 342, 78},           // ends at row 419
        {600, 418, 527, 345, 75},           // the nearer edge decides
        {40, 30, 3, 20, 99},                // at the left and top it only moves
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> before = Screen();
        GlassStep(c.x, c.y, 100);
        EXPECT_EQ(glassX, c.gx) << c.x << "," << c.y;
        EXPECT_EQ(glassY, c.gy) << c.x << "," << c.y;
        ExpectGlass(before, c.gx, c.gy, 72, c.out);
        RestoreGlass();
    }
}

TEST_F(GlassTest, GlassOfNoSizeDrawsNothing)
{
    std::vector<uint8_t> before = Screen();
    for (int size : {0, 1}) {
        EXPECT_EQ(GlassStep(300, 250, size), 0);
        EXPECT_FALSE(glassShown);
    }
    EXPECT_EQ(Difference(before, Screen()).count, 0);
}
