// Access to the expanded-memory manager, with status numbers 0 .. 15.
#pragma once
#include <cstdint>

constexpr uint16_t EMS_NO_PAGE = 0xFFFF;

extern int emsStatus;
int EmsInstalled();
int EmsFreePages();                         // -1 on failure
uint8_t *EmsAlloc(int pages);               // the page frame, or none
int EmsMapPages(uint16_t p0, uint16_t p1, uint16_t p2, uint16_t p3);
// The same for a caller that only reads through the pages until it maps them again:
// the manager then need not copy them back (its function 5Fh).
int EmsMapPagesToRead(uint16_t p0, uint16_t p1, uint16_t p2, uint16_t p3);
// Where logical page `page` can be read now without a mapping (the manager's own
// call); none, with the status set, on failure. Good until the next call of this layer.
const uint8_t *EmsPeekPage(uint16_t page);
// The same for `count` pages from `page` on as one piece; none with the status 0
// where the frame shows one of them (then look each page up).
const uint8_t *EmsPeekRun(uint16_t page, uint16_t count);
int EmsFree();
const char *EmsErrorText(int status);       // none outside 0 .. 15
int EmsStatusForCode(int managerCode);      // manager code (80h ..) to status
void ResetEmsAccess();
