// The expanded-memory manager: functions 40h to 46h with the manager's status codes,
// a pool of 16 KB logical pages and a 64 KB page frame of four physical pages in which
// mapped pages really appear.
#pragma once
#include <cstdint>

// The function numbers, passed in AH.
enum EmmFunction : uint8_t {
    EMM_GET_STATUS = 0x40,
    EMM_GET_PAGE_FRAME = 0x41,              // the frame's segment in BX
    EMM_GET_PAGE_COUNTS = 0x42,             // unallocated pages in BX, total in DX
    EMM_ALLOCATE_PAGES = 0x43,              // BX pages; the handle in DX
    EMM_MAP_PAGE = 0x44,                    // physical page in AL, logical in BX, handle DX
    EMM_DEALLOCATE_PAGES = 0x45,            // handle in DX
    EMM_GET_VERSION = 0x46,                 // BCD in AL
};

// The manager's status codes, returned in AH.
enum EmmCode : uint8_t {
    EMM_OK = 0x00,
    EMM_SOFTWARE = 0x80,
    EMM_BAD_HANDLE = 0x83,
    EMM_BAD_FUNCTION = 0x84,
    EMM_NO_HANDLES = 0x85,
    EMM_TOO_MANY_PAGES = 0x87,              // more than the pool holds
    EMM_NOT_ENOUGH_FREE = 0x88,             // more than is unallocated
    EMM_ZERO_PAGES = 0x89,
    EMM_LOGICAL_RANGE = 0x8A,
    EMM_PHYSICAL_RANGE = 0x8B,
};

struct EmmRegisters {
    uint16_t ax, bx, dx;
};

constexpr int EMM_PAGE_BYTES = 16384;
constexpr int EMM_PHYSICAL_PAGES = 4;
constexpr int EMM_DEFAULT_PAGES = 16384;    // 256 MB
constexpr int EMM_MAX_PAGES = 0xFFFF;       // what BX can report

bool EmmInstalled();                        // the manager's device name test
void EmmCall(EmmRegisters &regs);           // function in AH; status in AH on return

constexpr uint16_t EmmAx(EmmFunction function, uint8_t al = 0)
{
    return uint16_t(function << 8 | al);
}
uint8_t *EmmPageFrame();                    // the frame's address (four pages)
// For tests: pages in the pool, 0 = absent; a negative count reads LUMORAMA_EMS_PAGES
// again on the next use. Releases every allocation and empties the frame.
void ResetEmm(int pages);

// For tests and benchmarks.
long EmmCallCount();                        // manager calls since ResetEmm
int EmmMappedPage(int physical);            // logical page shown there, or -1
long EmmCommittedPages();                   // pages that hold storage
