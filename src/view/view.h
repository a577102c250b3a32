// The framed image view: layout, drawing with scrolling and magnification, zoom keys.
#pragma once
#include <cstdint>

struct ImageRecord;

extern float zoomFactor;                    // 0.5, 1 .. 11
extern int16_t scrollX, scrollY;            // image pixel at the top-left of the view
extern uint16_t viewLeft, viewTop, viewWidth, viewLastRow, titleHeight;
extern uint8_t clearView;
extern int16_t pendingDx, pendingDy;        // deltas for the main loop's next DrawView

int TitleHeight();                          // trunc(screenHeight * 3.5 / 100)
int LargestViewWidth();                     // trunc(screenWidth * 0.8), or less beside the small panel
int DrawViewFrame(int w, int h, const char *name, const ImageRecord *record);
int DrawView(ImageRecord *record, int dx, int dy);
int ZoomKey(int key);
void ResetScroll();
void DrawPixelRow(int x, int y, const uint8_t *pixels, int width);  // one row high
void ResetView();
