// The expanded-memory manager: its functions, status codes, page frame and pool.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/devices/devices.h"

namespace {

EmmRegisters Call(uint16_t ax, uint16_t bx = 0, uint16_t dx = 0)
{
    EmmRegisters regs{ax, bx, dx};
    EmmCall(regs);
    return regs;
}

int Code(const EmmRegisters &regs)
{
    return regs.ax >> 8;
}

uint16_t Allocate(int pages)
{
    EmmRegisters r = Call(0x4300, uint16_t(pages));
    EXPECT_EQ(Code(r), 0) << pages << " pages";
    return r.dx;
}

void Map(int physical, int page, uint16_t handle)
{
    EXPECT_EQ(Code(Call(uint16_t(0x4400 | physical), uint16_t(page), handle)), 0);
}

struct EmmTest : testing::Test {
    void SetUp() override { ResetEmm(64); }
    void TearDown() override { ResetEmm(-1); }
};

TEST_F(EmmTest, StatusFrameCountsAndVersion)
{
    EXPECT_TRUE(EmmInstalled());
    EXPECT_NE(EmmPageFrame(), nullptr);
    EXPECT_EQ(Code(Call(0x4000)), 0);
    EXPECT_EQ(Code(Call(0x4100)), 0);
    EmmRegisters counts = Call(0x4200);
    EXPECT_EQ(Code(counts), 0);
    EXPECT_EQ(counts.bx, 64);
    EXPECT_EQ(counts.dx, 64);
    EmmRegisters version = Call(0x4600);
    EXPECT_EQ(Code(version), 0);
    EXPECT_EQ(version.ax & 0xFF, 0x40);
    EXPECT_EQ(Code(Call(0x4700)), 0x84);        // not a function of this manager
    EXPECT_EQ(EmmCallCount(), 5);
}

TEST_F(EmmTest, AllocationCodes)
{
    struct Case {
        int pages;
        int code;
        int freeAfter;
    } cases[] = {
        {0, 0x89, 64}, {65, 0x87, 64}, {40, 0x00, 24}, {25, 0x88, 24}, {24, 0x00, 0}, {1, 0x88, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Code(Call(0x4300, uint16_t(c.pages))), c.code) << c.pages << " pages";
        EXPECT_EQ(Call(0x4200).bx, c.freeAfter) << c.pages << " pages";
    }
}

TEST_F(EmmTest, MappingCodes)
{
    uint16_t handle = Allocate(4);
    struct Case {
        int physical, page;
        uint16_t handle;
        int code;
    } cases[] = {
        {0, 0, handle, 0x00}, {3, 3, handle, 0x00}, {0, 4, handle, 0x8A}, {4, 0, handle, 0x8B},
        {0, 0, uint16_t(handle + 1), 0x83}, {0, 0, 0, 0x83},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Code(Call(uint16_t(0x4400 | c.physical), uint16_t(c.page), c.handle)), c.code)
            << c.physical << " " << c.page << " " << c.handle;
    EXPECT_EQ(Code(Call(0x4500, 0, handle)), 0);
    EXPECT_EQ(Code(Call(0x4500, 0, handle)), 0x83);
    EXPECT_EQ(Code(Call(0x4400, 0, handle)), 0x83);
    EXPECT_EQ(Call(0x4200).bx, 64);
}

// What is written through the frame is in its logical page after the page was mapped
// out and in again, in any physical page, and no other page sees it.
TEST_F(EmmTest, PagesKeepWhatWasWrittenThroughTheFrame)
{
    uint16_t a = Allocate(8), b = Allocate(8);
    uint8_t *frame = EmmPageFrame();
    for (uint16_t handle : {a, b})
        for (int page = 0; page < 8; page++) {
            Map(page % 4, page, handle);
            std::memset(frame + (page % 4) * EMM_PAGE_BYTES, handle * 16 + page, EMM_PAGE_BYTES);
        }
    for (uint16_t handle : {b, a})
        for (int page = 7; page >= 0; page--) {
            int physical = (page + 1) % 4;      // another physical page than when written
            Map(physical, page, handle);
            const uint8_t *window = frame + physical * EMM_PAGE_BYTES;
            EXPECT_EQ(window[0], handle * 16 + page);
            EXPECT_EQ(window[EMM_PAGE_BYTES - 1], handle * 16 + page);
        }
}

TEST_F(EmmTest, PageMappedIntoASecondPhysicalPageLeavesTheFirst)
{
    uint16_t handle = Allocate(2);
    uint8_t *frame = EmmPageFrame();
    Map(0, 1, handle);
    frame[5] = 77;
    Map(1, 1, handle);
    EXPECT_EQ(EmmMappedPage(0), -1);
    EXPECT_EQ(EmmMappedPage(1), 1);
    EXPECT_EQ(frame[EMM_PAGE_BYTES + 5], 77);
    frame[EMM_PAGE_BYTES + 6] = 78;
    Map(2, 0, handle);
    Map(1, 0, handle);
    Map(3, 1, handle);
    EXPECT_EQ(frame[3 * EMM_PAGE_BYTES + 5], 77);
    EXPECT_EQ(frame[3 * EMM_PAGE_BYTES + 6], 78);
}

TEST_F(EmmTest, UnmappedPageIsWrittenBack)
{
    uint16_t handle = Allocate(1);
    uint8_t *frame = EmmPageFrame();
    Map(2, 0, handle);
    frame[2 * EMM_PAGE_BYTES] = 9;
    EXPECT_EQ(Code(Call(0x4402, 0xFFFF, handle)), 0);
    EXPECT_EQ(EmmMappedPage(2), -1);
    frame[2 * EMM_PAGE_BYTES] = 0;
    Map(0, 0, handle);
    EXPECT_EQ(frame[0], 9);
}

void MapToRead(int physical, int page, uint16_t handle)
{
    EXPECT_EQ(Code(Call(uint16_t(0x5F00 | physical), uint16_t(page), handle)), 0);
}

// A page is copied back when it is mapped out unless every mapping since it was copied in
// was one for reading (5Fh): a mapping for reading neither loses what was written nor
// stops a later write from going back. Each case writes a byte through the frame at some
// step, maps pages around, and looks at what page 0 holds in the end.
TEST_F(EmmTest, OnlyPagesMappedForReadingAloneAreNotCopiedBack)
{
    enum Step { WRITE_MAP, READ_MAP, POKE, READ_MAP_ELSEWHERE, OTHER_PAGE, UNMAP };
    struct Case {
        const char *what;
        std::vector<Step> steps;            // on page 0 in physical page 0
        bool kept;
    } cases[] = {
        {"written, then mapped for reading where it shows",
         {WRITE_MAP, POKE, READ_MAP, OTHER_PAGE}, true},
        {"mapped for reading, then for writing, then written",
         {READ_MAP, WRITE_MAP, POKE, OTHER_PAGE}, true},
        {"written, then mapped for reading into another physical page",
         {WRITE_MAP, POKE, READ_MAP_ELSEWHERE, OTHER_PAGE}, true},
        {"written and unmapped", {WRITE_MAP, POKE, UNMAP}, true},
        {"written through a page mapped for reading only", {READ_MAP, POKE, OTHER_PAGE}, false},
        {"the same, unmapped", {READ_MAP, POKE, UNMAP}, false},
    };
    uint8_t *frame = EmmPageFrame();
    for (const Case &c : cases) {
        ResetEmm(64);
        uint16_t handle = Allocate(4);
        Map(0, 0, handle);                  // page 0 holds 1
        frame[100] = 1;
        Map(0, 1, handle);
        for (Step step : c.steps) {
            switch (step) {
            case WRITE_MAP: Map(0, 0, handle); break;
            case READ_MAP: MapToRead(0, 0, handle); break;
            case POKE: frame[100] = 2; break;
            case READ_MAP_ELSEWHERE: MapToRead(2, 0, handle); break;
            case OTHER_PAGE:                // out of physical pages 0 and 2
                Map(0, 3, handle);
                Map(2, 2, handle);
                break;
            case UNMAP: EXPECT_EQ(Code(Call(0x4400, 0xFFFF, handle)), 0); break;
            }
        }
        MapToRead(1, 0, handle);
        EXPECT_EQ(frame[EMM_PAGE_BYTES + 100], c.kept ? 2 : 1) << c.what;
    }
}

// Pages hold storage only once mapped, and a fresh allocation never shows an old one's bytes.
TEST_F(EmmTest, PoolIsCommittedOnlyAsUsedAndFreshPagesAreClear)
{
    ResetEmm(EMM_DEFAULT_PAGES);
    uint16_t big = Allocate(EMM_DEFAULT_PAGES);
    EXPECT_EQ(EmmCommittedPages(), 0);
    Map(0, 100, big);
    Map(1, 16383, big);
    EXPECT_EQ(EmmCommittedPages(), 2);
    std::memset(EmmPageFrame(), 0xAB, 2 * EMM_PAGE_BYTES);
    EXPECT_EQ(Code(Call(0x4500, 0, big)), 0);
    EXPECT_EQ(EmmCommittedPages(), 0);

    uint16_t fresh = Allocate(EMM_DEFAULT_PAGES);
    Map(0, 100, fresh);
    Map(1, 16383, fresh);
    const uint8_t *frame = EmmPageFrame();
    for (int i = 0; i < 2 * EMM_PAGE_BYTES; i += 997)
        ASSERT_EQ(frame[i], 0) << i;
}

// The frame stays where it is through resets, so a pointer the row store keeps for the
// run stays good.
TEST_F(EmmTest, FrameKeepsItsAddressAndFreshPagesAreClearAfterAReset)
{
    uint8_t *frame = EmmPageFrame();
    uint16_t handle = Allocate(2);
    Map(0, 0, handle);
    Map(1, 1, handle);
    std::memset(frame, 0x5A, 2 * EMM_PAGE_BYTES);
    ResetEmm(64);
    EXPECT_EQ(EmmPageFrame(), frame);
    handle = Allocate(2);
    Map(0, 1, handle);
    Map(1, 0, handle);
    for (int i = 0; i < 2 * EMM_PAGE_BYTES; i += 331)
        ASSERT_EQ(frame[i], 0) << i;
}

// Handles freed in between leave holes in the pool: a later allocation takes pages
// another handle had, and reads them as zeros, while the handle that stayed keeps its bytes.
TEST_F(EmmTest, PagesOfAFreedHandleComeBackClearToTheNextOwner)
{
    uint8_t *frame = EmmPageFrame();
    uint16_t first = Allocate(3), kept = Allocate(3);
    for (uint16_t handle : {first, kept})
        for (int page = 0; page < 3; page++) {
            Map(page, page, handle);
            std::memset(frame + page * EMM_PAGE_BYTES, 0xC0 + handle, EMM_PAGE_BYTES);
        }
    EXPECT_EQ(EmmCommittedPages(), 6);
    EXPECT_EQ(Code(Call(0x4500, 0, first)), 0);
    EXPECT_EQ(EmmCommittedPages(), 3);
    uint16_t next = Allocate(61);                // all that is free, the freed pages too
    for (int page = 0; page < 61; page++) {
        Map(page % 4, page, next);
        ASSERT_EQ(frame[(page % 4) * EMM_PAGE_BYTES + 4321], 0) << page;
    }
    for (int page = 0; page < 3; page++) {
        Map(3, page, kept);
        EXPECT_EQ(frame[3 * EMM_PAGE_BYTES + 17], 0xC0 + kept) << page;
    }
}

// A reader that looks a page up instead of mapping it sees what was last written through
// the frame, while the page shows there and after it has left; a page never mapped reads
// as zeros and takes no storage for it; a refused look-up gives the mapping's code.
TEST_F(EmmTest, PeekedPagesShowTheLatestBytes)
{
    uint16_t handle = Allocate(4);
    uint8_t *frame = EmmPageFrame();
    const uint8_t *bytes = nullptr;
    ASSERT_EQ(EmmPeekPage(handle, 3, &bytes), 0);
    EXPECT_EQ(bytes[0] | bytes[EMM_PAGE_BYTES - 1], 0);
    EXPECT_EQ(EmmCommittedPages(), 0);

    Map(1, 2, handle);
    frame[EMM_PAGE_BYTES + 10] = 41;
    ASSERT_EQ(EmmPeekPage(handle, 2, &bytes), 0);
    EXPECT_EQ(bytes[10], 41) << "while it shows";
    Map(1, 0, handle);                      // page 2 leaves the frame
    frame[EMM_PAGE_BYTES + 10] = 99;        // page 0's byte
    ASSERT_EQ(EmmPeekPage(handle, 2, &bytes), 0);
    EXPECT_EQ(bytes[10], 41) << "after it left";
    MapToRead(2, 2, handle);
    ASSERT_EQ(EmmPeekPage(handle, 0, &bytes), 0);
    EXPECT_EQ(bytes[10], 99);

    struct Case {
        uint16_t handle, page;
        int code;
    } refused[] = {{handle, 4, 0x8A}, {uint16_t(handle + 1), 0, 0x83}, {0, 0, 0x83}};
    for (const Case &c : refused) {
        EXPECT_EQ(EmmPeekPage(c.handle, c.page, &bytes), c.code) << c.handle << " " << c.page;
        EXPECT_EQ(bytes, nullptr);
    }
}

// A run of pages looked up at once is the pages' own bytes one after another, and none
// (with no error) while the frame shows one of them.
TEST_F(EmmTest, PeekedRunsAreThePagesInARowUnlessTheFrameShowsOne)
{
    uint16_t handle = Allocate(4);
    uint8_t *frame = EmmPageFrame();
    Map(0, 1, handle);
    Map(1, 2, handle);
    frame[10] = 11;                         // page 1
    frame[EMM_PAGE_BYTES + 10] = 22;        // page 2
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(1);
    EXPECT_EQ(EmmPeekPages(handle, 0, 2, &bytes), 0);
    EXPECT_EQ(bytes, nullptr) << "page 1 shows";
    EXPECT_EQ(EmmPeekPages(handle, 2, 2, &bytes), 0);
    EXPECT_EQ(bytes, nullptr) << "page 2 shows";
    Map(0, 3, handle);                      // pages 1 and 2 go back
    Map(1, 0xFFFF, handle);
    ASSERT_EQ(EmmPeekPages(handle, 1, 2, &bytes), 0);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[10], 11);
    EXPECT_EQ(bytes[EMM_PAGE_BYTES + 10], 22);
    ASSERT_EQ(EmmPeekPages(handle, 0, 1, &bytes), 0);
    EXPECT_EQ(bytes[0], 0) << "never mapped";

    struct Case {
        uint16_t handle, page, count;
        int code;
    } refused[] = {{handle, 3, 2, 0x8A}, {handle, 0, 0, 0x8A}, {handle, 0xFFFF, 2, 0x8A},
                   {uint16_t(handle + 1), 0, 1, 0x83}, {0, 0, 1, 0x83}};
    for (const Case &c : refused) {
        EXPECT_EQ(EmmPeekPages(c.handle, c.page, c.count, &bytes), c.code)
            << c.handle << " " << c.page << " " << c.count;
        EXPECT_EQ(bytes, nullptr);
    }
}

TEST(EmmEnvironment, PagesComeFromTheEnvironmentOnFirstUse)
{
    struct Case {
        const char *value;                  // none: unset
        int pages;
    } cases[] = {
        {nullptr, EMM_DEFAULT_PAGES}, {"7", 7}, {"0", 0}, {"", EMM_DEFAULT_PAGES},
        {"lots", EMM_DEFAULT_PAGES}, {"-3", EMM_DEFAULT_PAGES}, {"999999", EMM_MAX_PAGES},
    };
    const char *old = std::getenv("LUMORAMA_EMS_PAGES");
    std::string saved = old ? old : "";
    for (const Case &c : cases) {
        if (c.value)
            setenv("LUMORAMA_EMS_PAGES", c.value, 1);
        else
            unsetenv("LUMORAMA_EMS_PAGES");
        ResetEmm(-1);
        EXPECT_EQ(EmmInstalled(), c.pages > 0) << (c.value ? c.value : "unset");
        EXPECT_EQ(EmmPageFrame() != nullptr, c.pages > 0);
        if (c.pages > 0) {
            EXPECT_EQ(Call(0x4200).dx, c.pages) << (c.value ? c.value : "unset");
        }
    }
    if (old)
        setenv("LUMORAMA_EMS_PAGES", saved.c_str(), 1);
    else
        unsetenv("LUMORAMA_EMS_PAGES");
    ResetEmm(-1);
}

}  // namespace
