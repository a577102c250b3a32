/*
 * Holds the shared settings; a reset assigns a freshly defaulted object.
 */
#include "base/settings.h"

Settings settings;

void ResetSettings()
{
    settings = Settings();
}
