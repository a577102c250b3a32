// The about box: how long the ball runs at each size, and that the box goes again.
#include <gtest/gtest.h>

#include "app/about.h"
#include "support/module_test.h"

namespace {

class About : public ModuleTest {};

// Wide boxes end at the right edge before the ball is back at the bottom; the tall,
// narrow box of 320 x 200 ends after the bounce.
TEST_F(About, TheBallRunsItsFramesAndTheBoxIsRemoved)
{
    const struct { int mode, frames; } cases[] = {{0, 39}, {2, 61}, {4, 100}};
    for (const auto &c : cases) {
        OpenScreen(c.mode);
        setfillstyle(SOLID_FILL, 9);
        bar(0, 0, screenWidth - 1, screenHeight - 1);
        long start = PlatformMillis();
        ShowAboutBox(true);
        EXPECT_EQ(PlatformMillis() - start, c.frames * 90L) << "mode " << c.mode;

        bool wide = screenWidth > 320;
        int x = screenWidth * (wide ? 25 : 15) / 100, y = screenHeight * (wide ? 30 : 20) / 100;
        int w = screenWidth * (wide ? 50 : 70) / 100, h = screenHeight * (wide ? 40 : 60) / 100;
        int inBox = 0, outside = 0;
        for (int py = 0; py < screenHeight; py++)
            for (int px = 0; px < screenWidth; px++) {
                bool in = px >= x - 2 && px <= x + w + 2 && py >= y - 2 && py <= y + h + 2;
                int colour = GraphicsPixels()[size_t(py) * screenWidth + px];
                (in ? inBox : outside) += colour != (in ? 0 : 9);
            }
        EXPECT_EQ(inBox, 0) << "mode " << c.mode;
        EXPECT_EQ(outside, 0) << "mode " << c.mode;
    }
}

TEST_F(About, WithoutTheAnimationNoTimePasses)
{
    long start = PlatformMillis();
    ShowAboutBox(false);
    EXPECT_EQ(PlatformMillis() - start, 0);
}

}  // namespace
