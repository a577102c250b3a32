#include "startup/settings.h"

Settings settings;
uint8_t lastError;
const char *const errorTexts[8] = {"",          "Out of memory", "Alloc. fail", "Write fail",
                                   "Read fail", "Cannot open",   "Too large",   "Misc. error"};
bool diskFull;
const char *programPath = "lumorama";

void ResetSettings()
{
    settings = Settings();
    lastError = ERR_NONE;
    diskFull = false;
}
