// Image records: the block layout of their pixels, the image table and releasing a record.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "base/log.h"
#include "base/settings.h"
#include "store/images.h"
#include "store/rowstore.h"

namespace {

// Cuts images of given sizes into row-store blocks and checks the row counts, then drives the
// global image table and the release of a record. The layout functions depend on width and height
// alone, so their tests need no set-up. The table tests share one global table, which their
// fixture resets before and after each test. The release test opens the store itself and closes it
// at the end, because the handle numbers it expects start at 1 in a fresh store.
TEST(BlockLayout, Examples)
{
    // For 1024 x 768 a block takes 31 rows, or 31744 bytes, as a 32nd would need 32768. Then 24
    // full blocks hold 744 rows and the 25th holds the remaining 24.
    struct Case {
        int width, height;
        int rows, blocks, lastRows;
    } cases[] = {
        {100, 100, 100, 1, 100},   {1024, 768, 31, 25, 24}, {640, 480, 51, 10, 21},
        {3000, 3000, 10, 300, 10}, {3000, 7, 7, 1, 7},      {1, 3000, 3000, 1, 3000},
        {32736, 1, 1, 1, 1},       {3000, 2999, 10, 300, 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        EXPECT_EQ(RowsPerBlock(c.width, c.height), c.rows);
        EXPECT_EQ(BlockCount(c.width, c.height), c.blocks);
        // In an image of one block, block 0 is also the last block, so it is the short one if
        // there is one.
        EXPECT_EQ(RowsInBlock(c.width, c.height, 0), c.blocks > 1 ? c.rows : c.lastRows);
        EXPECT_EQ(RowsInBlock(c.width, c.height, c.blocks - 1), c.lastRows);
        EXPECT_EQ(RowsInBlock(c.width, c.height, c.blocks), 0);
        EXPECT_EQ(RowsInBlock(c.width, c.height, -1), 0);
    }
    EXPECT_LE(BlockCount(3000, 3000), MAX_BLOCKS);
}

// Over every size up to 3000 x 3000 (sampled): the blocks cover the rows exactly, none
// holds more than a buffer, and the record has room for them.
TEST(BlockLayout, BlocksCoverTheRowsWithinTheCapacity)
{
    // The steps of 37 and 41 give 6068 sizes, the largest 2998 x 2994; the corner of 3000 x 3000
    // itself is among the examples above.
    for (int width = 1; width <= 3000; width += 37)
        for (int height = 1; height <= 3000; height += 41) {
            int n = BlockCount(width, height), rows = 0;
            ASSERT_LE(n, MAX_BLOCKS) << width << " x " << height;
            for (int k = 0; k < n; k++) {
                int r = RowsInBlock(width, height, k);
                ASSERT_GT(r, 0);
                ASSERT_LE(r * width, BLOCK_CAPACITY);
                // Only the last block may be shorter than the others, so the block of a row
                // follows from dividing the row number by RowsPerBlock.
                ASSERT_TRUE(k == n - 1 || r == RowsPerBlock(width, height));
                rows += r;
            }
            ASSERT_EQ(rows, height) << width << " x " << height;
        }
}

TEST(BlockLayout, NoBlocksWithoutPixels)
{
    // A row of 40000 does not fit in a block, so it has zero rows per block just as an empty or
    // negative size has. The block count must come out as 0 here too and cannot be had by dividing
    // by the rows.
    for (auto [width, height] : {std::pair{0, 10}, {10, 0}, {-5, 10}, {40000, 1}}) {
        EXPECT_EQ(RowsPerBlock(width, height), 0);
        EXPECT_EQ(BlockCount(width, height), 0);
        EXPECT_EQ(RowsInBlock(width, height, 0), 0);
    }
}

// The records are members of the fixture and not heap memory, so neither a reset nor a removal may
// free the records it drops from the table. The reset in TearDown also keeps the global table from
// pointing at them once the fixture is gone.
struct ImageTableTest : testing::Test {
    ImageRecord records[4] = {};
    char names[4][8] = {"a.gif", "b.gif", "c.gif", "d.gif"};
    void SetUp() override { ResetImageTable(); }
    void TearDown() override { ResetImageTable(); }
};

TEST_F(ImageTableTest, ResetEmptiesTheTable)
{
    AddImage(names[0], &records[0]);
    imageTable.current = 0;
    // An index that is not -1 beforehand, so that the check after the reset shows the reset put it
    // back.
    imageTable.backgroundIndex = 0;
    ResetImageTable();
    EXPECT_EQ(imageTable.count, 0);
    EXPECT_EQ(imageTable.backgroundIndex, -1);
    EXPECT_EQ(CurrentRecord(), nullptr);
}

TEST_F(ImageTableTest, AddedEntriesAreLoadedWithARecordElseNotLoaded)
{
    AddImage(names[0], &records[0]);
    AddImage(names[1], nullptr);
    EXPECT_EQ(imageTable.count, 2);
    EXPECT_EQ(imageTable.states[0], Loaded);
    EXPECT_EQ(imageTable.states[1], NotLoaded);
    EXPECT_EQ(imageTable.names[1], names[1]);
    // Entry 0 is the current one without being chosen, since the reset leaves current at 0.
    EXPECT_EQ(CurrentRecord(), &records[0]);
    imageTable.current = 1;
    EXPECT_EQ(CurrentRecord(), nullptr);
    imageTable.states[1] = Unloadable;
    EXPECT_EQ(CurrentRecord(), nullptr);
    imageTable.current = 2;                 // past the entries
    EXPECT_EQ(CurrentRecord(), nullptr);
}

TEST_F(ImageTableTest, TheTableHoldsAtMost150Entries)
{
    // Of 155 additions the last five are dropped without an error; the names repeat, and equal
    // names still count as separate entries.
    for (int i = 0; i < MAX_IMAGES + 5; i++)
        AddImage(names[i % 4], nullptr);
    EXPECT_EQ(imageTable.count, MAX_IMAGES);
}

// A larger limit whose tables cannot be had is said, and the design's limit stays: the
// limit and the table agree, so no name is taken that the table then drops.
TEST_F(ImageTableTest, ALargerLimitWithoutMemoryIsSaidAndTheLimitStays)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer owns the address space";
#endif
    // The statement runs in a child process, so neither the address-space limit nor the changed
    // settings reach the other tests. The child allows itself 256 KB above its present size; on a
    // 64-bit system the record pointers for 100000 entries alone would take 800 KB, so the larger
    // table cannot be had.
    EXPECT_EXIT(
        {
            long pages = 0;
            std::ifstream("/proc/self/statm") >> pages;
            rlim_t now = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
            rlimit room;
            room.rlim_cur = room.rlim_max = now + (256 << 10);
            setrlimit(RLIMIT_AS, &room);
            settings.fileLimit = 100000;
            ResetImageTable();
            std::_Exit(imageTable.capacity == MAX_IMAGES && settings.fileLimit == MAX_IMAGES ? 0 : 1);
        },
        testing::ExitedWithCode(0), "No memory for 100000 pictures: the limit stays 150");
}

TEST_F(ImageTableTest, RemovingMovesTheEntriesAboveDown)
{
    // The current index stays as it is unless it would pass the end. Removing entry 0 of abcd with
    // current 2 leaves 2, which now means d instead of c; removing entry 3 with current 3 gives 2.
    // The indexes 4 and -1 name no entry and change nothing.
    struct Case {
        int removed, current;
        int countAfter, currentAfter;
        const char *namesAfter;             // first letters of the names left
    } cases[] = {
        {1, 0, 3, 0, "acd"}, {0, 2, 3, 2, "bcd"}, {3, 3, 3, 2, "abc"},
        {3, 1, 3, 1, "abc"}, {4, 1, 4, 1, "abcd"}, {-1, 1, 4, 1, "abcd"},
    };
    for (const Case &c : cases) {
        ResetImageTable();
        for (int i = 0; i < 4; i++)
            AddImage(names[i], i % 2 ? nullptr : &records[i]);
        imageTable.current = uint16_t(c.current);
        RemoveImage(c.removed);
        EXPECT_EQ(imageTable.count, c.countAfter) << "removed " << c.removed;
        EXPECT_EQ(imageTable.current, c.currentAfter) << "removed " << c.removed;
        std::string left;
        for (int i = 0; i < imageTable.count; i++) {
            left += imageTable.names[i][0];
            // The first letter tells where an entry stood before the removal, which shows that its
            // state and record moved down together with its name.
            int original = imageTable.names[i][0] - 'a';
            EXPECT_EQ(imageTable.states[i], original % 2 ? NotLoaded : Loaded);
            if (original % 2 == 0) {
                EXPECT_EQ(imageTable.records[i], &records[original]);
            }
        }
        EXPECT_EQ(left, c.namesAfter) << "removed " << c.removed;
    }
    // Removing the last entry left must give current 0: the index is set as an unsigned 16-bit
    // number, where 0 - 1 would become 65535.
    ResetImageTable();
    AddImage(names[0], &records[0]);
    RemoveImage(0);
    EXPECT_EQ(imageTable.count, 0);
    EXPECT_EQ(imageTable.current, 0);
    EXPECT_EQ(CurrentRecord(), nullptr);
}

TEST(ReleaseImage, HandsEveryBlockBackAndFreesTheRecord)
{
    ASSERT_EQ(InitBuf(STORE_MEMORY), 0);
    // The record has to come from the heap, because ReleaseImage frees it.
    auto *record = static_cast<ImageRecord *>(std::calloc(1, sizeof(ImageRecord)));
    record->colourMap = static_cast<ColourMap *>(std::calloc(1, sizeof(ColourMap)));
    record->width = 1024;
    record->height = 768;
    for (int k = 0; k < BlockCount(1024, 768); k++)
        record->blocks[record->blockCount++] =
            int16_t(AllocBuf(unsigned(RowsInBlock(1024, 768, k) * 1024), STORE_MEMORY));
    // A buffer that belongs to no record; it must survive both releases.
    int keep = AllocBuf(100, STORE_MEMORY);
    EXPECT_EQ(record->blocks[24], 25);
    ReleaseImage(record);                   // the sanitizer build sees the record freed
    for (int handle = 1; handle <= 25; handle++)
        EXPECT_EQ(BufferPlaceOf(handle), PLACE_FREE) << handle;
    EXPECT_EQ(BufferPlaceOf(keep), PLACE_MEMORY);
    ReleaseImage(nullptr);

    // calloc leaves the second block's handle at 0, which the store does not hand out, so the
    // release has to get past it without harm. The first block takes handle 1 again, the lowest
    // one free.
    auto *partial = static_cast<ImageRecord *>(std::calloc(1, sizeof(ImageRecord)));
    partial->blocks[0] = int16_t(AllocBuf(100, STORE_MEMORY));
    partial->blockCount = 2;                // a load that failed before its second block
    ReleaseImage(partial);
    EXPECT_EQ(BufferPlaceOf(1), PLACE_FREE);
    EXPECT_EQ(BufferPlaceOf(keep), PLACE_MEMORY);
    CloseBuf();
}

}  // namespace
