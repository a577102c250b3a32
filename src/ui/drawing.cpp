// Small drawing aids of the interface.
#include "ui/drawing.h"

#include "platform/kernel/graphics.h"

void FillBar(int x1, int y1, int x2, int y2)
{
    if (x1 > x2) {
        int t = x1;
        x1 = x2;
        x2 = t;
    }
    if (y1 > y2) {
        int t = y1;
        y1 = y2;
        y2 = t;
    }
    bar(x1, y1, x2, y2);
}

void OutTextCentred(int x, int width, int y, const char *text)
{
    // Text 60 wide in a width of 100 starts at x + 20.
    moveto(x + (width - textwidth(text)) / 2, y);
    outtext(text);
}

// A second call in the background colour erases the cursor, as EditLine does with IC_GREY.
void DrawTextCursor(int x, int y, int colour)
{
    setcolor(colour);
    outtextxy(x, y, "_");
}
