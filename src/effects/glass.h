// The magnifying glass that follows the pointer over the view.
#pragma once

extern bool glassShown;
extern int glassX, glassY;                  // where the glass stands on the screen

int GlassStep(int x, int y, int size);      // the glass for the pointer at (x, y)
void RestoreGlass();                        // puts back what the glass covers
void Glass();                               // the command
void ResetGlass();
