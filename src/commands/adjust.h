// Light and colour channel adjustment state.
#pragma once

extern int redPercent, greenPercent, bluePercent;
extern bool greyMode;
void ResetColourAdjust();                   // step counters and percentages to zero
