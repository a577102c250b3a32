// A GIF file read for giflib through a buffer whose file offset is known: the loader
// reads its files so, and the animation, which also seeks to a frame's records. And what
// every reader of the format shares: skipping extensions, the rows of interlaced images.
#pragma once
#include <cstdint>

#include <gif_lib.h>

struct GifInput {
    int fd = -1;
    uint8_t *buffer = nullptr;              // the caller's, size bytes
    int size = 0;
    int64_t base = 0;                       // file offset of the buffer's first byte
    int next = 0, end = 0;
};

// Opens a regular file (a FIFO or a device is a file that cannot be opened) and giflib
// on it; none when either fails, and nothing then stays open.
GifFileType *OpenGifInput(GifInput &in, const char *name, uint8_t *buffer, int size);
void CloseGifInput(GifInput &in, GifFileType *&gif);
int64_t GifInputPosition(const GifInput &in);
// Between records giflib holds nothing of the stream, so reading on from another
// record's offset is reading that record.
bool SeekGifInput(GifInput &in, int64_t offset);

// The sub-blocks of an extension after data, its first, read and dropped; and a whole
// extension so. False when the file breaks off.
bool SkipSubBlocks(GifFileType *gif, GifByteType *data);
bool SkipExtension(GifFileType *gif);

// Interlaced images hold their rows in four passes: every 8th row from row 0, every
// 8th from row 4, every 4th from row 2, every 2nd from row 1. The row of the image that
// the n-th row of the file is (for every reader of GIF files).
int InterlacedRow(int n, int height);

