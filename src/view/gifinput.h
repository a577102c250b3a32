// A GIF file read for giflib through a buffer whose file offset is known: the loader
// reads its files so, and the animation, which also seeks to a frame's records.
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
