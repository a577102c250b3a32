// What the program is called, its version and the statuses it ends with.
#pragma once

extern const char *programPath;             // argv[0] as given
constexpr const char *VERSION = "1.0";

// Exit statuses; -1 of the original is 255 here.
constexpr int EXIT_OK = 0;
constexpr int EXIT_USAGE = 1;               // usage, no GIF files, missing driver, fatal signal
constexpr int EXIT_FAILURE_255 = 255;       // nothing usable, setting errors, no graphics mode

// The names the file list and the image table hold: 150 by the design, up to
// FILES_SETTING_MAX with the `files` setting.
constexpr int FILES_DEFAULT = 150;
constexpr int FILES_SETTING_MAX = 100000;
