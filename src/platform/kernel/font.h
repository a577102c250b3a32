// Inside the platform layer: the stroked fonts of the graphics kernel, Hershey glyphs
// compiled in from the font data package. A text's origin is the top-left corner of its
// capitals; its width is the sum of the glyph advances, its height that of the capitals.
// At the sizes where the small font's capitals would be lower than five pixels, a pixel
// font drawn for that height stands in for it, and every size reported is its own.
#pragma once
#include <cstdint>

// Segment of a stroke in pixels relative to the text origin; a dot has equal ends.
typedef void (*StrokeSegmentFunction)(int x1, int y1, int x2, int y2);

// font: DEFAULT_FONT (drawn with the small font), SMALL_FONT or GOTHIC_FONT; size 1..10.
int FontTextWidth(int font, int size, const char *text);
int FontTextHeight(int font, int size);
void FontStrokes(int font, int size, const char *text, StrokeSegmentFunction segment);
bool FontKnown(int font);
bool FontIsPixel(int font, int size);       // drawn with the pixel font at this size

// The rows a text's strokes may reach beyond its capitals (ascenders, descenders,
// underscores), in pixels at that size: above the origin and below the last capital row.
int FontRiseAbove(int font, int size);
int FontDropBelow(int font, int size);

// Replaces a font's glyphs by those of .jhf text (NUL-terminated), for tests; ResetFonts
// goes back to the compiled-in data.
void FontLoad(int font, const unsigned char *jhfText);
void ResetFonts();
