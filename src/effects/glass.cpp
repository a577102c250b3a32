#include "effects/glass.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "effects/magnify.h"
#include "effects/tiles.h"
#include "platform/kernel/graphics.h"
#include "platform/platform.h"
#include "ui/input.h"
#include "ui/message.h"
#include "view/view.h"

constexpr int MAX_GLASS = 150;

bool glassShown;
int glassX, glassY;

static uint8_t source[4 + SHARED_SIDE * SHARED_SIDE];
static uint8_t output[4 + MAX_GLASS * MAX_GLASS];

void ResetGlass()
{
    glassShown = false;
    glassX = glassY = 0;
}

void RestoreGlass()
{
    if (!glassShown)
        return;
    putimage(glassX, glassY, sharedBlock, COPY_PUT);
    glassShown = false;
}

// The glass magnifies the src + 1 pixels up to the pointer into out pixels that hang
// over it, so the pointer lies toward its lower right. It is cut short at the view's
// right and bottom edges. A glass of no pixels draws nothing.
int GlassStep(int x, int y, int size)
{
    RestoreGlass();
    size = std::min(size, MAX_GLASS);
    float f = float(double(magnification) * 1.2);
    int src = int(size / double(f));
    int out = int(src * double(f));
    int d = (out - src) / 2;
    int gx = x - int(src * 1.2) + d, gy = y - int(src * 1.2) + d;
    int right = viewLeft + viewWidth, bottom = viewTop + viewLastRow;
    if (gx + out >= right)
        out = right - gx;
    if (gy + out >= bottom)
        out = bottom - gy;
    gx = std::max(gx, int(viewLeft));
    gy = std::max(gy, int(viewTop));
    if (src <= 0 || out <= 0)
        return 0;
    getimage(gx, gy, gx + src, gy + src, source);
    getimage(gx, gy, gx + out, gy + out, sharedBlock);
    ScaleBlock(source + 4, src + 1, src + 1, output + 4, out, out);
    SetBlockHeader(output, out, out);
    putimage(gx, gy, output, COPY_PUT);
    glassShown = true;
    glassX = gx;
    glassY = gy;
    return 0;
}

// The glass follows the pointer until it leaves the picture or Escape is pressed. A
// selection cut short by a key ends the command.
void Glass()
{
    ShowMessage("Select Area");
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    SelectArea(&x1, &y1, &x2, &y2);
    ShowMessage("");
    if (lastKey != 0)
        return;
    int size = std::min(std::abs(x2 - x1), std::abs(y2 - y1));
    int lastX = x1, lastY = y1;
    for (;;) {
        // Between moves of the pointer the glass only waits for input.
        PlatformIdleFor(1000);
        int x, y;
        ReadPointer(&x, &y);
        if (!InsideView(x, y))
            break;
        if (x != lastX || y != lastY) {
            GlassStep(x, y, size);
            PlatformFrameStep();            // one glass a frame, each of them seen
            lastX = x;
            lastY = y;
        }
        if (KeyAvailable() && ReadKey() == KEY_ESCAPE)
            break;
    }
    RestoreGlass();
}
