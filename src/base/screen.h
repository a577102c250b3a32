// What every layer knows of the screen: the five video modes and the size of the one in
// force, the interface's six colours and the pens chosen for the picture shown, and where
// the view stands. The program's start-up sets the mode, the palette sets the pens and
// the view sets its rectangle; the message line, the dialogs, the panel and the input
// only read them.
#pragma once
#include <cstdint>

struct Resolution {
    const char *name;                       // "320x200" ... used by option -m
    uint16_t width, height;                 // as the driver last reported them
    uint8_t charSize;                       // interface text size after a switch
};

extern Resolution resolutionTable[5];
extern uint16_t screenWidth, screenHeight;
extern uint8_t textCharSize;
extern const uint8_t interfaceColours[6][3];    // 6-bit red, green, blue

enum InterfaceColour { IC_BLACK = 0, IC_GREY = 1, IC_RED = 2, IC_GREEN = 3, IC_BLUE = 4, IC_YELLOW = 5 };

// The pens of the picture shown, from its palette (PrepareColourTable).
extern uint8_t brightestColour;
extern uint8_t darkestColour;
extern uint8_t penColour;
extern uint8_t lightBackground;             // 1: frames and panel swap the two colours

// The view's rectangle, set when its frame is drawn (DrawViewFrame).
extern uint16_t viewLeft, viewTop, viewWidth, viewLastRow, titleHeight;

void LoadInterfaceColours();
void SetInterfaceTextStyle();               // small font, horizontal, textCharSize
void ResetScreen();                         // the modes' sizes, the pens, the rectangle
