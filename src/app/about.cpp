// The about box in the middle of the screen and the AboutMe command that shows it over
// the picture.
#include "app/about.h"

#include <algorithm>

#include "app/video.h"
#include "base/errors.h"
#include "base/program.h"
#include "commands/adjust.h"
#include "platform/kernel/graphics.h"
#include "platform/platform.h"
#include "store/images.h"
#include "ui/beep.h"
#include "ui/dialog.h"
#include "ui/drawing.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/report.h"
#include "view/colour.h"
#include "view/view.h"

static const char *const aboutLines[] = {
    VERSION,
    "A viewer for pictures in 256 colours",
    "made by the Lumorama crew",
    "for everyone who likes to look",
};

constexpr int BALL_FRAME_MS = 90;

// A button held to end a wait is let go first, so that it is no click on the panel.
static void WaitForRelease()
{
    int x, y;
    while (PointerButtons(&x, &y, 1) != 0) {
    }
}

// A key or a click cuts the box short; either is used up by it.
static bool CutShort()
{
    int x, y;
    if (mousePresent && PointerButtons(&x, &y, 1) != 0) {
        WaitForRelease();
        return true;
    }
    return KeyAvailable() && ReadKey() != 0;
}

// A ball of radius 5 climbs from the bottom left to the top, then falls; it stops at
// the right edge or once it is back at the bottom. Every frame leaves a yellow circle.
// Each frame lasts BALL_FRAME_MS, its look at the keys and the mouse included; true
// when a key or a click ended the ball.
static bool BounceBall(int x, int y, int w, int h)
{
    int bx = x + 10, by = y + h - 10, dy = -5;
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    while (bx < x + w - 5) {
        long frameEnd = PlatformMillis() + BALL_FRAME_MS;
        setcolor(IC_RED);
        circle(bx, by, 5);
        if (CutShort())
            return true;
        PlatformDelay(int(std::max(0L, frameEnd - PlatformMillis())));
        setcolor(IC_YELLOW);
        circle(bx, by, 5);
        by += dy;
        if (by <= y + 15)
            dy = 5;
        if (dy > 0 && by > y + h - 10)
            break;
        bx += 5;
    }
    return false;
}

bool ShowAboutBox(bool animate)
{
    int W = screenWidth, H = screenHeight;
    bool wide = W > 320;
    int x = W * (wide ? 25 : 15) / 100, y = H * (wide ? 30 : 20) / 100;
    int w = W * (wide ? 50 : 70) / 100, h = H * (wide ? 40 : 60) / 100;

    setfillstyle(SOLID_FILL, IC_GREY);
    bar(x - 2, y - 2, x + w + 2, y + h + 2);
    setcolor(IC_BLACK);
    setlinestyle(SOLID_LINE, 0, wide ? THICK_WIDTH : NORM_WIDTH);
    rectangle(x, y, x + w, y + h);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    setcolor(IC_BLUE);
    rectangle(x + 4, y + 4, x + w - 4, y + h - 4);

    settextstyle(GOTHIC_FONT, HORIZ_DIR, wide ? 3 : 1);
    int b = textheight("Lumorama") * H / (wide ? 480 : 440);
    setcolor(IC_BLACK);
    // On the small box b is only a few pixels: the title still starts inside the inner
    // frame, clear of it by the strokes that rise over the capitals.
    outtextxy(std::max(x + b, x + 6), std::max(y + b / 2, y + 8), "Lumorama");

    settextstyle(SMALL_FONT, HORIZ_DIR, wide ? 5 : 2);
    int t = textheight("Lumorama");
    int lineY = wide ? y + 2 * b : y + 3 * b + t;
    int lineHeight = wide ? t * H / 480 : t;
    if (H > 200)
        lineHeight = lineHeight * 3 / 2;
    // The smallest text is so low that lines a text height apart would run together.
    lineHeight = std::max(lineHeight, t + 2);
    for (const char *line : aboutLines) {
        OutTextCentred(x, w, lineY, line);
        lineY += lineHeight;
    }

    bool cut = animate && BounceBall(x, y, w, h);

    SetInterfaceTextStyle();
    SetDialogRect(x - 2, y - 2, x + w + 2, y + h + 2);
    ClearDialog();
    return cut;
}

void AboutCommand()
{
    LoadInterfaceColours();
    bool cut = ShowAboutBox(true);
    long start = PlatformSeconds();
    for (; !cut; PlatformIdleFor(1000))
        cut = CutShort() || PlatformSeconds() - start >= 2;
    uint8_t pen = penColour;
    ImageRecord *record = CurrentRecord();
    if (record && record->colourMap) {
        if (greyMode)
            LoadGreyPalette(record);
        else
            LoadImagePalette(record, record->colours);
    }
    DrawViewOrReport(record, pendingDx, pendingDy);
    penColour = pen;
    // At 320 x 200 the box reaches into the panel, which the view does not cover.
    DrawPanel();
    Beep(BEEP_SUCCESS);
}
