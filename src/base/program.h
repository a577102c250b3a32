// What the program is called, its version and the statuses it ends with (the
// platform's ExitStatus table; -1 of the original is 255 here).
#pragma once

#include "platform/os/os.h"

extern const char *programPath;             // argv[0] as given
constexpr const char *VERSION = "1.0";

// The names the file list and the image table hold: 150 by the design, up to
// FILES_SETTING_MAX with the `files` setting.
constexpr int FILES_DEFAULT = 150;
constexpr int FILES_SETTING_MAX = 100000;
