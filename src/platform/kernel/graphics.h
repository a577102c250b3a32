// The graphics kernel: BGI-style calls over an 8-bit framebuffer with 256 palette
// registers of 6-bit red, green and blue. Both corners of rectangles, bars and image
// blocks belong to them. Only this folder knows how the picture reaches a screen.
#pragma once
#include <cstdint>

enum { DETECT = 0 };
enum { grOk = 0, grNoInitGraph = -1, grNotDetected = -2, grFileNotFound = -3,
       grInvalidDriver = -4, grError = -11, grInvalidMode = -10 };
enum { COPY_PUT = 0, XOR_PUT = 1 };
enum { EMPTY_FILL = 0, SOLID_FILL = 1 };
enum { SOLID_LINE = 0 };
enum { NORM_WIDTH = 1, THICK_WIDTH = 3 };
enum { DEFAULT_FONT = 0, SMALL_FONT = 2, GOTHIC_FONT = 4 };
enum { HORIZ_DIR = 0 };

// Modes 0..4: 320x200, 640x400, 640x480, 800x600, 1024x768.
int installuserdriver(const char *name, int (*detect)(void));
// driverPath: directory of the driver file <name>.bgi (found whatever its case).
void initgraph(int *driver, int *mode, const char *driverPath);
int graphresult(void);
int getgraphmode(void);
int getmaxx(void);
int getmaxy(void);
void closegraph(void);
void restorecrtmode(void);              // leaves graphics: the window is hidden

void setrgbpalette(int reg, int red, int green, int blue);
// Loads registers 0 .. n-1 from n (red, green, blue) triples of 6-bit values.
void setpaletteblock(const uint8_t *rgb, int n);
void getpaletteentry(int reg, uint8_t rgb[3]);
void setcolor(int colour);
int getcolor(void);
void setfillstyle(int pattern, int colour);
void setlinestyle(int style, unsigned pattern, int thickness);
void setwritemode(int mode);            // lines and rectangles: COPY_PUT or XOR_PUT

void moveto(int x, int y);
int getx(void);
int gety(void);
void line(int x1, int y1, int x2, int y2);
void linerel(int dx, int dy);
void rectangle(int left, int top, int right, int bottom);
void circle(int x, int y, int radius);
void bar(int left, int top, int right, int bottom);
void fillellipse(int x, int y, int xradius, int yradius);
void sector(int x, int y, int startAngle, int endAngle, int xradius, int yradius);
void putpixel(int x, int y, int colour);
unsigned getpixel(int x, int y);

// Coordinates of all drawing are relative to the viewport; clip 1 cuts at its edges.
void setviewport(int left, int top, int right, int bottom, int clip);
void clearviewport(void);
void cleardevice(void);

// Image block: 16-bit width-1, 16-bit height-1, then one byte a pixel, row by row.
unsigned imagesize(int left, int top, int right, int bottom);
void getimage(int left, int top, int right, int bottom, void *bitmap);
void putimage(int left, int top, const void *bitmap, int op);
// The pixels of a rectangle for a caller that writes a picture into them itself, as
// putimage in copy mode would (a picture read straight from where it is kept): the
// rectangle's first pixel, *pitch bytes from one row to the next; null when graphics
// are closed or any of the rectangle lies outside the clip or the screen. What was
// written counts as drawn at unlockscreen.
uint8_t *lockscreen(int left, int top, int width, int height, int *pitch);
void unlockscreen(void);

void settextstyle(int font, int direction, int charSize);
void gettextstyle(int *font, int *charSize);   // the style in force, to go back to it
int textwidth(const char *text);
int textheight(const char *text);
void outtext(const char *text);         // moves the current position past the text
void outtextxy(int x, int y, const char *text);
// Rows the current font's strokes may reach above a text's origin and below its last
// capital row (ascenders, brackets, descenders), so that a caller can clear all of it.
int textriseabove(void);
int textdropbelow(void);

// For tests and snapshots: the current mode's pixels (width x height bytes) and the
// 256 x 3 palette registers.
const uint8_t *GraphicsPixels(void);
const uint8_t *GraphicsPalette(void);
void ResetGraphics(void);
// Enters mode 0..4 through the driver without a driver file (tests, benchmarks); the same
// defaults as initgraph. False, with graphresult grInvalidMode, when the card refuses.
bool GraphicsOpenMode(int mode);
