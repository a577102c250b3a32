// Colour table compression, the palette loaders and the shared colour state.
#pragma once
#include <cstdint>

#include "base/screen.h"   // the pens the palette chooses

struct ImageRecord;

extern uint8_t colourTranslation[256];      // file pixel -> register after compression
// The adjustment the palette loaders apply: percent added to each channel (the light
// amount plus the channel's), and the grey display. The adjustment commands set them.
extern int redPercent, greenPercent, bluePercent;
extern bool greyMode;

uint8_t To6Bit(uint8_t value);              // v * 63 / 255
int PrepareColourTable(ImageRecord *record);
int LoadImagePalette(const ImageRecord *record, int count);
void LoadGreyPalette(const ImageRecord *record);
void SetDacBlock(const uint8_t *palette, int n);
void ResetColourState();
