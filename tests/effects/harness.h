// A headless 640 x 480 screen covered with a known pattern and a view laid over it by
// hand, for driving the effects directly; keys and buttons are queued by hand.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "app/reset.h"
#include "app/video.h"
#include "base/errors.h"
#include "base/settings.h"
#include "effects/glass.h"
#include "effects/magnify.h"
#include "effects/pieces.h"
#include "effects/tiles.h"
#include "platform/kernel/graphics.h"
#include "platform/platform.h"
#include "store/images.h"
#include "support/e2e.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "view/colour.h"
#include "view/view.h"

// Never 0 or 1, the darkest and brightest colours, and different in every tile.
inline uint8_t Pattern(int x, int y)
{
    return uint8_t(2 + (x * 7 + y * 13 + (x / 16) * (y / 16)) % 250);
}

class EffectsTest : public ::testing::Test {
protected:
    static constexpr int PANEL_LEFT = 610;
    std::string dir;

    void SetUp() override
    {
        dir = MakeTempDir();
        PlatformUseHeadless((dir + "/trace.txt").c_str());
        ResetAllState();
        lastError = 0;
        // The panel stands right of every view of the tests: the message line draws
        // there, where Difference does not look.
        panelLeft = PANEL_LEFT;
        panelWidth = 30;
        panelTop = 0;
        panelHeight = 479;
        OpenScreen(2);
        SetView(3, 20, 600, 400);
        PaintPattern();
    }

    void TearDown() override
    {
        closegraph();
        ResetAllState();
        RemoveTree(dir);
    }

    void OpenScreen(int mode)
    {
        ASSERT_TRUE(GraphicsOpenMode(mode));
        screenWidth = uint16_t(getmaxx() + 1);
        screenHeight = uint16_t(getmaxy() + 1);
    }

    static void SetView(int left, int top, int width, int lastRow)
    {
        viewLeft = uint16_t(left);
        viewTop = uint16_t(top);
        viewWidth = uint16_t(width);
        viewLastRow = uint16_t(lastRow);
    }

    static void PaintPattern(uint8_t (*pattern)(int, int) = Pattern)
    {
        std::vector<uint8_t> row(4 + screenWidth);
        SetBlockHeader(row.data(), screenWidth, 1);
        for (int y = 0; y < screenHeight; y++) {
            for (int x = 0; x < screenWidth; x++)
                row[4 + x] = pattern(x, y);
            putimage(0, y, row.data(), COPY_PUT);
        }
    }

    static uint8_t At(int x, int y) { return uint8_t(getpixel(x, y)); }

    static std::vector<uint8_t> Screen()
    {
        const uint8_t *pixels = GraphicsPixels();
        return std::vector<uint8_t>(pixels, pixels + size_t(screenWidth) * screenHeight);
    }

    // The w x h pixels at (x, y), row by row.
    static std::vector<uint8_t> Area(int x, int y, int w, int h)
    {
        std::vector<uint8_t> pixels;
        for (int r = 0; r < h; r++)
            for (int c = 0; c < w; c++)
                pixels.push_back(At(x + c, y + r));
        return pixels;
    }

    // Pixels left of the panel that differ between two screens, with their bounding box.
    struct Change {
        int count = 0, left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    };
    static Change Difference(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b)
    {
        Change c;
        for (int y = 0; y < screenHeight; y++)
            for (int x = 0; x < std::min<int>(screenWidth, PANEL_LEFT); x++)
                if (a[size_t(y) * screenWidth + x] != b[size_t(y) * screenWidth + x]) {
                    c.count++;
                    c.left = std::min(c.left, x);
                    c.right = std::max(c.right, x);
                    c.top = std::min(c.top, y);
                    c.bottom = std::max(c.bottom, y);
                }
        return c;
    }

    static void QueueKeys(int others, bool escape = true)
    {
        for (int i = 0; i < others; i++)
            PlatformQueueKey('x', 45);
        if (escape)
            PlatformQueueKey(27, 1);
    }

    // The message texts of the trace, in order.
    std::vector<std::string> Messages()
    {
        std::vector<std::string> lines;
        std::istringstream in(ReadFile(dir + "/trace.txt"));
        std::string line;
        while (std::getline(in, line)) {
            size_t space = line.find(' ');
            if (space != std::string::npos && line.compare(space + 1, 8, "message ") == 0)
                lines.push_back(line.substr(space + 9));
        }
        return lines;
    }
};

// The generator's next values; the platform starts it again afterwards, as at a reset.
inline std::vector<int> GeneratorValues(int count)
{
    std::vector<int> values;
    for (int i = 0; i < count; i++)
        values.push_back(PlatformRand());
    ResetPlatform();
    return values;
}
