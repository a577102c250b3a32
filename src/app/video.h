// Graphics start-up, the five video modes and the interface colours.
#pragma once
#include <cstdint>
#include <string>

#include "base/screen.h"

void OpenGraphics(const char *programPath);     // exits on failure
bool SwitchResolution(int index, int charSize);
void RestoreTextMode();
void CloseGraphics();
bool GraphicsOpen();
void ResolutionCommand(int index);              // commands 13..16 (index 1..4) and key '0'
void ResetVideo();

// The directory of the program path when it has a '/', else the executable's own;
// never empty.
std::string HomeDirectoryOf(const char *programPath);
// Splits an svga setting ending in ".bgi" (any case) into driverDirectory and
// driverName; a bare file name is taken from the current directory ("."). False when
// the extension is missing.
bool SplitDriverSetting(const std::string &setting);
