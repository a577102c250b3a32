// Light and colour channel adjustment state.
#pragma once

// Step counters: percent added by the light and channel commands since the last reset.
extern int lightAdded, redAdded, greenAdded, blueAdded;
// Percent applied to each channel of the palette: the light amount plus the channel's.
extern int redPercent, greenPercent, bluePercent;
extern bool greyMode;
void ResetColourAdjust();                   // step counters and percentages to zero
