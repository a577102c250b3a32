// The framed image view: layout, drawing with scrolling and magnification, zoom keys.
#pragma once
#include <cstdint>

#include "base/screen.h"   // the view's rectangle

struct ImageRecord;

extern float zoomFactor;                    // 0.5, 1 .. 11
extern int16_t scrollX, scrollY;            // image pixel at the top-left of the view
extern uint8_t clearView;
extern bool pictureChanged;                 // the screen under the floating pieces was redrawn
extern int16_t pendingDx, pendingDy;        // deltas for the main loop's next DrawView

int TitleHeight();                          // trunc(screenHeight * 3.5 / 100)
int LargestViewWidth();                     // trunc(screenWidth * 0.8), or less beside the small panel
int DrawViewFrame(int w, int h, const char *name, const ImageRecord *record);
int DrawView(ImageRecord *record, int dx, int dy);
// DrawView with the deltas; a failure is reported. False when the view could not be drawn.
bool DrawViewOrReport(ImageRecord *record, int dx, int dy);
extern unsigned long viewDrawCount;         // DrawView calls so far: the view drawn again
// The picture of the view (no frame, palette or scroll change) from rows in memory of
// the record's size instead of its stored blocks, each pixel through map: the frames of
// an animation, at the zoom and scroll position of the last DrawView.
void DrawViewFromRows(const ImageRecord *record, const uint8_t *pixels, const uint8_t *map);
int ZoomKey(int key);
void ShowZoom();                            // "Zoom at N" on the message line
// The current picture drawn again on a cleared view; a failure on the message line.
void RedrawView(int dx, int dy);
void ResetScroll();
void DrawPixelRow(int x, int y, const uint8_t *pixels, int width);  // one row high
void ResetView();
