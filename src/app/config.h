// The configuration file lumorama.cfg beside the program.
#pragma once
#include <string>

constexpr int CONFIG_TEXT_MAX = 59;         // longest key or value

struct ConfigResult {
    int status = 0;                         // 0, or the exit status after a reported error
    bool driverGiven = false;
    std::string driver;                     // the svga value, checked by OpenGraphics
    std::string driverFile;                 // the file that gave it
    int resolutionChoice = -1;              // last resol number, -1 when the key is absent
};

// Reads the file (whatever the case of its name) and applies its keys to settings; a
// missing file changes nothing.
// Errors are reported on stderr and leave status 255. nameFile: a message that does
// not name the file is followed by a line that does (the user's file).
ConfigResult ReadConfigFile(const std::string &path, bool nameFile = false);

// The user's own file: $XDG_CONFIG_HOME/lumorama/lumorama.cfg (default
// ~/.config/lumorama/lumorama.cfg); "" when there is no such folder to name.
std::string UserConfigFile();
// The program's lumorama.cfg in home, then the user's file, whose keys win: a driver
// or start resolution it names replaces the program's, and its first resol line starts
// the configured set anew. The user's file is not read after an error in the first.
ConfigResult ReadConfigFiles(const std::string &home);
// Before the file list is built: the files limit of both files, quietly (an error in
// them is reported when they are read).
void ReadFileLimit(const std::string &home);
void ResetConfig();                         // forgets the texts ReadFileLimit kept
