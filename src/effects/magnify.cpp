#include "effects/magnify.h"

#include <cstdio>

#include "ui/message.h"

float magnification = 1.15f;
uint8_t sharedBlock[SHARED_BLOCK];

void ResetMagnify()
{
    magnification = 1.15f;
}

// The sum is formed in double and rounded once to the stored float, so the shown
// values are those of the float: 1.05 shows as 4, 0.95 as -5.
static void ShowMagnification()
{
    char text[20];
    std::snprintf(text, sizeof text, "%d %c", int((double(magnification) - 1) * 100), '%');
    ShowMessage(text);
}

void MagPlus()
{
    if (magnification < 2.0f)
        magnification = float(double(magnification) + 0.1);
    ShowMagnification();
}

void MagMinus()
{
    if (magnification > 1.0f)
        magnification = float(double(magnification) - 0.1);
    ShowMagnification();
}

void ScaleBlock(const uint8_t *source, int sw, int sh, uint8_t *destination, int w, int h)
{
    for (int i = 0; i < h; i++) {
        const uint8_t *row = source + (sh * i / h) * sw;
        for (int j = 0; j < w; j++)
            *destination++ = row[sw * j / w];
    }
}
