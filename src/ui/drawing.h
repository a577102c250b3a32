// Small drawing aids of the interface.
#pragma once

void FillBar(int x1, int y1, int x2, int y2);   // corners in any order
void OutTextCentred(int x, int width, int y, const char *text);
void DrawTextCursor(int x, int y, int colour);
