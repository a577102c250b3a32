// The row store: numbered buffers of up to 32736 bytes in expanded memory or in one
// temporary buffer file.
#pragma once
#include <cstdint>

#include "base/storage.h"

constexpr int BUF_CAPACITY = 32736;
// Handles 1 .. 31999: room for 150 images of 1165 x 859 (31 blocks each) and more;
// a handle still fits the 16-bit slots of an image record.
constexpr int BUF_HANDLES = 32000;
enum BufferPlace { PLACE_FREE = 0, PLACE_MEMORY = 1, PLACE_EMS = 2, PLACE_FILE = 3 };

int InitBuf(int kind);
int AllocBuf(unsigned size, int kind);
int WriteBuf(int handle, const void *source, uint32_t offset, unsigned count);
int ReadBuf(int handle, void *destination, uint32_t offset, unsigned count);
// Part of each of some rows: `rows` runs of count bytes, stride bytes apart from offset
// on, into destination pitch bytes apart (the view's columns of a block's rows, into
// the screen's rows, or one after another when pitch is count). rows x count, or -1
// under the checks of ReadBuf for the bytes from the first run's start to the last
// one's end.
int ReadBufRows(int handle, void *destination, unsigned pitch, uint32_t offset, unsigned count,
                unsigned stride, unsigned rows);
void FreeBuf(int handle);
void CloseBuf();
long EmsFreeKB();
bool EmsInUse();                            // expanded memory set up for the store
int BufferPlaceOf(int handle);              // for tests and the memory report
const char *BufferFileName();               // "" before InitBuf
int BufferFirstPage(int handle);            // first page of the entry's run, or -1
long BufferFileRegion(int handle);          // offset of the entry's file region, or -1
