// The message line under the menu panel.
#include "ui/message.h"

#include "platform/graphics.h"
#include "platform/platform.h"
#include "startup/settings.h"
#include "startup/video.h"
#include "ui/drawing.h"
#include "ui/menu.h"
#include "view/colour.h"

void ShowMessage(const char *text)
{
    if (settings.fullScreen)
        return;
    if (!text)
        text = "";
    setfillstyle(SOLID_FILL, darkestColour);
    int w = textwidth(text), h = textheight(text) + 2;
    int bottom = panelTop + panelHeight;
    int left = panelLeft + 4, right = panelLeft + panelWidth - 4;
    int x, y;
    if (screenWidth > 320) {
        FillBar(left, bottom - 3 * h / 2, right, bottom - 4);
        x = panelLeft + (panelWidth - w) / 2;
        y = bottom - 3 * h / 2;
    } else {
        FillBar(left, bottom - 3 * h / 2 + 2, right, bottom - 1);
        x = panelLeft + (panelWidth - w) / 2 + 4;
        y = bottom - 2 * h + 3;
    }
    // Free-memory figures of today's machines are wider than the strip: the text is cut
    // at the strip's sides so that it never draws over the panel's frame.
    setcolor(brightestColour);
    setviewport(left, 0, right, screenHeight - 1, 1);
    outtextxy(x - left, y, text);
    setviewport(0, 0, screenWidth - 1, screenHeight - 1, 0);
    PlatformTrace("message %s", text);
}
