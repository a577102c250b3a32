// Resize: a copy of the current image scaled by sampling, written as a new GIF file.
#pragma once
#include <cstdint>

struct ImageRecord;

constexpr int RESIZE_MIN = 10;              // the largest size is the image limit
constexpr int RESIZE_ENTRY = 40;            // the dialog's entry: 39 characters and a zero
constexpr int ROW_WRITER_BYTES = 1024;

// The largest i with 2 <= i < min(a, b) dividing both a and b; 1 when none does.
int CommonDivisor(int a, int b);

// Write-behind buffer for the short rows of the scaling passes.
struct RowWriter {
    uint8_t buffer[ROW_WRITER_BYTES];
    int fill = 0;
};
int RowWrite(RowWriter &writer, int fd, const uint8_t *bytes, int n);  // n, or -1
int RowFlush(RowWriter &writer, int fd);    // 0, or -1 when the write came up short

// Which source pixel each of n output pixels takes, for a source of size pixels:
// SPEED ('s') with the ratio step/over (in 16 bits), PRECISION ('p') exactly.
struct SampleRatio {
    unsigned numerator = 1;                 // output side (hn, vn)
    unsigned denominator = 1;               // source side (hd, vd)
};
SampleRatio SpeedRatio(int source, int target);
void SampleIndices(int source, int target, char option, uint16_t *indices);

// option 'p' PRECISION, anything else SPEED. 0, or -1 with lastError set.
int ResizeGif(const char *source, const char *output, const ImageRecord *record, int width,
              int height, char option);
void Resize();                              // the menu command
