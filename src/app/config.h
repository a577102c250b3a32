// The configuration file lumorama.cfg beside the program.
#pragma once
#include <string>

constexpr int CONFIG_TEXT_MAX = 59;         // longest key or value

struct ConfigResult {
    int status = 0;                         // 0, or the exit status after a reported error
    bool driverGiven = false;
    std::string driver;                     // the svga value, checked by OpenGraphics
    int resolutionChoice = -1;              // last resol number, -1 when the key is absent
};

// Reads the file (whatever the case of its name) and applies its keys to settings; a
// missing file changes nothing.
// Errors are reported on stderr and leave status 255.
ConfigResult ReadConfigFile(const std::string &path);
