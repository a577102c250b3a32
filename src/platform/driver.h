// Inside the platform layer: the display driver behind the graphics kernel. The kernel
// owns the framebuffer and the palette registers; the driver shows them (window) or
// keeps them in memory (headless), and supplies input, the clock and the trace.
#pragma once
#include <string>

struct DriverConfig {
    std::string backend = "window";     // "window" or "headless"
    bool modes[5] = {true, true, true, true, true};
    std::string tracePath, scriptPath, snapshotDir;
    bool virtualClock = true;
    bool mouse = true;
};

extern DriverConfig driverConfig;

// Reads a driver file; false when it cannot be read or names an unknown backend.
bool DriverLoad(const std::string &path);
// Enters mode (0..4) of width x height; false when the card cannot show it.
// Writes "mode N WxH" to the trace.
bool DriverEnterMode(int mode, int width, int height);
void DriverLeaveGraphics();             // closegraph / restorecrtmode: hide the window
void DriverFrameChanged();              // the kernel drew something
void DriverPaletteChanged();            // the kernel loaded palette registers
