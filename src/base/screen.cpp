/*
 * Holds the screen state the layers share and restores its starting values, and hands the
 * interface colours and text style to the graphics library.
 */
#include "base/screen.h"

#include "platform/kernel/graphics.h"

static const Resolution defaultResolutions[5] = {
    {"320x200", 320, 200, 1}, {"640x400", 640, 400, 4}, {"640x480", 640, 480, 4},
    {"800x600", 800, 600, 5}, {"1024x768", 1024, 768, 6}};

// Must match defaultResolutions, or ResetScreen would bring back other sizes than the run began
// with.
Resolution resolutionTable[5] = {
    {"320x200", 320, 200, 1}, {"640x400", 640, 400, 4}, {"640x480", 640, 480, 4},
    {"800x600", 800, 600, 5}, {"1024x768", 1024, 768, 6}};
uint16_t screenWidth = 640, screenHeight = 480;
uint8_t textCharSize = 4;
const uint8_t interfaceColours[6][3] = {{0, 0, 0},  {45, 45, 45}, {63, 0, 0},
                                        {5, 40, 5}, {0, 0, 40},   {50, 50, 0}};

uint8_t brightestColour = 1;
uint8_t darkestColour = 0;
uint8_t penColour = 255;
uint8_t lightBackground;

uint16_t viewLeft, viewTop, viewWidth, viewLastRow, titleHeight;

void ResetScreen()
{
    for (int i = 0; i < 5; i++)
        resolutionTable[i] = defaultResolutions[i];
    screenWidth = 640;
    screenHeight = 480;
    textCharSize = 4;
    brightestColour = 1;
    darkestColour = 0;
    penColour = 255;
    lightBackground = 0;
    viewLeft = viewTop = viewWidth = viewLastRow = titleHeight = 0;
}

void LoadInterfaceColours()
{
    // Overwrites palette entries 0 to 5 only; 63 is full intensity, so entry 2 is pure red.
    for (int i = 0; i < 6; i++)
        setrgbpalette(i, interfaceColours[i][0], interfaceColours[i][1], interfaceColours[i][2]);
}

void SetInterfaceTextStyle()
{
    // The size is read at the call, so a later change of textCharSize needs another call.
    settextstyle(SMALL_FONT, HORIZ_DIR, textCharSize);
}
