// Graphics start-up, the five video modes and the interface colours.
#pragma once
#include <cstdint>
#include <string>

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

void OpenGraphics(const char *programPath);     // exits on failure
bool SwitchResolution(int index, int charSize);
void LoadInterfaceColours();
void SetInterfaceTextStyle();                   // small font, horizontal, textCharSize
void RestoreTextMode();
void CloseGraphics();
bool GraphicsOpen();
void ResolutionCommand(int index);              // commands 13..16 (index 1..4) and key '0'
void ResetVideo();

// The directory of the program path when it has a '/', else the executable's own;
// never empty.
std::string HomeDirectoryOf(const char *programPath);
// Splits an svga setting ending in ".bgi" (any case) into driverDirectory and
// driverName; a bare file name is taken from the current directory ("."). False when
// the extension is missing.
bool SplitDriverSetting(const std::string &setting);
