#include "app/endnotes.h"

#include <cstdio>
#include <string>

#include "app/config.h"
#include "base/settings.h"
#include "store/names.h"
#include "view/loader.h"

bool runInterrupted;

// The marked names come last on the standard output, after the log's text, so that a
// pipe reads them so; an interrupted run gives none.
void PrintEndNotes()
{
    if (!runInterrupted)
        WriteMarkedNamesAtEnd();
    if (interlacedRefusals == 0)
        return;
    std::string file = UserConfigFile();
    if (file.empty())
        file = settings.homeDirectory + "/lumorama.cfg";
    std::fprintf(stderr,
                 "Interlaced files were not shown: the line `interlaced = yes' in %s shows them\n",
                 file.c_str());
}
