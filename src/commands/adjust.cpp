#include "commands/adjust.h"

int redPercent, greenPercent, bluePercent;
bool greyMode;

void ResetColourAdjust()
{
    redPercent = greenPercent = bluePercent = 0;
}
