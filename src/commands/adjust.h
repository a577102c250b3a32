// Light and colour channel adjustment state.
#pragma once

// Percent applied to each channel of the palette: the light amount plus the channel's.
extern int redPercent, greenPercent, bluePercent;
extern bool greyMode;
void ResetColourAdjust();                   // the percentages to zero
