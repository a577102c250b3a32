// The message line under the menu panel.
#include "ui/message.h"

#include <algorithm>
#include <string>

#include "base/screen.h"
#include "base/settings.h"
#include "platform/kernel/graphics.h"
#include "platform/platform.h"
#include "ui/drawing.h"
#include "ui/menu.h"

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
    int lastButton = menuTable[MENU_ITEMS - 1].bottom;
    MessageStrip s;
    if (screenHeight <= 200) {
        // The small panel keeps the rows under its last button for this line: a row
        // above the capitals, the capitals, the descenders' row.
        s.left = panelLeft + 2;
        s.right = panelLeft + panelWidth - 2;
        s.top = lastButton + 2;
        s.bottom = bottom - 1;
        s.x = panelLeft + (panelWidth + 2 - textWidth) / 2;
        s.y = s.top + 1;
        return s;
    }
    s.left = panelLeft + 4;
    s.right = panelLeft + panelWidth - 4;
    s.top = bottom - 3 * h / 2;
    s.bottom = bottom - 4;
    s.x = panelLeft + (panelWidth - textWidth) / 2;
    s.y = bottom - 3 * h / 2;
    s.top = std::max(std::min(s.top, s.y - textriseabove()), lastButton + 2);
    s.bottom = std::min(std::max(s.bottom, s.y + h - 3 + textdropbelow()), bottom - 1);
    return s;
}

// A text wider than the strip is written in the largest smaller size of the font that
// holds it; when none does, in the narrowest, cut after the characters that fit, with
// ".." to say so. Free-memory figures of today's machines are that wide.
static std::string FittedText(const char *text, int room, int font, int *size)
{
    int narrowest = *size, least = textwidth(text);
    for (int s = *size; s >= 1 && least > room; s--) {
        settextstyle(font, HORIZ_DIR, s);
        int width = textwidth(text);
        if (width < least) {
            least = width;
            narrowest = s;
        }
    }
    *size = narrowest;
    settextstyle(font, HORIZ_DIR, narrowest);
    std::string shown = text;
    if (least <= room)
        return shown;
    while (!shown.empty() && textwidth((shown + "..").c_str()) > room)
        shown.pop_back();
    return shown + "..";
}

void ShowMessage(const char *text)
{
    if (settings.fullScreen)
        return;
    if (!text)
        text = "";
    // The strip is the interface size's; a smaller size stands in its middle.
    int font = 0, size = 0;
    gettextstyle(&font, &size);
    int h = textheight("");
    MessageStrip room = StripFor(0);
    int fitted = size;
    std::string shown = FittedText(text, room.right - room.left - 1, font, &fitted);
    int w = textwidth(shown.c_str());
    int down = (h - textheight("")) / 2;
    settextstyle(font, HORIZ_DIR, size);
    MessageStrip s = StripFor(w);
    settextstyle(font, HORIZ_DIR, fitted);
    setfillstyle(SOLID_FILL, darkestColour);
    FillBar(s.left, s.top, s.right, s.bottom);
    // The text stays inside the strip it clears: nothing may draw over the frame or
    // stay behind for the next message.
    setcolor(brightestColour);
    setviewport(s.left, s.top, s.right, s.bottom, 1);
    outtextxy(s.x - s.left, s.y + down - s.top, shown.c_str());
    setviewport(0, 0, screenWidth - 1, screenHeight - 1, 0);
    if (fitted != size)
        settextstyle(font, HORIZ_DIR, size);
    PlatformTrace("message %s", text);
}
