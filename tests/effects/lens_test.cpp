// Convex and concave lenses, ring by ring, and the disc they paste.

#include <unistd.h>

#include <cmath>
#include <string>

#include "effects/harness.h"
#include "effects/lens.h"

// Rows of the inscribed disc as the paste takes them; row 0 is empty.
TEST(PasteDiscTest, DiscRowsOfSmallBlocks)
{
    struct Case { int k; std::vector<std::string> rows; };
    const Case cases[] = {
        {4, {"....", "###.", "####", "###."}},
        {5, {".....", "####.", "####.", "####.", "####."}},
        {1, {"."}},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> source(size_t(c.k * c.k), '#');
        int stride = c.k + 3;
        std::vector<uint8_t> out(size_t(stride * (c.k + 2)), '.');
        PasteDisc(source.data(), c.k, out.data(), 1, 2, stride);
        for (int h = 0; h < c.k; h++)
            EXPECT_EQ(std::string(out.begin() + (2 + h) * stride + 1,
                                  out.begin() + (2 + h) * stride + 1 + c.k), c.rows[h])
                << "k " << c.k << " row " << h;
        int outside = 0;
        for (int y = 0; y < c.k + 2; y++)
            for (int x = 0; x < stride; x++)
                if (x < 1 || x > c.k || y < 2)
                    outside += out[size_t(y * stride + x)] != '.';
        EXPECT_EQ(outside, 0) << "k " << c.k;
    }
}

class LensTest : public EffectsTest {
protected:
    std::vector<uint8_t> before;

    void SetUp() override
    {
        EffectsTest::SetUp();
        before = Screen();
    }

    uint8_t Before(int x, int y) { return before[size_t(y) * screenWidth + x]; }

    // Whether (c, h) of a k x k block lies in the disc that PasteDisc copies.
    static bool InDisc(int k, int c, int h)
    {
        double r = k / 2.0, dy = r - h, w = std::sqrt(r * r - dy * dy);
        return c >= int(r - w) && c < int(r + w);
    }

    std::vector<std::string> Percentages()
    {
        std::vector<std::string> all = Messages(), shown;
        for (const std::string &m : all)
            if (!m.empty() && m.back() == '%')
                shown.push_back(m);
        return shown;
    }
};

// The square hangs from the selection's lower right corner.
TEST_F(LensTest, NarrowSelectionMakesASquareLensOfFifteenRings)
{
    ASSERT_EQ(RunLens(100, 50, 130, 250, 1), 0);
    std::vector<std::string> wanted;
    for (int i = 0; i < 15; i++)
        wanted.push_back(std::to_string(i * 100 / 15) + " %");
    wanted.push_back("100 %");
    EXPECT_EQ(Percentages(), wanted);
    Change change = Difference(before, Screen());
    EXPECT_GT(change.count, 0);
    EXPECT_GE(change.left, 100);
    EXPECT_LE(change.right, 130);
    EXPECT_GE(change.top, 220);
    EXPECT_LE(change.bottom, 250);
    for (auto [x, y] : {std::pair{100, 220}, {130, 220}, {100, 250}, {130, 250}})
        EXPECT_EQ(At(x, y), Before(x, y)) << "corner " << x << "," << y;
}

// Side 100 at the start factor, stopped by Escape after ring 1. Ring 0 is the square
// itself; convex ring 1 is the 99 x 99 inside scaled to 101 and its centre 99 x 99
// pasted at offset 1; concave ring 1 is that inside scaled to 96 and pasted at offset 2.
TEST_F(LensTest, RingOneOfSideOneHundredAgainstThePixels)
{
    struct Case { int convex; int k, offset; int (*source)(int); };
    const Case cases[] = {
        {1, 99, 1, [](int c) { return 1 + 99 * (1 + c) / 101; }},
        {0, 96, 2, [](int c) { return 1 + 99 * c / 96; }},
    };
    const int left = 200, top = 100;
    for (const Case &c : cases) {
        PaintPattern();
        QueueKeys(1);
        ASSERT_EQ(RunLens(left + 100, top + 100, left, top, c.convex), 0);
        int errors = 0;
        for (int h = 0; h <= 100 && errors < 5; h++)
            for (int x = 0; x <= 100 && errors < 5; x++) {
                int dc = x - c.offset, dh = h - c.offset;
                bool ring1 = dc >= 0 && dh >= 0 && dc < c.k && dh < c.k && InDisc(c.k, dc, dh);
                uint8_t wanted = ring1 ? Before(left + c.source(dc), top + c.source(dh))
                                       : Before(left + x, top + h);
                if (At(left + x, top + h) != wanted) {
                    ADD_FAILURE() << (c.convex ? "convex" : "concave") << " at " << x << "," << h;
                    errors++;
                }
            }
        EXPECT_EQ(Percentages(), (std::vector<std::string>{"0 %", "2 %", "100 %"}));
        ResetPlatform();                    // a fresh trace for the next case
        unlink((dir + "/trace.txt").c_str());
    }
}

// At the highest factor the concave scale falls below zero after nine rings: the lens
// ends there. The convex rings grow to several times the square and still fit.
TEST_F(LensTest, HighestFactorEndsConcaveEarlyAndKeepsConvexInBounds)
{
    for (int i = 0; i < 9; i++)
        MagPlus();
    ASSERT_GT(magnification, 2.0f);
    ASSERT_EQ(RunLens(50, 50, 250, 250, 0), 0);
    std::vector<std::string> shown = Percentages();
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[shown.size() - 2], "10 %");
    EXPECT_EQ(shown.back(), "100 %");
    ASSERT_EQ(RunLens(250, 250, 400, 400, 1), 0);
    EXPECT_EQ(Percentages().back(), "100 %");
    EXPECT_EQ(Percentages()[Percentages().size() - 2], "98 %");
}

TEST_F(LensTest, SelectionWithoutWidthChangesNothing)
{
    ASSERT_EQ(RunLens(100, 100, 100, 300, 1), 0);
    EXPECT_EQ(Difference(before, Screen()).count, 0);
    EXPECT_EQ(Percentages(), std::vector<std::string>{"100 %"});
}
