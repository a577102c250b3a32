// The magnification factor shared by the glass and the lenses, its two commands, the
// nearest-neighbour scaling they share and the block buffer they take turns with.
#pragma once
#include <cstdint>

constexpr int SHARED_SIDE = 151;
constexpr int SHARED_BLOCK = 4 + SHARED_SIDE * SHARED_SIDE;

extern float magnification;                 // 1.15 at start
// The glass keeps the screen under it here; the lens its untouched copy of the square.
extern uint8_t sharedBlock[SHARED_BLOCK];

void MagPlus();                             // the commands "Mag +" and "Mag -"
void MagMinus();
// Nearest-neighbour scaling of a packed sw x sh block into w x h packed bytes.
void ScaleBlock(const uint8_t *source, int sw, int sh, uint8_t *destination, int w, int h);
void ResetMagnify();
