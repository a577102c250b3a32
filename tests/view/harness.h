// A clean headless screen and row store for the view tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "app/reset.h"
#include "app/video.h"
#include "base/errors.h"
#include "base/program.h"
#include "base/settings.h"
#include "commands/adjust.h"
#include "effects/pieces.h"
#include "platform/kernel/graphics.h"
#include "platform/platform.h"
#include "store/images.h"
#include "store/rowstore.h"
#include "support/e2e.h"
#include "support/fixtures.h"
#include "ui/beep.h"
#include "ui/dialog.h"
#include "ui/dosname.h"
#include "ui/drawing.h"
#include "ui/message.h"
#include "view/colour.h"
#include "view/loader.h"
#include "view/view.h"

// Takes the screen size from the graphics driver's largest coordinates, so the mode must be open
// first. A failed ASSERT_TRUE returns from this function only, and the caller runs on.
inline void OpenScreen(int mode)
{
    ASSERT_TRUE(GraphicsOpenMode(mode));
    screenWidth = uint16_t(getmaxx() + 1);
    screenHeight = uint16_t(getmaxy() + 1);
}

// Counts from handle 1, as 0 is not a buffer: StoreImage expects its handles to be above it. Tests
// compare this count before and after a load to find leaked blocks.
inline int BuffersInUse()
{
    int used = 0;
    for (int h = 1; h < BUF_HANDLES; h++)
        used += BufferPlaceOf(h) != PLACE_FREE;
    return used;
}

// Gives the register number at that place, not its colour.
inline uint8_t ScreenAt(int x, int y)
{
    return uint8_t(getpixel(x, y));
}

// A headless 640 x 480 screen and clean view, colour and loader state.
struct ScreenTest : testing::Test {
    void SetUp() override
    {
        ResetAllState();
        PlatformUseHeadless(nullptr);
        OpenScreen(2);
    }
};

// The screen with a row store in memory and a temporary directory for test files.
struct ViewTest : ScreenTest {
    std::string dir;

    void SetUp() override
    {
        ScreenTest::SetUp();
        ASSERT_EQ(InitBuf(STORE_MEMORY), 0);
        dir = MakeTempDir();
    }

    // The loader goes first: a background load broken off still holds blocks, which must go back
    // while the store is open.
    void TearDown() override
    {
        ResetLoader();
        CloseBuf();
        RemoveTree(dir);
    }

    std::string Path(const std::string &name) { return dir + "/" + name; }

    // Returns a value, so it can only use EXPECT: ASSERT needs a void function. A failed write is
    // reported, and the path returned all the same.
    std::string Gif(const std::string &name, const TestGif &gif)
    {
        std::string path = Path(name);
        EXPECT_TRUE(WriteTestGif(path, gif));
        return path;
    }

    // A record built by hand in the row store: pixel(x, y) is the stored register.
    ImageRecord *StoreImage(int width, int height, std::function<int(int, int)> pixel,
                            int kind = STORE_MEMORY)
    {
        // Zeroed memory matters: blockCount counts up from 0 as the blocks are added below.
        auto *record = static_cast<ImageRecord *>(std::calloc(1, sizeof(ImageRecord)));
        record->colourMap = static_cast<ColourMap *>(std::calloc(1, sizeof(ColourMap)));
        // A grey ramp, so register 100 has the colour 100, 100, 100.
        for (int i = 0; i < 256; i++)
            record->colourMap->rgb[i][0] = record->colourMap->rgb[i][1] =
                record->colourMap->rgb[i][2] = uint8_t(i);
        record->name = "hand.gif";
        record->width = uint16_t(width);
        record->height = uint16_t(height);
        record->colours = 256;
        std::vector<uint8_t> block(BLOCK_CAPACITY);
        // Blocks hold whole rows and the last may be shorter: 640 x 480 gives nine of 51 rows and
        // one of 21.
        for (int k = 0; k < BlockCount(width, height); k++) {
            int rows = RowsInBlock(width, height, k);
            int first = k * RowsPerBlock(width, height);
            for (int r = 0; r < rows; r++)
                for (int x = 0; x < width; x++)
                    block[r * width + x] = uint8_t(pixel(x, first + r));
            int handle = AllocBuf(unsigned(rows * width), kind);
            EXPECT_GT(handle, 0);
            // The block must lie where the caller asked, not in another kind of store.
            EXPECT_EQ(BufferPlaceOf(handle), kind);
            EXPECT_EQ(WriteBuf(handle, block.data(), 0, unsigned(rows * width)), rows * width);
            record->blocks[record->blockCount++] = int16_t(handle);
        }
        return record;
    }
};
