#include "app/endnotes.h"

#include <cstdio>
#include <string>

#include "app/config.h"
#include "base/settings.h"
#include "view/loader.h"

void PrintEndNotes()
{
    if (interlacedRefusals == 0)
        return;
    std::string file = UserConfigFile();
    if (file.empty())
        file = settings.homeDirectory + "/lumorama.cfg";
    std::fprintf(stderr,
                 "Interlaced files were not shown: the line `interlaced = yes' in %s shows them\n",
                 file.c_str());
}
