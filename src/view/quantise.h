// Colour counting and quantising: a histogram of colours by value that allocates
// nothing while it counts, and a median cut by least squared error settled by k-means.
// The animation merges its frames' tables into one palette with them.
#pragma once
#include <cstdint>

// Colour counts by value; when there are too many values the precision drops a bit a
// channel (colours then merge into the mean of their bin). Both tables of slots, the
// second for a drop of precision, are taken before the counting: it allocates nothing.
constexpr int SLOTS = 1 << 16, SLOT_LIMIT = SLOTS / 2;

struct Slots {
    uint32_t keys[SLOTS];                   // value + 1, 0 for an empty slot
    double sums[SLOTS][4];                  // weight, red, green, blue sums
};

struct Histogram {
    Slots *slots = nullptr;
    Slots *spare = nullptr;                 // where a drop of precision puts them
    int count = 0;
    int shift = 0;                          // bits dropped from each channel
};

struct Swatch {
    double rgb[3];
    double weight;
};

bool OpenHistogram(Histogram &h);           // false without memory
void CloseHistogram(Histogram &h);
void AddColour(Histogram &h, const uint8_t *rgb, double weight);
// Median cut, then a few rounds of k-means to settle the colours where the weight is.
// Returns the palette size, 0 without memory.
int QuantiseSwatches(Swatch *s, int count, int colours, uint8_t palette[256][3]);
