#include "effects/lens.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/errors.h"
#include "effects/magnify.h"
#include "platform/kernel/graphics.h"
#include "platform/platform.h"
#include "ui/input.h"
#include "ui/message.h"
#include "view/playback.h"

constexpr int MAX_LENS = 150;

static uint8_t lensOutput[SHARED_BLOCK];
static uint8_t work[SHARED_SIDE * SHARED_SIDE];

void PasteDisc(const uint8_t *source, int k, uint8_t *destination, int x0, int y0, int stride)
{
    double r = k / 2.0;
    for (int h = 0; h < k; h++) {
        double dy = r - h;
        double w = std::sqrt(r * r - dy * dy);
        int end = int(r + w);
        for (int c = int(r - w); c < end; c++)
            destination[(y0 + h) * stride + x0 + c] = source[h * k + c];
    }
}

static void ShowPercent(int percent)
{
    char text[20];
    std::snprintf(text, sizeof text, "%d %c", percent, '%');
    ShowMessage(text);
}

// Copies the w x w square at (x, y) of a block of row length stride, packed.
static void CopySquare(const uint8_t *from, int stride, int x, int y, int w, uint8_t *to)
{
    for (int row = 0; row < w; row++)
        std::memcpy(to + row * w, from + (y + row) * stride + x, size_t(w));
}

// Ring i: the n x n square inside the rings before it, scaled by s and pasted as a
// disc, magnified and cropped (convex) or shrunk and centred (concave). False when the
// ring has no pixels left to draw.
static bool DrawRing(int i, int n, int m, bool convex, int stride, uint8_t *scaled)
{
    if (m <= 0 || (convex ? m < n : m > n))
        return false;
    CopySquare(sharedBlock + 4, stride, i, i, n, work);
    ScaleBlock(work, n, n, scaled, m, m);
    uint8_t *output = lensOutput + 4;
    if (convex) {
        CopySquare(scaled, m, (m - n) / 2, (m - n) / 2, n, work);
        PasteDisc(work, n, output, i, i, stride);
    } else {
        std::memcpy(work, scaled, size_t(m) * size_t(m));
        int o = i + (n - m) / 2;
        PasteDisc(work, m, output, o, o, stride);
    }
    return true;
}

int RunLens(int x1, int y1, int x2, int y2, int convex)
{
    int side = std::min({std::abs(x1 - x2), std::abs(y1 - y2), MAX_LENS});
    int left = std::max(x1, x2) - side, top = std::max(y1, y2) - side;
    int rings = side / 2;
    int stride = side + 1;
    getimage(left, top, left + side, top + side, sharedBlock);
    getimage(left, top, left + side, top + side, lensOutput);
    float s = 1.0f;
    int n = side + 1;
    double growth = (double(magnification) - 1) / 10;
    for (int i = 0; i < rings; i++) {
        int m = int(n * double(s));
        uint8_t *scaled = m > 0 ? static_cast<uint8_t *>(std::malloc(size_t(m) * size_t(m))) : nullptr;
        if (m > 0 && !scaled) {
            lastError = ERR_OUT_OF_MEMORY;
            return -1;
        }
        bool drawn = DrawRing(i, n, m, convex, stride, scaled);
        std::free(scaled);
        if (!drawn)
            break;
        ShowPercent(i * 100 / rings);
        n -= 2;
        s = float(convex ? double(s) + 0.01 + growth : double(s) - 0.01 - growth);
        putimage(left, top, lensOutput, COPY_PUT);
        PlatformFrameStep();                // one ring a frame, each of them seen
        if (KeyAvailable() && ReadKey() == KEY_ESCAPE)
            break;
    }
    ShowPercent(100);
    return 0;
}

static void LensCommand(int convex)
{
    ShowMessage("Select Area");
    for (;;) {
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        SelectArea(&x1, &y1, &x2, &y2);
        int x, y;
        ReadPointer(&x, &y);
        if (!InsideView(x, y) || lastKey != 0)
            break;
        RunLens(x1, y1, x2, y2, convex);
        PlaybackHoldUntilRedraw();          // the lens stays until the view is drawn again
    }
    ShowMessage("");
}

void Convex()
{
    LensCommand(1);
}

void Concave()
{
    LensCommand(0);
}
