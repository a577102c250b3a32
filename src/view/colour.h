// Colour table compression, the palette loaders and the shared colour state.
#pragma once
#include <cstdint>

struct ImageRecord;

extern uint8_t colourTranslation[256];      // file pixel -> register after compression
extern uint8_t brightestColour;
extern uint8_t darkestColour;
extern uint8_t penColour;
extern uint8_t lightBackground;             // 1: frames and panel swap the two colours

uint8_t To6Bit(uint8_t value);              // v * 63 / 255
int PrepareColourTable(ImageRecord *record);
int LoadImagePalette(const ImageRecord *record, int count);
void LoadGreyPalette(const ImageRecord *record);
void SetDacBlock(const uint8_t *palette, int n);
void ResetColourState();
