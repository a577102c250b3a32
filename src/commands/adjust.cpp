// Light and colour channel adjustment: signed percentages applied to the display
// palette only; the stored pixels and the image's colour map stay as they are.
#include "commands/adjust.h"

#include <cstdio>
#include <cstring>

#include "base/screen.h"
#include "store/images.h"
#include "ui/beep.h"
#include "ui/menu.h"
#include "ui/message.h"
#include "view/colour.h"

int lightAdded, redAdded, greenAdded, blueAdded;

struct AdjustCommand {
    int *counter;
    int channel;                            // for LoadAdjustedPalette
    int step;
    const char *saturated;                  // shown at the upper limit; none for minus
    const char *format;
};

static const AdjustCommand adjustCommands[8] = {
    {&lightAdded, 0, +ADJUST_STEP, "Color saturated", "Light %2d%c added"},
    {&lightAdded, 0, -ADJUST_STEP, nullptr, "Light %2d%c added"},
    {&redAdded, 1, +ADJUST_STEP, "Red saturated", "Red %2d%c added"},
    {&redAdded, 1, -ADJUST_STEP, nullptr, "Red %2d%c added"},
    {&greenAdded, 2, +ADJUST_STEP, "Green saturated", "Green %2d%c added"},
    {&greenAdded, 2, -ADJUST_STEP, nullptr, "Green %2d%c added"},
    {&blueAdded, 3, +ADJUST_STEP, "Blue saturated", "Blue %2d%c added"},
    {&blueAdded, 3, -ADJUST_STEP, nullptr, "Blue %2d%c added"},
};

void ResetAdjustment()
{
    lightAdded = redAdded = greenAdded = blueAdded = 0;
    redPercent = greenPercent = bluePercent = 0;
}

// The division truncates toward zero. The product is taken in int: at -140 percent a
// channel of 255 gives -35700, which 16 bits cannot hold.
int AdjustedChannel(int value, int percent)
{
    return value + value * percent / 100;
}

// A colour with one channel reaching 255 is shown unadjusted rather than clipped; a
// channel driven below 0 by the lowest percentages is taken as 0.
bool AdjustedColour(const unsigned char rgb[3], unsigned char out[3])
{
    const int percents[3] = {redPercent, greenPercent, bluePercent};
    int adjusted[3];
    for (int c = 0; c < 3; c++) {
        adjusted[c] = AdjustedChannel(rgb[c], percents[c]);
        if (adjusted[c] >= 255)
            return false;
    }
    for (int c = 0; c < 3; c++)
        out[c] = static_cast<unsigned char>(adjusted[c] < 0 ? 0 : adjusted[c]);
    return true;
}

int LoadAdjustedPalette(const ImageRecord *record, int channel, int delta)
{
    if (channel == 1 || channel == 0)
        redPercent += delta;
    if (channel == 2 || channel == 0)
        greenPercent += delta;
    if (channel == 3 || channel == 0)
        bluePercent += delta;
    if (!record || !record->colourMap)
        return 0;
    if (greyMode) {
        LoadGreyPalette(record);
        return 1;
    }
    uint8_t palette[256][3] = {};
    std::memcpy(palette, interfaceColours, sizeof interfaceColours);
    int base = record->paletteBase;
    int end = base + record->colours;
    if (end > 256)
        end = 256;
    for (int i = base; i < end; i++) {
        const uint8_t *rgb = record->colourMap->rgb[i];
        uint8_t shown[3];
        if (!AdjustedColour(rgb, shown))
            std::memcpy(shown, rgb, 3);
        for (int c = 0; c < 3; c++)
            palette[i][c] = To6Bit(shown[c]);
    }
    SetDacBlock(&palette[0][0], end);
    return 0;
}

void AdjustColour(int command)
{
    if (command < 1 || command > 8)
        return;
    const AdjustCommand &a = adjustCommands[command - 1];
    int &counter = *a.counter;
    bool atLimit = a.step > 0 ? counter >= ADJUST_TOP : counter <= ADJUST_BOTTOM;
    if (atLimit) {
        if (a.saturated)
            ShowMessage(a.saturated);
    } else {
        counter += a.step;
        LoadAdjustedPalette(CurrentRecord(), a.channel, a.step);
        if (counter != 0) {
            char text[40];
            std::snprintf(text, sizeof text, a.format, counter, '%');
            ShowMessage(text);
        }
    }
    Beep(BEEP_SUCCESS);
}

void LightPlus() { AdjustColour(CMD_LIGHT_PLUS); }
void LightMinus() { AdjustColour(CMD_LIGHT_MINUS); }
void RedPlus() { AdjustColour(CMD_RED_PLUS); }
void RedMinus() { AdjustColour(CMD_RED_MINUS); }
void GreenPlus() { AdjustColour(CMD_GREEN_PLUS); }
void GreenMinus() { AdjustColour(CMD_GREEN_MINUS); }
void BluePlus() { AdjustColour(CMD_BLUE_PLUS); }
void BlueMinus() { AdjustColour(CMD_BLUE_MINUS); }

void BlackAndWhite()
{
    greyMode = true;
    if (const ImageRecord *record = CurrentRecord())
        LoadGreyPalette(record);
    DrawPanel();
}
