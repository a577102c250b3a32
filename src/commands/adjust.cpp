#include "commands/adjust.h"

int redPercent, greenPercent, bluePercent;
bool greyMode;

// The palette is left alone: the callers redraw or show another image.
void ResetColourAdjust()
{
    redPercent = greenPercent = bluePercent = 0;
}
