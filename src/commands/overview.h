// The overview: the set's pictures as thumbnails in a grid over the whole screen, the
// current one framed, to look through and open one of them.
#pragma once
#include <cstdint>

// The Enter key of the viewer: the overview, then the chosen picture in the viewer (or
// the current one again after Escape).
void OverviewCommand();
// The overview alone: the entry chosen to open, or -1 for the way back.
int RunOverview();

// The grid at the mode in force.
struct OverviewGrid {
    int thumbWidth, thumbHeight;            // the largest thumbnail (ThumbSize)
    int pad, textHeight;
    int cellWidth, cellHeight;
    int columns, rows;
    int left, top;                          // the first cell's corner
    int statusTop;                          // the status line's first row
};
OverviewGrid OverviewLayout();
// The first screen position of entry index's thumbnail box, with firstRow at the top.
void OverviewCellCorner(const OverviewGrid &g, int index, int firstRow, int *x, int *y);

// The registers of the thumbnails: from 6 on, after the interface's own.
constexpr int OVERVIEW_FIRST_REGISTER = 6, OVERVIEW_REGISTERS = 250;
// The fixed palette used while thumbnails are still made: a 6 x 6 x 6 cube and 34 greys.
int CubePalette(uint8_t palette[][3]);
// The shared palette of the thumbnails given (up to colours entries); 0 without memory.
struct Thumb;
int SharedPalette(const Thumb *thumbs, int count, int colours, uint8_t palette[][3]);

void ResetOverview();
