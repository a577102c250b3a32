#include "commands/adjust.h"

int lightAdded, redAdded, greenAdded, blueAdded;
int redPercent, greenPercent, bluePercent;
bool greyMode;

// The palette is left alone: the callers redraw or show another image.
void ResetColourAdjust()
{
    lightAdded = redAdded = greenAdded = blueAdded = 0;
    redPercent = greenPercent = bluePercent = 0;
}
