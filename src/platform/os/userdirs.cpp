// Where the user's own files of the program live.
#include <cstdlib>
#include <string>

#include "platform/os/os.h"

std::string PlatformUserConfigDirectory()
{
    // A relative XDG_CONFIG_HOME is to be ignored, as the base-directory rules say.
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        return std::string(xdg) + "/lumorama";
    const char *home = std::getenv("HOME");
    if (home && home[0])
        return std::string(home) + "/.config/lumorama";
    return "";
}
