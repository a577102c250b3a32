// The expanded-memory manager: functions 40h to 46h with the manager's status codes,
// a pool of 16 KB logical pages and a 64 KB page frame of four physical pages in which
// mapped pages really appear.
#pragma once
#include <cstdint>

struct EmmRegisters {
    uint16_t ax, bx, dx;
};

constexpr int EMM_PAGE_BYTES = 16384;
constexpr int EMM_PHYSICAL_PAGES = 4;
constexpr int EMM_DEFAULT_PAGES = 16384;    // 256 MB
constexpr int EMM_MAX_PAGES = 0xFFFF;       // what BX can report

bool EmmInstalled();                        // the manager's device name test
void EmmCall(EmmRegisters &regs);           // function in AH; status in AH on return
uint8_t *EmmPageFrame();                    // the frame's address (four pages)
// For tests: pages in the pool, 0 = absent; a negative count reads LUMORAMA_EMS_PAGES
// again on the next use. Releases every allocation and empties the frame.
void ResetEmm(int pages);

// For tests and benchmarks.
long EmmCallCount();                        // manager calls since ResetEmm
int EmmMappedPage(int physical);            // logical page shown there, or -1
long EmmCommittedPages();                   // pages that hold storage
