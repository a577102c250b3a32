// Colour counting and quantising: a histogram of colours by value that allocates
// nothing while it counts, and a median cut by least squared error settled by k-means.
// The animation merges its frames' tables into one palette with them, and the overview
// makes the palette its thumbnails share.
#pragma once
#include <cstdint>

// Colour counts by value; when there are too many values the precision drops a bit a
// channel (colours then merge into the mean of their bin). Its tables of slots are
// taken before the counting: it allocates nothing.
struct Slots;

struct Histogram {
    Slots *slots = nullptr;
    Slots *spare = nullptr;                 // where a drop of precision puts them
    int count = 0;
    int shift = 0;                          // bits dropped from each channel
};

bool OpenHistogram(Histogram &h);           // false without memory
void CloseHistogram(Histogram &h);
void AddColour(Histogram &h, const uint8_t *rgb, double weight);
// The palette of the counts: the colours themselves, heaviest first, when they fit in
// colours, else a median cut settled by a few rounds of k-means. Its size, 0 without
// memory.
int PaletteFromCounts(const Histogram &h, int colours, uint8_t palette[256][3]);
