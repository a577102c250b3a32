// What the program is called, its version and the statuses it ends with.
#pragma once

extern const char *programPath;             // argv[0] as given
constexpr const char *VERSION = "1.0";

// Exit statuses; -1 of the original is 255 here.
constexpr int EXIT_OK = 0;
constexpr int EXIT_USAGE = 1;               // usage, no GIF files, missing driver, fatal signal
constexpr int EXIT_FAILURE_255 = 255;       // nothing usable, setting errors, no graphics mode
