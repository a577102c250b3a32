// Fitting: the current picture shown whole in the view, enlarged by a whole factor or
// reduced by a box filter onto the registers of its own colours.
#pragma once
#include <cstdint>

struct ImageRecord;

constexpr int FIT_LARGEST_FACTOR = 11;      // the largest zoom step

// The fitted size of a width x height picture in an area: factor >= 1 when enlarged (or
// shown as it is), 0 when reduced.
struct FitSize {
    int width, height;
    int factor;
};
FitSize FitSizeFor(int width, int height, int areaWidth, int areaHeight);

bool Fitting();                             // the view shows pictures fitted
void SetFitting(bool on);
void ResetFit();                            // back to the setting `fit`

// The record's picture reduced to width x height into out, row after row: each output
// pixel the mean of the pixels it covers, as the nearest of the picture's registers.
// The rows come from the row store, each block read once, or from pixels in memory of
// the record's size through map (the frames of an animation). False when a block
// cannot be read.
bool ReducePicture(const ImageRecord *record, const uint8_t *pixels, const uint8_t *map,
                   uint8_t *out, int width, int height);

// The z key: fitting on or off, the view drawn again.
void FitCommand();
// A zoom key while fitting ends the fitting and is taken for that alone; true then.
bool LeaveFitting();
