#include "view/colour.h"

#include <cstring>

#include "base/screen.h"
#include "base/settings.h"
#include "platform/kernel/graphics.h"
#include "store/images.h"
#include "view/loader.h"

uint8_t colourTranslation[256];
int redPercent, greenPercent, bluePercent;
bool greyMode;

// Built afresh by every loader: 256 registers of 6-bit red, green, blue.
static uint8_t paletteBuffer[256][3];

void ResetColourState()
{
    for (int i = 0; i < 256; i++)
        colourTranslation[i] = uint8_t(i);
    brightestColour = 1;
    darkestColour = 0;
    penColour = 255;
    lightBackground = 0;
    std::memset(paletteBuffer, 0, sizeof paletteBuffer);
}

uint8_t To6Bit(uint8_t value)
{
    return uint8_t(value * 63 / 255);
}

void SetDacBlock(const uint8_t *palette, int n)
{
    if (n < 0 || n > 256)
        return;
    setpaletteblock(palette, n);
}

// Registers 0 .. 5 always start as the interface colours; the rest are undefined
// until an image's colours are put there.
static void StartPaletteBuffer()
{
    std::memset(paletteBuffer, 0, sizeof paletteBuffer);
    std::memcpy(paletteBuffer, interfaceColours, sizeof interfaceColours);
}

static bool BackgroundLoad()
{
    return imageTable.backgroundIndex > 0 || LoaderInBackground();
}

// Removes duplicates, moves the u distinct colours to registers 256 - u .. 255 and
// fills colourTranslation. Returns u.
static int CompressColours(ImageRecord *record, int count)
{
    const auto &map = record->colourMap->rgb;
    uint8_t list[256][3] = {};
    for (int i = 0; i < 256; i++)
        colourTranslation[i] = uint8_t(i);
    std::memcpy(list[0], map[0], 3);
    colourTranslation[0] = 0;
    int u = 1;
    for (int j = 1; j < count; j++) {
        int k = 0;
        while (k < u && std::memcmp(list[k], map[j], 3) != 0)
            k++;
        if (k == u)
            std::memcpy(list[u++], map[j], 3);
        colourTranslation[j] = uint8_t(k);
    }
    int removed = count - u;
    int shift = 256 - count;
    if (removed > 0 || shift != 0) {
        for (int j = 0; j < u; j++)
            std::memcpy(list[255 - j], list[u - 1 - j], 3);
        for (int j = 0; j < count; j++)
            colourTranslation[j] = uint8_t(colourTranslation[j] + 256 - u);
        record->compressed = 1;
    }
    if (count > u)
        record->colours = uint16_t(u);
    std::memset(list, 0, size_t(256 - u) * 3);
    std::memcpy(record->colourMap->rgb, list, sizeof list);
    return u;
}

int PrepareColourTable(ImageRecord *record)
{
    int count = record->colours;
    int removed = 0;
    int base = 0;
    if (!record->compressed && settings.compressColourTable && count > 0) {
        int distinct = CompressColours(record, count);
        removed = count - distinct;
        if (record->compressed)
            base = 256 - distinct;
        count = distinct;
    }
    bool background = BackgroundLoad();
    // The pointer cross on the screen is drawn and erased by exclusive-or in the pen
    // colour, so a load that does not show its image must not change it either.
    uint8_t keptBrightest = brightestColour, keptDarkest = darkestColour, keptPen = penColour;

    StartPaletteBuffer();
    int top = count / 2, bottom = count / 2;
    for (int j = base; j < base + count && j < 256; j++) {
        const uint8_t *rgb = record->colourMap->rgb[j];
        for (int c = 0; c < 3; c++)
            paletteBuffer[j][c] = To6Bit(rgb[c]);
        if (removed < 2) {
            int sum = paletteBuffer[j][0] + paletteBuffer[j][1] + paletteBuffer[j][2];
            if (sum > top) {
                top = sum;
                brightestColour = uint8_t(j);
            }
            if (sum < bottom) {
                bottom = sum;
                darkestColour = uint8_t(j);
            }
        }
    }
    if (!background && !greyMode)
        SetDacBlock(&paletteBuffer[0][0], base + count);
    if (!background) {
        const uint8_t *dark = record->colourMap->rgb[darkestColour];
        if (dark[0] > 30 && dark[1] > 30 && dark[2] > 30)
            lightBackground = 1;
    }
    record->paletteBase = uint8_t(base);
    if (removed >= 2) {
        brightestColour = 1;        // the image no longer covers the interface colours
        darkestColour = 0;
    }
    penColour = removed > 0 ? 255 : uint8_t(record->colours - 1);
    record->brightest = brightestColour;
    record->darkest = darkestColour;
    if (!background && greyMode)
        LoadGreyPalette(record);
    if (background) {
        brightestColour = keptBrightest;
        darkestColour = keptDarkest;
        penColour = keptPen;
    }
    return count;
}

int LoadImagePalette(const ImageRecord *record, int count)
{
    brightestColour = record->brightest;
    darkestColour = record->darkest;
    int base = record->paletteBase;
    if (count > 256 - base)         // a reload of six from a palette of fewer at the top
        count = 256 - base;
    StartPaletteBuffer();
    // The whole table at once, which the compiler does in vector steps: a view loads its
    // palette with every redraw.
    uint8_t shown[256][3];
    const uint8_t *rgb = &record->colourMap->rgb[0][0];
    for (int i = 0; i < 256 * 3; i++)
        (&shown[0][0])[i] = To6Bit(rgb[i]);
    std::memcpy(paletteBuffer[base], shown[base], size_t(count) * 3);
    SetDacBlock(&paletteBuffer[0][0], base + count);
    return record->colours;
}

void LoadGreyPalette(const ImageRecord *record)
{
    int base = record->paletteBase;
    int count = record->colours;
    if (count > 256 - base)
        count = 256 - base;
    StartPaletteBuffer();
    int level[256] = {};
    int vmax = 0;
    for (int i = base; i < base + count; i++) {
        const uint8_t *rgb = record->colourMap->rgb[i];
        level[i] = rgb[0] * 50 / 100 + rgb[1] * 50 / 100 + rgb[2] * 50 / 100;
        if (level[i] > vmax)
            vmax = level[i];
    }
    int adjust = (redPercent + greenPercent + bluePercent) / 3;
    int top = 0, bottom = 63;
    for (int i = base; i < base + count; i++) {
        int g = vmax > 0 ? level[i] * 63 / vmax : 0;    // an all-black table stays black
        g += adjust * g / 100;
        if (g > 63)
            g = 63;
        if (g < 0)
            g = 0;
        std::memset(paletteBuffer[i], g, 3);    // red, green and blue alike
        if (g > top) {
            top = g;
            brightestColour = uint8_t(i);
        }
        if (g < bottom) {
            bottom = g;
            darkestColour = uint8_t(i);
        }
    }
    SetDacBlock(&paletteBuffer[0][0], base + count);
}
