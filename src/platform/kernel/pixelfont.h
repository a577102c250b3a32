// Inside the platform layer: a bitmap font drawn for the height of the smallest screens,
// where the stroked font's capitals would be two or three pixels tall. Every printable
// ASCII character is a glyph of its own width in a cell of six rows: the capitals and
// digits fill rows 0 to 4, the lower-case letters rows 1 to 4, and descenders reach into
// row 5. A text's origin is the top-left corner of its capitals; its width is the sum of
// the glyph widths with one blank column after each.
#pragma once

#include "platform/kernel/font.h"

constexpr int PIXEL_FONT_HEIGHT = 5;        // the rows of a capital
constexpr int PIXEL_FONT_DROP = 1;          // the rows of a descender below them

int PixelTextWidth(const char *text);
// The inked pixels of text as horizontal runs (a dot is a run of one), relative to the
// text origin.
void PixelStrokes(const char *text, StrokeSegmentFunction segment);
