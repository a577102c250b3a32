// The expanded-memory layer over the manager: statuses, texts, the one allocation and
// the map requests it issues.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/devices/devices.h"
#include "store/emsaccess.h"

namespace {

// Exercises the layer that holds the program's single expanded-memory allocation, on a manager set
// up with 64 pages. Requests go through the layer to the manager, whose codes come back as the
// layer's statuses, in the return value or in the shared emsStatus. Several tests also ask the
// manager directly for its call count and mapped pages, to see what the layer really requested.
// Both sides are reset around each fixture test, because an allocation left standing would make
// the next one fail.
struct EmsTest : testing::Test {
    void SetUp() override
    {
        ResetEmm(64);
        ResetEmsAccess();
    }
    void TearDown() override
    {
        ResetEmsAccess();
        ResetEmm(-1);
    }
};

TEST(EmsTexts, EveryStatusHasItsTextAndNothingElseHasOne)
{
    const char *texts[16] = {
        "No error", "Expanded memory not installed", "No free expanded memory pages",
        "Software malfunction", "Hardware malfunction",
        "EMS memory already allocated by this program", "No EMM handle free",
        "Insufficient EMS pages to fill request", "Attempt to allocate 0 pages",
        "EMS memory not allocated", "'EmsSave' called without 'EmsRestore'",
        "Logical page out of range allocated to process", "No room in EMM save area",
        "'EmsSave' already called by program", "'EmsRestore' called without prior 'EmsSave'",
        "General Error",
    };
    for (int status = 0; status < 16; status++)
        EXPECT_STREQ(EmsErrorText(status), texts[status]) << status;
    // Numbers outside 0 to 15 give a null pointer, so a caller must not print the result
    // unchecked.
    EXPECT_EQ(EmsErrorText(16), nullptr);
    EXPECT_EQ(EmsErrorText(-1), nullptr);
}

TEST(EmsTexts, ManagerCodesTranslate)
{
    // Indexed by code minus 80h. Codes 87h and 88h, more pages than exist and more than are free,
    // both become status 7.
    const int statuses[] = {3, 4, 15, 15, 15, 6, 10, 7, 7, 8, 11, 15, 12, 13, 14};
    for (int code = 0x80; code <= 0x8E; code++)
        EXPECT_EQ(EmsStatusForCode(code), statuses[code - 0x80]) << std::hex << code;
    // Code 00h also becomes the general error, so success has to be recognised before a code is
    // translated.
    for (int code : {0x00, 0x7F, 0x8F, 0x90, 0xFF})
        EXPECT_EQ(EmsStatusForCode(code), 15) << std::hex << code;
}

TEST_F(EmsTest, WithoutAManagerEveryOperationFailsWithStatusOne)
{
    ResetEmm(0);
    EXPECT_EQ(EmsInstalled(), 0);
    // Failure is -1 because 0 is a valid number of free pages.
    EXPECT_EQ(EmsFreePages(), -1);
    EXPECT_EQ(emsStatus, 1);
    EXPECT_STREQ(EmsErrorText(emsStatus), "Expanded memory not installed");
    // Cleared so that the 1 seen next must come from the call in between.
    emsStatus = 0;
    EXPECT_EQ(EmsAlloc(4), nullptr);
    EXPECT_EQ(emsStatus, 1);
    EXPECT_EQ(EmsMapPages(0, 1, EMS_NO_PAGE, EMS_NO_PAGE), 1);
    EXPECT_EQ(EmsFree(), 1);
    emsStatus = 0;
    EXPECT_EQ(EmsPeekPage(0), nullptr);
    EXPECT_EQ(emsStatus, 1);
    // The layer notices the missing manager by itself and sends it no request.
    EXPECT_EQ(EmmCallCount(), 0);
}

TEST_F(EmsTest, OneAllocationStandsUntilFreed)
{
    EXPECT_EQ(EmsFreePages(), 64);
    uint8_t *frame = EmsAlloc(10);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame, EmmPageFrame());
    EXPECT_EQ(emsStatus, 0);
    EXPECT_EQ(EmsFreePages(), 54);

    // The second request is refused with status 5 even though 54 pages are free, and it takes none
    // of them.
    EXPECT_EQ(EmsAlloc(10), nullptr);
    EXPECT_EQ(emsStatus, 5);
    EXPECT_EQ(EmsFreePages(), 54);

    EXPECT_EQ(EmsFree(), 0);
    EXPECT_EQ(EmsFreePages(), 64);
    EXPECT_EQ(EmsFree(), 9);
    EXPECT_EQ(emsStatus, 9);
    // The missing allocation is reported even when no page is asked for.
    EXPECT_EQ(EmsMapPages(0, EMS_NO_PAGE, EMS_NO_PAGE, EMS_NO_PAGE), 9);
    emsStatus = 0;
    EXPECT_EQ(EmsPeekPage(0), nullptr);
    EXPECT_EQ(emsStatus, 9);
}

// A refused request leaves no allocation mark behind: the next request is served.
TEST_F(EmsTest, RefusedAllocationsLeaveNothingStanding)
{
    struct Case {
        int pages;
        // 65 is one more than the pool holds; -1 ends with the same status as a request that is
        // too large.
        int status;
    } cases[] = {{0, 8}, {65, 7}, {-1, 7}};
    for (const Case &c : cases) {
        EXPECT_EQ(EmsAlloc(c.pages), nullptr) << c.pages;
        EXPECT_EQ(emsStatus, c.status) << c.pages;
    }
    EXPECT_STREQ(EmsErrorText(8), "Attempt to allocate 0 pages");
    EXPECT_EQ(EmsFree(), 9);
    // Getting all 64 pages shows that the refused requests kept none.
    EXPECT_NE(EmsAlloc(64), nullptr);
    EXPECT_EQ(EmsFreePages(), 0);
}

TEST_F(EmsTest, MapIssuesOneRequestPerPageNotFFFFh)
{
    ASSERT_NE(EmsAlloc(20), nullptr);
    // Gives physical pages 2 and 3 known contents, which the next operation must leave alone.
    ASSERT_EQ(EmsMapPages(EMS_NO_PAGE, EMS_NO_PAGE, 3, 4), 0);
    long before = EmmCallCount();
    // FFFFh here means "leave this physical page as it is", whereas the manager's own map function
    // takes it as a request to unmap.
    EXPECT_EQ(EmsMapPages(10, 11, 0xFFFF, 0xFFFF), 0);
    EXPECT_EQ(EmmCallCount() - before, 2);
    EXPECT_EQ(EmmMappedPage(0), 10);
    EXPECT_EQ(EmmMappedPage(1), 11);
    EXPECT_EQ(EmmMappedPage(2), 3);
    EXPECT_EQ(EmmMappedPage(3), 4);

    before = EmmCallCount();
    EXPECT_EQ(EmsMapPages(19, 20, 0, 1), 11);   // page 20 is past the allocation
    EXPECT_EQ(emsStatus, 11);
    EXPECT_EQ(EmmCallCount() - before, 2);      // the first failure ends the operation
    // Page 19 stays mapped: a failed operation does not undo the requests that came before the
    // failure.
    EXPECT_EQ(EmmMappedPage(0), 19);
    EXPECT_EQ(EmmMappedPage(2), 3);
}

TEST_F(EmsTest, MappedPagesAppearInTheFrame)
{
    uint8_t *frame = EmsAlloc(4);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(EmsMapPages(0, 1, 2, 3), 0);
    for (int physical = 0; physical < 4; physical++)
        std::memset(frame + physical * EMM_PAGE_BYTES, 'a' + physical, EMM_PAGE_BYTES);
    // The reverse order puts logical page 3, filled with 'd', into physical page 0, and 'a' into
    // physical page 3.
    ASSERT_EQ(EmsMapPages(3, 2, 1, 0), 0);
    for (int physical = 0; physical < 4; physical++)
        EXPECT_EQ(frame[physical * EMM_PAGE_BYTES + 100], 'a' + 3 - physical);
    // Mapped for reading, the pages show the same; two requests for two pages.
    long before = EmmCallCount();
    ASSERT_EQ(EmsMapPagesToRead(1, 0, EMS_NO_PAGE, EMS_NO_PAGE), 0);
    EXPECT_EQ(EmmCallCount() - before, 2);
    EXPECT_EQ(frame[100], 'b');
    EXPECT_EQ(frame[EMM_PAGE_BYTES + 100], 'a');
    EXPECT_EQ(EmsMapPagesToRead(1, 4, EMS_NO_PAGE, EMS_NO_PAGE), 11);   // past the allocation
    // Looked up instead of mapped, a page shows the same bytes and the frame stays.
    const uint8_t *page = EmsPeekPage(3);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(emsStatus, 0);
    EXPECT_EQ(page[100], 'd');
    // The failed request had already mapped page 1 again into physical page 0, and physical page 1
    // kept page 0, so the frame is as it was.
    EXPECT_EQ(EmmMappedPage(0), 1);
    EXPECT_EQ(EmmMappedPage(1), 0);
    EXPECT_EQ(EmsPeekPage(4), nullptr);
    EXPECT_EQ(emsStatus, 11);
}

}  // namespace
