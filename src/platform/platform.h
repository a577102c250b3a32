// The platform layer, in four rooms, each with one header that says what the rest of
// the program may call:
//   kernel/graphics.h   the graphics kernel (BGI calls) and its stroked fonts
//   devices/devices.h   the emulated PC devices: expanded memory, keyboard, mouse
//   os/os.h             the operating-system services, signals and working files
//   display/display.h   the display drivers (window, headless): input, clock, tones,
//                       title and trace
// Rooms call downwards only: kernel -> display -> devices, os.
// No platform call ends the run: failures are reported, and the program ends through
// its own shutdown path (PlatformExit is its last step).
#pragma once
#include "platform/devices/devices.h"
#include "platform/display/display.h"
#include "platform/os/os.h"
