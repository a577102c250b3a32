// What the program is called, its version and the statuses it ends with (the
// platform's ExitStatus table; -1 of the original is 255 here).
#pragma once
#include "platform/os/os.h"

extern const char *programPath;             // argv[0] as given
constexpr const char *VERSION = "1.0";
