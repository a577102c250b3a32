// The two sounds of the program.
#include "ui/beep.h"

#include "platform/platform.h"

void Beep(BeepKind kind)
{
    if (kind == BEEP_ERROR) {
        PlatformTrace("beep 1");
        PlatformTone(400, 200);
    } else if (kind == BEEP_SUCCESS) {
        PlatformTrace("beep 2");
        // The nine tones climb from 4200 to 5160 while integer division cuts their length from 40
        // to 4.
        for (int i = 1; i <= 9; i++)
            PlatformTone(4200 + 120 * (i - 1), 40 / i);
    }
}
