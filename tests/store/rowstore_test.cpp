// The row store: its buffer file, its use of expanded memory, the bounds of every
// request, and that no buffer reaches another's bytes.

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>

#include "store/store_fixture.h"

namespace {

// Drives the row store through its whole life: InitBuf sets it up, AllocBuf hands out a handle,
// WriteBuf, ReadBuf and ReadBufRows move bytes, FreeBuf frees an entry and CloseBuf gives
// everything back. Buffers lie in memory, in expanded-memory pages or in one buffer file, and a
// request for pages falls back to the file when they run short. The store is global, so tests that
// loop over set-ups close it between them. Fill and Holds write and check a pattern chosen by a
// number, and giving neighbours different numbers shows when one buffer reaches into another.
TEST_F(StoreTest, BufferFileTakesTheSmallestFreeNumberInTheBufferPath)
{
    // Only the buffer path is searched for a free number. In the fourth case buffer1.tmp lies in
    // the current directory and bufs has only number 2, so number 1 in bufs is free and is taken.
    struct Case {
        std::string path;
        std::vector<std::string> existing;
        std::string name;
    } cases[] = {
        {"", {}, "./buffer1.tmp"},
        {"", {"buffer1.tmp"}, "./buffer2.tmp"},
        {"bufs", {"bufs/buffer1.tmp", "bufs/buffer2.tmp"}, "bufs/buffer3.tmp"},
        {"bufs", {"buffer1.tmp", "bufs/buffer2.tmp"}, "bufs/buffer1.tmp"},
        {dir + "/bufs", {"bufs/buffer1.tmp"}, dir + "/bufs/buffer2.tmp"},
    };
    mkdir("bufs", 0755);
    for (const Case &c : cases) {
        for (const std::string &name : c.existing)
            WriteFile(name, "user data");
        settings.bufferDirectory = c.path;
        EXPECT_EQ(InitBuf(STORE_FILE), 0) << c.name;
        EXPECT_EQ(BufferFileName(), c.name);
        EXPECT_TRUE(FileExists(c.name)) << c.name;
        // A buffer is written first, so that closing has to remove a file that has been in use.
        int handle = AllocBuf(100, STORE_FILE);
        EXPECT_TRUE(Fill(handle, 100, 1));
        CloseBuf();
        EXPECT_FALSE(FileExists(c.name)) << c.name;
        EXPECT_STREQ(BufferFileName(), "");
        for (const std::string &name : c.existing) {
            EXPECT_EQ(ReadFile(name), "user data") << name;
            // The next case must find only the files it lists itself.
            std::remove(name.c_str());
        }
    }
}

TEST_F(StoreTest, KindTwoCreatesTheFileWithItsFirstBufferThere)
{
    ResetEmm(0);
    EXPECT_EQ(InitBuf(STORE_EMS), -1);
    // InitBuf settles on a name but creates nothing, as kind 2 may not need the file.
    EXPECT_STREQ(BufferFileName(), "./buffer1.tmp");
    EXPECT_FALSE(FileExists("buffer1.tmp"));
    // The name chosen earlier is now taken, so creating the file must not open an existing one.
    // The store has to move on to the next number, and CloseBuf must remove that file alone.
    WriteFile("buffer1.tmp", "another viewer's");   // appears after the search
    int handle = AllocBuf(100, STORE_EMS);
    EXPECT_EQ(BufferPlaceOf(handle), PLACE_FILE);
    EXPECT_STREQ(BufferFileName(), "./buffer2.tmp");
    EXPECT_TRUE(Fill(handle, 100, 2));
    CloseBuf();
    EXPECT_EQ(ReadFile("buffer1.tmp"), "another viewer's");
    EXPECT_FALSE(FileExists("buffer2.tmp"));
}

TEST_F(StoreTest, UnusableBufferPathFallsBackToTheCurrentDirectory)
{
    WriteFile("plain", "not a directory");
    WriteFile("buffer1.tmp", "user data");
    // A path below a plain file cannot be created or opened, whoever runs the test.
    settings.bufferDirectory = "plain/sub";
    // The -1 reports that the buffer path failed, yet the store stays usable: the allocation below
    // tries the current directory, where number 1 is taken, and gets number 2. Nothing is logged
    // for this fallback.
    EXPECT_EQ(InitBuf(STORE_FILE), -1);
    int handle = AllocBuf(100, STORE_FILE);
    ASSERT_GT(handle, 0);
    EXPECT_STREQ(BufferFileName(), "buffer2.tmp");
    EXPECT_TRUE(Fill(handle, 100, 3));
    EXPECT_TRUE(Holds(handle, 100, 3));
    EXPECT_EQ(LogText(), "");
    CloseBuf();
    EXPECT_EQ(ReadFile("buffer1.tmp"), "user data");
    EXPECT_FALSE(FileExists("buffer2.tmp"));
}

TEST_F(StoreTest, NoFileAnywhereIsLoggedAndLeavesTheEntryFree)
{
    WriteFile("plain", "not a directory");
    settings.bufferDirectory = "plain/sub";
    ASSERT_EQ(mkdir("gone", 0755), 0);
    ASSERT_EQ(chdir("gone"), 0);
    // The working directory itself is removed, so the fallback to it fails as well as the buffer
    // path.
    ASSERT_EQ(rmdir((dir + "/gone").c_str()), 0);    // nothing can be created here
    EXPECT_EQ(InitBuf(STORE_FILE), -1);
    EXPECT_EQ(AllocBuf(100, STORE_FILE), -1);
    EXPECT_EQ(LogText(), "AllocBuf: cannot open temporary buffer file\n");
    // The failed allocation must not keep its entry, and the next one gets handle 1.
    EXPECT_EQ(BufferPlaceOf(1), PLACE_FREE);
    EXPECT_EQ(AllocBuf(100, STORE_MEMORY), 1);
    EXPECT_EQ(WriteBuf(2, "x", 0, 1), -1);
    // Back to a directory that exists, as the steps after the test may use relative names.
    ASSERT_EQ(chdir(dir.c_str()), 0);
}

// Setting up leaves 21 pages to the manager and needs a budget above 2 for kind 2.
TEST_F(StoreTest, ExpandedMemorySetUpByFreePages)
{
    // With 23 pages the store gets 2, or 32 KB, and InitBuf succeeds, but a budget of 2 is not
    // above 2 and all three buffers go to the file. With 27 it gets 6: the first buffer leaves 4,
    // the second leaves 2, and the third goes to the file. With 10 the manager keeps what it has
    // and the store takes none.
    struct Case {
        int pages;
        const char *log;
        int result;
        long freeKB;
        std::vector<int> places;            // of three buffers of 32736 bytes
        int managerFree;
    } cases[] = {
        {0, "Expanded memory not installed", -1, 0, {3, 3, 3}, -1},
        {10, "No error", -1, 0, {3, 3, 3}, 10},
        {21, "", -1, 0, {3, 3, 3}, 21},
        {23, "", 0, 32, {3, 3, 3}, 21},
        {24, "", 0, 48, {2, 3, 3}, 21},
        {27, "", 0, 96, {2, 2, 3}, 21},
    };
    for (const Case &c : cases) {
        NewLog();
        EXPECT_EQ(InitWithPages(c.pages), c.result) << c.pages;
        EXPECT_EQ(LogText(), c.log) << c.pages;
        EXPECT_EQ(EmsInUse(), c.result == 0) << c.pages;
        EXPECT_EQ(EmsFreeKB(), c.freeKB) << c.pages;
        EXPECT_EQ(EmsFreePages(), c.managerFree) << c.pages;
        std::vector<int> places;
        for (int i = 0; i < 3; i++) {
            int handle = AllocBuf(BUF_CAPACITY, STORE_EMS);
            places.push_back(BufferPlaceOf(handle));
            EXPECT_TRUE(Fill(handle, BUF_CAPACITY, unsigned(i)));
        }
        EXPECT_EQ(places, c.places) << c.pages;
        // The check comes after all three buffers are filled, so a later buffer written over an
        // earlier one is seen.
        for (int i = 0; i < 3; i++)
            EXPECT_TRUE(Holds(i + 1, BUF_CAPACITY, unsigned(i))) << c.pages;
        CloseBuf();
        // Without a manager the free page count is -1, and there is nothing to hand back.
        if (c.pages > 0) {
            EXPECT_EQ(EmsFreePages(), c.pages) << "pages handed back";
        }
    }
}

TEST_F(StoreTest, PageRunsFollowEachOther)
{
    ASSERT_EQ(InitWithPages(121), 0);
    // A whole buffer of 32736 bytes needs two pages of 16384, and 10000 bytes need one. The runs
    // therefore start at 0, 2 and 4, and 5 of the 100 pages are used.
    int a = AllocBuf(BUF_CAPACITY, STORE_EMS);
    int b = AllocBuf(BUF_CAPACITY, STORE_EMS);
    int c = AllocBuf(10000, STORE_EMS);
    EXPECT_EQ(BufferFirstPage(a), 0);
    EXPECT_EQ(BufferFirstPage(b), 2);
    EXPECT_EQ(BufferFirstPage(c), 4);
    EXPECT_EQ(EmsFreeKB(), (100 - 5) * 16);
    EXPECT_TRUE(Fill(a, BUF_CAPACITY, 1));
    EXPECT_TRUE(Fill(b, BUF_CAPACITY, 2));
    EXPECT_TRUE(Fill(c, 10000, 3));
    EXPECT_TRUE(Holds(a, BUF_CAPACITY, 1));
    EXPECT_TRUE(Holds(b, BUF_CAPACITY, 2));
    EXPECT_TRUE(Holds(c, 10000, 3));
}

TEST_F(StoreTest, FreedEntryGetsItsOwnRunOrRegionBack)
{
    struct Case {
        int kind;
        int place;
    } cases[] = {{STORE_EMS, PLACE_EMS}, {STORE_FILE, PLACE_FILE}};
    for (const Case &c : cases) {
        // The store is closed before the manager beneath it is rebuilt with fresh pages.
        CloseBuf();
        ResetEmsAccess();
        ResetEmm(121);
        ASSERT_EQ(InitBuf(c.kind), 0);
        int handles[3];
        for (int i = 0; i < 3; i++) {
            handles[i] = AllocBuf(BUF_CAPACITY, c.kind);
            EXPECT_TRUE(Fill(handles[i], BUF_CAPACITY, unsigned(10 + i)));
        }
        // The outer two are freed and the middle one stays live, so a run or region handed to the
        // wrong entry would damage it or show in the first page or offset.
        FreeBuf(handles[0]);
        FreeBuf(handles[2]);
        EXPECT_EQ(BufferPlaceOf(handles[0]), PLACE_FREE);
        // 20000 bytes still need two pages, so the old run of the entry fits and is used again.
        int again = AllocBuf(20000, c.kind);
        EXPECT_EQ(again, handles[0]);
        EXPECT_EQ(BufferPlaceOf(again), c.place);
        if (c.kind == STORE_EMS)
            EXPECT_EQ(BufferFirstPage(again), 0);
        else
            EXPECT_EQ(BufferFileRegion(again), 0);
        EXPECT_TRUE(Fill(again, 20000, 20));
        // The third entry returns to page 4, or to file offset 2 x 32736 = 65472, and not to the
        // space of the first.
        int last = AllocBuf(BUF_CAPACITY, c.kind);
        EXPECT_EQ(last, handles[2]);
        if (c.kind == STORE_EMS)
            EXPECT_EQ(BufferFirstPage(last), 4);
        else
            EXPECT_EQ(BufferFileRegion(last), 2 * BUF_CAPACITY);
        EXPECT_TRUE(Fill(last, BUF_CAPACITY, 22));
        EXPECT_TRUE(Holds(again, 20000, 20));
        EXPECT_TRUE(Holds(handles[1], BUF_CAPACITY, 11));
        EXPECT_TRUE(Holds(last, BUF_CAPACITY, 22));
        CloseBuf();
    }
}

TEST_F(StoreTest, RequestsMustEndByTheCapacity)
{
    // A count of 0 at the very end is served and returns 0. The offset 0xFFFFFFFF with count 2
    // adds up to 1 in 32 bits, so a check on a plain 32-bit sum would let it through; 0x80000000
    // would turn negative in a signed one.
    struct Request {
        uint32_t offset;
        unsigned count;
        bool served;
    } requests[] = {
        {0, BUF_CAPACITY, true}, {BUF_CAPACITY - 1, 1, true}, {100, BUF_CAPACITY - 100, true},
        {BUF_CAPACITY, 0, true}, {BUF_CAPACITY, 1, false}, {1, BUF_CAPACITY, false},
        {0, BUF_CAPACITY + 1, false}, {0xFFFFFFFFu, 2, false}, {0x80000000u, 16, false},
    };
    for (int kind : {STORE_MEMORY, STORE_EMS, STORE_FILE}) {
        ASSERT_EQ(InitBuf(kind), 0);
        int handle = AllocBuf(BUF_CAPACITY, kind);
        // The numbers of the kinds and of the places agree, which the comparison relies on.
        ASSERT_EQ(BufferPlaceOf(handle), kind);
        for (const Request &r : requests) {
            // The offset picks the pattern, so the served requests each write different bytes, and
            // bytes left from the one before would not pass for the new ones.
            std::vector<uint8_t> bytes = Pattern(r.count, r.offset);
            std::vector<uint8_t> back(r.count);
            int expected = r.served ? int(r.count) : -1;
            EXPECT_EQ(WriteBuf(handle, bytes.data(), r.offset, r.count), expected)
                << "kind " << kind << " offset " << r.offset << " count " << r.count;
            EXPECT_EQ(ReadBuf(handle, back.data(), r.offset, r.count), expected)
                << "kind " << kind << " offset " << r.offset << " count " << r.count;
            if (r.served) {
                EXPECT_EQ(back, bytes);
            }
        }
        CloseBuf();
    }
}

TEST_F(StoreTest, BadAndFreedHandlesAreRefused)
{
    for (int kind : {STORE_MEMORY, STORE_EMS, STORE_FILE}) {
        ASSERT_EQ(InitBuf(kind), 0);
        int a = AllocBuf(100, kind), b = AllocBuf(100, kind);
        ASSERT_EQ(b, 2);
        EXPECT_TRUE(Fill(a, 100, 1));
        EXPECT_TRUE(Fill(b, 100, 2));
        uint8_t byte = 0;
        // Handle 0 is not given out, 3 has not been allocated yet, and 70000 does not fit in 16
        // bits, where it would turn into 4464.
        for (int handle : {0, -1, 3, 1499, 1500, 70000}) {
            EXPECT_EQ(WriteBuf(handle, &byte, 0, 1), -1) << handle;
            EXPECT_EQ(ReadBuf(handle, &byte, 0, 1), -1) << handle;
            FreeBuf(handle);
        }
        FreeBuf(a);
        // A whole capacity of junk would run over the neighbour b if the freed handle were still
        // served.
        std::vector<uint8_t> junk(BUF_CAPACITY, 0xEE);
        EXPECT_EQ(WriteBuf(a, junk.data(), 0, BUF_CAPACITY), -1);
        EXPECT_EQ(ReadBuf(a, junk.data(), 0, 100), -1);
        // Freeing the same handle twice must do nothing the second time.
        FreeBuf(a);
        EXPECT_TRUE(Holds(b, 100, 2)) << "kind " << kind;
        CloseBuf();
    }
    // A freed entry that never had a file region must not write into region 0.
    ASSERT_EQ(InitWithPages(121), 0);
    // The first buffer has no region in the file, while the second has the one at offset 0. An
    // unset offset taken for 0 would send the write to the freed handle straight into it.
    int inEms = AllocBuf(100, STORE_EMS), inFile = AllocBuf(100, STORE_FILE);
    ASSERT_EQ(BufferFileRegion(inFile), 0);
    EXPECT_TRUE(Fill(inFile, 100, 3));
    FreeBuf(inEms);
    std::vector<uint8_t> junk(100, 0xEE);
    EXPECT_EQ(WriteBuf(inEms, junk.data(), 0, 100), -1);
    EXPECT_TRUE(Holds(inFile, 100, 3));
}

TEST_F(StoreTest, AllocationRefusals)
{
    ASSERT_EQ(InitBuf(STORE_MEMORY), 0);
    EXPECT_EQ(AllocBuf(0, STORE_MEMORY), -1);
    EXPECT_EQ(AllocBuf(BUF_CAPACITY + 1, STORE_FILE), -1);
    // A size of 0 or one above the capacity is refused without setting an error; running out of
    // entries, below, sets ERR_ALLOC.
    EXPECT_EQ(lastError, 0);
    // Handles are given out in rising order from 1, and entry 0 stays unused, so there is one
    // buffer fewer than BUF_HANDLES.
    for (int handle = 1; handle < BUF_HANDLES; handle++)
        ASSERT_EQ(AllocBuf(1, STORE_MEMORY), handle);
    EXPECT_EQ(AllocBuf(1, STORE_MEMORY), -1);
    EXPECT_EQ(lastError, ERR_ALLOC);
    FreeBuf(700);
    // The freed entry in the middle is the lowest one free, and in fact the only one.
    EXPECT_EQ(AllocBuf(1, STORE_MEMORY), 700);
}

TEST_F(StoreTest, StoreWithoutInitBufRefusesEverything)
{
    EXPECT_EQ(AllocBuf(100, STORE_MEMORY), -1);
    // A store that is not set up reports the same error as one whose entries are used up.
    EXPECT_EQ(lastError, ERR_ALLOC);
    uint8_t byte = 0;
    EXPECT_EQ(WriteBuf(1, &byte, 0, 1), -1);
    EXPECT_EQ(ReadBuf(1, &byte, 0, 1), -1);
    EXPECT_STREQ(BufferFileName(), "");
}

TEST_F(StoreTest, LargerBufferInAnEntryGetsARunOfItsOwn)
{
    ASSERT_EQ(InitWithPages(121), 0);
    int a = AllocBuf(10000, STORE_EMS);
    int b = AllocBuf(BUF_CAPACITY, STORE_EMS);
    EXPECT_EQ(BufferFirstPage(b), 1);
    EXPECT_TRUE(Fill(b, BUF_CAPACITY, 2));
    // The old run of the entry is the single page 0, and page 1 belongs to b. The larger buffer
    // cannot grow in place and must start at page 3.
    FreeBuf(a);
    EXPECT_EQ(AllocBuf(BUF_CAPACITY, STORE_EMS), a);
    EXPECT_EQ(BufferFirstPage(a), 3);
    EXPECT_TRUE(Fill(a, BUF_CAPACITY, 1));
    EXPECT_TRUE(Holds(b, BUF_CAPACITY, 2));
    EXPECT_TRUE(Holds(a, BUF_CAPACITY, 1));
    // Four pages are in use, so the single page that was left behind went back to the budget;
    // otherwise the figure would be 95 pages.
    EXPECT_EQ(EmsFreeKB(), (100 - 4) * 16);
}

// A write past a one-page run moves the buffer to a two-page run, or to the file when
// expanded memory is used up; its bytes and its neighbour's stay.
TEST_F(StoreTest, WritePastAOnePageRunIsServedFromRoomOfItsOwn)
{
    // With 40 pages the store has 19; the buffers use 3, and after the move they use 4. With 26 it
    // has 5, of which 2 are left when the write comes. That is not above 2, so the buffer moves to
    // the file and its page returns to the budget, leaving 3.
    struct Case {
        int pages;
        int place;
        long freeKB;
    } cases[] = {{40, PLACE_EMS, (19 - 4) * 16}, {26, PLACE_FILE, (5 - 2) * 16}};
    for (const Case &c : cases) {
        ASSERT_EQ(InitWithPages(c.pages), 0);
        int a = AllocBuf(10000, STORE_EMS);
        int b = AllocBuf(BUF_CAPACITY, STORE_EMS);
        ASSERT_EQ(BufferFirstPage(b), 1);
        EXPECT_TRUE(Fill(a, 10000, 1));
        EXPECT_TRUE(Fill(b, BUF_CAPACITY, 2));
        // The tail runs from byte 20000 to the capacity, 12736 bytes, all past the first page of
        // 16384. Bytes 10000 to 19999 have not been written, so nothing is expected of them.
        std::vector<uint8_t> tail = Pattern(BUF_CAPACITY - 20000, 3);
        EXPECT_EQ(WriteBuf(a, tail.data(), 20000, unsigned(tail.size())), int(tail.size()));
        EXPECT_EQ(BufferPlaceOf(a), c.place) << c.pages;
        EXPECT_EQ(EmsFreeKB(), c.freeKB) << c.pages;
        EXPECT_TRUE(Holds(a, 10000, 1)) << c.pages;
        std::vector<uint8_t> back(tail.size());
        EXPECT_EQ(ReadBuf(a, back.data(), 20000, unsigned(back.size())), int(back.size()));
        EXPECT_EQ(back, tail);
        EXPECT_TRUE(Holds(b, BUF_CAPACITY, 2)) << c.pages;
        FreeBuf(a);
        FreeBuf(b);
        EXPECT_EQ(EmsFreeKB(), (c.pages - 21) * 16) << "the budget comes back whole";
        CloseBuf();
    }
}

TEST_F(StoreTest, ReadsStayInsideTheBuffersRoom)
{
    ASSERT_EQ(InitWithPages(121), 0);
    int a = AllocBuf(10000, STORE_EMS);            // one page
    int b = AllocBuf(BUF_CAPACITY, STORE_EMS);     // the next two
    EXPECT_TRUE(Fill(b, BUF_CAPACITY, 2));
    std::vector<uint8_t> bytes(BUF_CAPACITY);
    // A buffer may be read to the end of its page, past the 10000 bytes asked for.
    EXPECT_EQ(ReadBuf(a, bytes.data(), 0, EMM_PAGE_BYTES), EMM_PAGE_BYTES);
    // One byte more would be the first byte of b, whose run starts on the next page.
    EXPECT_EQ(ReadBuf(a, bytes.data(), 0, EMM_PAGE_BYTES + 1), -1);
    EXPECT_EQ(ReadBuf(a, bytes.data(), 20000, 100), -1);

    int m = AllocBuf(100, STORE_MEMORY);
    EXPECT_EQ(ReadBuf(m, bytes.data(), 0, 100), 100);
    // A buffer in memory has room for exactly the bytes asked for, not for a page.
    EXPECT_EQ(ReadBuf(m, bytes.data(), 0, 101), -1);
}

// Runs of a buffer's rows come out as the same bytes of a whole read, from every place,
// up to the capacity and the buffer's room and not a byte past them.
TEST_F(StoreTest, RowsReadAreTheBytesOfTheWholeBuffer)
{
    // A request is served if offset + (rows - 1) x stride + count stays within the capacity. For
    // 5, 3, 7 and 4000 that is 5 + 27993 + 3 = 28001. Runs may touch, but a stride below the count
    // is refused.
    struct Request {
        uint32_t offset;
        unsigned count, stride, rows;
        bool served;
    } requests[] = {
        {0, 819, 3000, 10, true},           // a view's columns of ten rows
        {181, 819, 3000, 10, true},
        {3000, 3000, 3000, 9, true},        // whole rows: one run
        {BUF_CAPACITY - 100, 100, 5000, 1, true},
        {0, 100, BUF_CAPACITY - 100, 2, true},      // the last run ends at the capacity
        {0, 100, BUF_CAPACITY - 99, 2, false},      // one byte past it
        {0, 100, 99, 2, false},             // runs that overlap
        {40, 0, 10, 5, true},
        {5, 3, 7, 4000, true},              // more runs than one file read takes
        {16000, 700, 800, 3, true},         // runs across the boundary of two pages
    };
    for (int kind : {STORE_MEMORY, STORE_EMS, STORE_FILE}) {
        ASSERT_EQ(InitWithPages(121), 0);
        int handle = AllocBuf(BUF_CAPACITY, kind);
        ASSERT_EQ(BufferPlaceOf(handle), kind);
        ASSERT_TRUE(Fill(handle, BUF_CAPACITY, 7));
        std::vector<uint8_t> whole = Pattern(BUF_CAPACITY, 7);
        // Each request one run after another, and with a gap of 5 bytes between the
        // runs, as into the rows of a screen, where the gaps stay as they were.
        for (const Request &r : requests)
            for (unsigned gap : {0u, 5u}) {
                // The pitch is the distance between runs in the target, as the stride is in the
                // buffer.
                unsigned pitch = r.count + gap;
                // One byte more than the runs need stands as a guard, and 0xEE in the gaps shows
                // whether they were written to.
                std::vector<uint8_t> bytes(size_t(pitch) * r.rows + 1, 0xEE), want;
                // A refused request leaves want empty, which also keeps the iterators from running
                // past the end of the whole buffer.
                for (unsigned row = 0; row < r.rows && r.served; row++) {
                    want.insert(want.end(), whole.begin() + r.offset + row * r.stride,
                                whole.begin() + r.offset + row * r.stride + r.count);
                    want.insert(want.end(), gap, 0xEE);
                }
                int got = ReadBufRows(handle, bytes.data(), pitch, r.offset, r.count, r.stride,
                                      r.rows);
                EXPECT_EQ(got, r.served ? int(r.count * r.rows) : -1)
                    << "kind " << kind << " offset " << r.offset << " stride " << r.stride
                    << " pitch " << pitch;
                if (r.served) {
                    EXPECT_TRUE(std::equal(want.begin(), want.end(), bytes.begin()))
                        << "kind " << kind << " offset " << r.offset << " stride " << r.stride
                        << " pitch " << pitch;
                    EXPECT_EQ(bytes.back(), 0xEE) << "nothing written past the runs";
                }
            }
        // The next handle has not been allocated, so it is refused as in a plain read.
        EXPECT_EQ(ReadBufRows(handle + 1, whole.data(), 10, 0, 10, 10, 2), -1);
        EXPECT_EQ(ReadBufRows(handle, whole.data(), 9, 0, 10, 10, 2), -1) << "rows overlap";
        // A buffer of one expanded-memory page has room for one page only.
        if (kind == STORE_EMS) {
            int small = AllocBuf(10000, STORE_EMS);
            // The third run ends at 2 x 8000 + 100 = 16100, inside the page of 16384 bytes. With a
            // stride of 8200 it would end at 16500.
            EXPECT_EQ(ReadBufRows(small, whole.data(), 100, 0, 100, 8000, 3), 300);
            EXPECT_EQ(ReadBufRows(small, whole.data(), 100, 0, 100, 8200, 3), -1);
        }
        CloseBuf();
    }
    // Requests refused for their bounds write nothing to the log, unlike reads that find the file
    // too short.
    EXPECT_EQ(LogText(), "");
}

// The pages of files the process holds in its memory (RssFile and RssShmem), in KB.
long FilePagesHeldKB()
{
    FILE *f = std::fopen("/proc/self/status", "r");
    long total = 0, kb = 0;
    char line[256];
    // Both lines are added because pages of a file on a tmpfs count as shared memory and not as
    // file pages. If the status cannot be read, the total is 0.
    while (f && std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "RssFile: %ld", &kb) == 1 || std::sscanf(line, "RssShmem: %ld", &kb) == 1)
            total += kb;
    if (f)
        std::fclose(f);
    return total;
}

TEST_F(StoreTest, TheBufferFileIsNotAllHeldInMemory)
{
    // 1000 whole buffers (32 MB) written and read back, and read back again in the
    // other order: the mapping holds the pages of the last 256 regions (8 MB), and every
    // buffer keeps its bytes.
    ASSERT_EQ(InitBuf(STORE_FILE), 0);
    // The program's own code and libraries count as file pages too, so the growth is measured and
    // not the total.
    long before = FilePagesHeldKB();
    std::vector<int> handles;
    for (int i = 0; i < 1000; i++) {
        handles.push_back(AllocBuf(BUF_CAPACITY, STORE_FILE));
        ASSERT_EQ(BufferPlaceOf(handles.back()), PLACE_FILE);
        std::vector<uint8_t> bytes = Pattern(BUF_CAPACITY, unsigned(i));
        ASSERT_EQ(WriteBuf(handles.back(), bytes.data(), 0, BUF_CAPACITY), BUF_CAPACITY);
    }
    for (int i = 0; i < 1000; i++)
        ASSERT_TRUE(Holds(handles[size_t(i)], BUF_CAPACITY, unsigned(i))) << i;
    std::vector<uint8_t> rows(100 * 10);
    // Going backwards starts with the regions used last and then needs those long let go, so
    // regions have to be brought back in an order other than that of the writes.
    for (int i = 999; i >= 0; i--) {
        std::vector<uint8_t> whole = Pattern(BUF_CAPACITY, unsigned(i));
        ASSERT_EQ(ReadBufRows(handles[size_t(i)], rows.data(), 100, 50, 100, 3000, 10), 1000);
        for (int r = 0; r < 10; r++)
            ASSERT_TRUE(std::equal(rows.begin() + r * 100, rows.begin() + r * 100 + 100,
                                   whole.begin() + 50 + r * 3000)) << i;
    }
    // 256 regions of 32736 bytes are 8184 KB; the 512 KB above 8 MB leave room for other file
    // pages touched meanwhile.
    EXPECT_LT(FilePagesHeldKB() - before, 8 * 1024 + 512);
    EXPECT_EQ(LogText(), "");
}

TEST_F(StoreTest, MemoryBufferGrowsForAWritePastIt)
{
    ASSERT_EQ(InitBuf(STORE_MEMORY), 0);
    int a = AllocBuf(100, STORE_MEMORY), b = AllocBuf(100, STORE_MEMORY);
    EXPECT_TRUE(Fill(a, 100, 1));
    EXPECT_TRUE(Fill(b, 100, 2));
    std::vector<uint8_t> bytes = Pattern(1000, 3), back(1000);
    // The write ends at byte 6000 of a buffer made for 100, so its memory must be made larger and
    // its first 100 bytes carried over. The bytes between 100 and 5000 are left unchecked.
    EXPECT_EQ(WriteBuf(a, bytes.data(), 5000, 1000), 1000);
    EXPECT_EQ(ReadBuf(a, back.data(), 5000, 1000), 1000);
    EXPECT_EQ(back, bytes);
    EXPECT_TRUE(Holds(a, 100, 1));
    EXPECT_TRUE(Holds(b, 100, 2));
}

TEST_F(StoreTest, ShortReadOfTheFileIsLogged)
{
    ASSERT_EQ(InitBuf(STORE_FILE), 0);
    int a = AllocBuf(100, STORE_FILE);
    EXPECT_TRUE(Fill(a, 100, 1));
    std::vector<uint8_t> bytes(200);
    // The request is within the capacity, but the file ends at byte 100, as nothing was written
    // after it.
    EXPECT_EQ(ReadBuf(a, bytes.data(), 0, 200), -1);
    EXPECT_EQ(LogText(), "ReadBuf: fail to read from file\n");
    // The three runs end at 20, 60 and 100; a fourth would start at 120. A failing call writes one
    // line to the log, however many runs it asked for.
    EXPECT_EQ(ReadBufRows(a, bytes.data(), 20, 0, 20, 40, 3), 60);  // ends at the file's end
    EXPECT_EQ(ReadBufRows(a, bytes.data(), 20, 0, 20, 40, 4), -1);  // the fourth run is past it
    EXPECT_EQ(LogText(), "ReadBuf: fail to read from file\nReadBuf: fail to read from file\n");
}

// Another program cuts the buffer file short while the store runs: the bytes it took
// are reported as a short read would report them, and the store goes on with what is
// written again.
TEST_F(StoreTest, ABufferFileCutShortFromOutsideReadsAsAShortRead)
{
    ASSERT_EQ(InitBuf(STORE_FILE), 0);
    int a = AllocBuf(BUF_CAPACITY, STORE_FILE), b = AllocBuf(BUF_CAPACITY, STORE_FILE);
    ASSERT_TRUE(Fill(a, BUF_CAPACITY, 1));
    ASSERT_TRUE(Fill(b, BUF_CAPACITY, 2));
    std::vector<uint8_t> bytes(BUF_CAPACITY);
    // Reading once before the cut brings the region into use. On Linux, touching a mapped page
    // that lies wholly past the end of its file raises SIGBUS, so it is part of the test that the
    // process lives through the next reads.
    ASSERT_EQ(ReadBufRows(b, bytes.data(), 100, 0, 100, 3000, 10), 1000);
    // The file now ends 4096 bytes into the region of b, and a lies wholly before the cut.
    ASSERT_EQ(truncate(BufferFileName(), BufferFileRegion(b) + 4096), 0);
    // The runs start at 0, 3000, 6000 and so on; the third is already past the 4096 bytes left, so
    // the call as a whole fails.
    EXPECT_EQ(ReadBufRows(b, bytes.data(), 100, 0, 100, 3000, 10), -1);
    EXPECT_EQ(ReadBuf(b, bytes.data(), 0, BUF_CAPACITY), -1);
    // The last of these runs ends at 9 x 100 + 40 = 940, inside what is left.
    EXPECT_EQ(ReadBufRows(b, bytes.data(), 40, 0, 40, 100, 10), 400) << "the part still there";
    EXPECT_TRUE(Holds(a, BUF_CAPACITY, 1));
    EXPECT_EQ(LogText(), "ReadBuf: fail to read from file\nReadBuf: fail to read from file\n");
    // Writing the whole buffer again lets the file grow back to its full length.
    ASSERT_TRUE(Fill(b, BUF_CAPACITY, 3));
    EXPECT_TRUE(Holds(b, BUF_CAPACITY, 3));
}

// A buffer file that cannot grow (a limit on file sizes, as a full disk): the buffers
// that fit keep their bytes and the first that does not is refused.
TEST_F(StoreTest, ABufferFileThatCannotGrowRefusesTheWriteThatDoesNotFit)
{
    ASSERT_EQ(InitBuf(STORE_FILE), 0);
    struct rlimit before;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // By default this signal ends the process; ignored, it leaves the write to fail with an error
    // that the store can report.
    void (*xfsz)(int) = signal(SIGXFSZ, SIG_IGN);
    // The limit is 99208 bytes. Three buffers end at 98208 and a fourth would end at 130944. The
    // hard limit is kept, so that the old soft limit can be set again.
    struct rlimit limit = {3 * BUF_CAPACITY + 1000, before.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    int handles[4];
    bool filled[4];
    for (int i = 0; i < 4; i++) {
        handles[i] = AllocBuf(BUF_CAPACITY, STORE_FILE);
        filled[i] = Fill(handles[i], BUF_CAPACITY, unsigned(i + 1));
    }
    // The limit and the signal are put back before the results are checked, so a failed check
    // cannot leave them in force for other tests.
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, xfsz);
    EXPECT_TRUE(filled[0] && filled[1] && filled[2]);
    EXPECT_FALSE(filled[3]);
    for (int i = 0; i < 3; i++)
        EXPECT_TRUE(Holds(handles[i], BUF_CAPACITY, unsigned(i + 1))) << "buffer " << i;
}

// A full disk under the buffer file, on a small file system of the test's own (a tmpfs
// in a mount namespace of a child process; skipped where the system gives none): the
// write that finds no room is refused and the buffers before it keep their bytes.
TEST_F(StoreTest, AFullDiskRefusesTheWriteThatFindsNoRoom)
{
    std::string small = dir + "/small";
    ASSERT_EQ(mkdir(small.c_str(), 0700), 0);
    // The mount belongs to the child's own namespace and goes away with it, so the parent has
    // nothing to undo. The child leaves by _exit, which skips the clean-up of the fixture and of
    // the test program that the parent still needs to do.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The first call needs privileges; the second gets them inside a new user namespace, where
        // the system allows that.
        bool own = unshare(CLONE_NEWNS) == 0 || unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0;
        // Making the mounts private keeps the new file system from spreading to the parent's
        // namespace. The exit code 77 tells the parent to skip and not to fail.
        if (!own || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", small.c_str(), "tmpfs", 0, "size=112k") != 0)
            _exit(77);
        settings.bufferDirectory = small;
        if (InitBuf(STORE_FILE) != 0)
            _exit(2);
        int code = 0;
        // The 112 KB are 114688 bytes: three buffers take 98208 and a fourth would need 130944.
        // Codes from 10 on name a buffer whose write went the wrong way, codes from 20 on one that
        // lost its bytes.
        for (int i = 0; i < 4; i++) {       // 28 pages of 4 KB: room for three buffers
            int handle = AllocBuf(BUF_CAPACITY, STORE_FILE);
            bool filled = Fill(handle, BUF_CAPACITY, unsigned(i + 1));
            if (filled != (i < 3))
                code = 10 + i;
        }
        for (int i = 0; i < 3 && !code; i++)
            if (!Holds(i + 1, BUF_CAPACITY, unsigned(i + 1)))
                code = 20 + i;
        CloseBuf();
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Storing into a mapped page for which the disk has no room can raise SIGBUS; a child ended
    // that way is reported here with its signal.
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no file system of the test's own here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(StoreTest, CloseBufReleasesEverything)
{
    ASSERT_EQ(InitWithPages(121), 0);
    // One buffer of each kind, so that closing has pages, a file and memory to give back.
    int e = AllocBuf(BUF_CAPACITY, STORE_EMS);
    int f = AllocBuf(BUF_CAPACITY, STORE_FILE);
    int m = AllocBuf(500, STORE_MEMORY);
    EXPECT_TRUE(Fill(e, BUF_CAPACITY, 1));
    EXPECT_TRUE(Fill(f, BUF_CAPACITY, 2));
    EXPECT_TRUE(Fill(m, 500, 3));
    std::string name = BufferFileName();
    EXPECT_TRUE(FileExists(name));
    // The store takes its 100 pages when it is set up and not buffer by buffer, so the manager is
    // down to 21 whatever is allocated.
    EXPECT_EQ(EmsFreePages(), 21);
    CloseBuf();
    EXPECT_FALSE(FileExists(name));
    EXPECT_TRUE(ListDir(dir).empty());
    EXPECT_STREQ(BufferFileName(), "");
    EXPECT_FALSE(EmsInUse());
    EXPECT_EQ(EmsFreeKB(), 0);
    EXPECT_EQ(EmsFreePages(), 121);
    // Old handles and new allocations are refused after closing, just as before the first InitBuf.
    EXPECT_EQ(WriteBuf(e, "x", 0, 1), -1);
    EXPECT_EQ(AllocBuf(1, STORE_MEMORY), -1);
    CloseBuf();                                 // twice does no harm
    // The store can be set up again after closing, and its page runs start from 0 once more.
    EXPECT_EQ(InitBuf(STORE_EMS), 0);
    EXPECT_EQ(BufferFirstPage(AllocBuf(100, STORE_EMS)), 0);
}

TEST_F(StoreTest, InitBufAgainStartsAfresh)
{
    ASSERT_EQ(InitWithPages(121), 0);
    int f = AllocBuf(100, STORE_FILE);
    EXPECT_TRUE(Fill(f, 100, 1));
    AllocBuf(100, STORE_MEMORY);
    std::string name = BufferFileName();
    // Setting up a store that is still open must first release the old one: its file is deleted,
    // its handles are free and the budget is back at the full 100 pages. If the old pages were not
    // returned first, the manager would have only 21 to offer.
    EXPECT_EQ(InitBuf(STORE_EMS), 0);
    EXPECT_FALSE(FileExists(name));
    EXPECT_EQ(EmsFreeKB(), 100 * 16);
    EXPECT_EQ(BufferPlaceOf(f), PLACE_FREE);
}

}  // namespace
