// The expanded-memory manager: functions 40h to 46h with the manager's status codes,
// a pool of 16 KB logical pages and a 64 KB page frame of four physical pages in which
// mapped pages really appear.
#pragma once
#include <cstdint>

struct EmmRegisters {
    uint16_t ax, bx, dx;
};

constexpr int EMM_PAGE_BYTES = 16384;

bool EmmInstalled();                        // the manager's device name test
void EmmCall(EmmRegisters &regs);           // function in AH; status in AH on return
uint8_t *EmmPageFrame();                    // the frame's address (four pages)
void ResetEmm(int pages);                   // for tests: pages in the pool, 0 = absent
