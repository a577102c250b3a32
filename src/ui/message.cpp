// The message line under the menu panel.
#include "ui/message.h"

#include <algorithm>

#include "platform/kernel/graphics.h"
#include "platform/platform.h"
#include "startup/settings.h"
#include "startup/video.h"
#include "ui/drawing.h"
#include "ui/menu.h"
#include "view/colour.h"

// The strip a message clears. Stroked glyphs such as brackets and descenders reach
// beyond the text height the layout counts with, so the strip grows to hold every row a
// text of this font may ink, up to just under the last button row and just inside the
// panel frame. It depends on the mode and the font only, so each message clears all
// that the one before it drew.
struct MessageStrip {
    int left, top, right, bottom;       // the cleared bar
    int x, y;                           // the text origin, x for a text of width 0
};

static MessageStrip StripFor(int textWidth)
{
    int h = textheight("") + 2;
    int bottom = panelTop + panelHeight;
    MessageStrip s;
    s.left = panelLeft + 4;
    s.right = panelLeft + panelWidth - 4;
    if (screenWidth > 320) {
        s.top = bottom - 3 * h / 2;
        s.bottom = bottom - 4;
        s.x = panelLeft + (panelWidth - textWidth) / 2;
        s.y = bottom - 3 * h / 2;
    } else {
        s.top = bottom - 3 * h / 2 + 2;
        s.bottom = bottom - 1;
        s.x = panelLeft + (panelWidth - textWidth) / 2 + 4;
        s.y = bottom - 2 * h + 3;
    }
    int lastButton = menuTable[MENU_ITEMS - 1].bottom;
    s.top = std::max(std::min(s.top, s.y - textriseabove()), lastButton + 2);
    s.bottom = std::min(std::max(s.bottom, s.y + h - 3 + textdropbelow()), bottom - 1);
    return s;
}

void ShowMessage(const char *text)
{
    if (settings.fullScreen)
        return;
    if (!text)
        text = "";
    MessageStrip s = StripFor(textwidth(text));
    setfillstyle(SOLID_FILL, darkestColour);
    FillBar(s.left, s.top, s.right, s.bottom);
    // The text stays inside the strip it clears: free-memory figures of today's
    // machines are wider than the panel, and nothing may draw over the frame or stay
    // behind for the next message.
    setcolor(brightestColour);
    setviewport(s.left, s.top, s.right, s.bottom, 1);
    outtextxy(s.x - s.left, s.y - s.top, text);
    setviewport(0, 0, screenWidth - 1, screenHeight - 1, 0);
    PlatformTrace("message %s", text);
}
