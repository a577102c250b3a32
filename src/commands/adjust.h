// Light and colour channel adjustment of the display palette, and the grey display.
#pragma once

#include "view/colour.h"      // the percentages and the grey display it changes

struct ImageRecord;

// Step counters: percent added by the light and channel commands since the last reset.
extern int lightAdded, redAdded, greenAdded, blueAdded;

constexpr int ADJUST_STEP = 5;
constexpr int ADJUST_TOP = 40;              // counters stop here going up
constexpr int ADJUST_BOTTOM = -70;          // and here going down

// The eight adjustment commands, CMD_LIGHT_PLUS .. CMD_BLUE_MINUS.
void AdjustColour(int command);
void BlackAndWhite();
// The eight as menu handlers.
void LightPlus();
void LightMinus();
void RedPlus();
void RedMinus();
void GreenPlus();
void GreenMinus();
void BluePlus();
void BlueMinus();
// Adds delta to a channel's percentage (1 red, 2 green, 3 blue, 0 all three) and loads
// the adjusted palette; 1 when grey mode loaded the grey palette instead.
int LoadAdjustedPalette(const ImageRecord *record, int channel, int delta);
// An 8-bit channel value with a percentage applied: c + c * percent / 100.
int AdjustedChannel(int value, int percent);
// Whether the colour is shown adjusted: all three adjusted channels stay below 255.
bool AdjustedColour(const unsigned char rgb[3], unsigned char out[3]);
void ResetAdjustment();                     // step counters and percentages to zero
