// Convex and concave lenses: a selected square rebuilt as concentric discs, each
// scaled a little more than the one around it.
#pragma once
#include <cstdint>

// Copies the pixels of the k x k packed block that lie in its inscribed disc into the
// block of row length stride at (x0, y0).
void PasteDisc(const uint8_t *source, int k, uint8_t *destination, int x0, int y0, int stride);
int RunLens(int x1, int y1, int x2, int y2, int convex);   // 0, or -1 out of memory
void Convex();                              // the commands
void Concave();
