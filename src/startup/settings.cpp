/*
 * Holds the shared settings; a reset assigns a fresh object with the member defaults.
 */
#include "startup/settings.h"

Settings settings;

void ResetSettings()
{
    settings = Settings();
}
