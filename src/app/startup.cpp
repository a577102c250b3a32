/*
 * Takes the program from its arguments to the command loop: options, file list, graphics, an
 * optional picker, the image table, then the loop. Each step uses what the earlier ones left in
 * settings and fileList. Its endings return a status to the caller, but OpenGraphics can end the
 * run itself.
 */
#include "app/startup.h"

#include <cstdio>

#include "app/about.h"
#include "app/config.h"
#include "app/layers.h"
#include "app/loop.h"
#include "app/shutdown.h"
#include "app/video.h"
#include "base/errors.h"
#include "base/program.h"
#include "base/settings.h"
#include "commands/navigation.h"
#include "platform/platform.h"
#include "screens/picker.h"
#include "store/filelist.h"
#include "store/images.h"
#include "store/marks.h"
#include "store/rowstore.h"
#include "ui/beep.h"
#include "ui/menu.h"
#include "ui/message.h"
#include "ui/report.h"
#include "view/loader.h"

// Names are only counted here; BuildFileList gets argv again along with the count.
static int ParseOptions(int argc, char **argv)
{
    int fileArguments = 0;
    for (int i = 1; i < argc; i++) {
        if (IsOptionArgument(argv[i]))
            ParseOption(argv[i]);
        else
            fileArguments++;
    }
    return fileArguments;
}

// The first name is decoded in the foreground; the others wait until they are shown.
static void EnterImages()
{
    lastError = ERR_NONE;
    ImageRecord *first = LoadGif(fileList.names[0], 0);
    if (!first) {
        ReportError();
        PlatformDelay(2500);
    }
    // A failed first file is skipped by starting at 1; otherwise its decoded record goes in at 0
    // and later names enter with none.
    for (int i = first ? 0 : 1; i < fileList.count; i++)
        AddImage(fileList.names[i], i == 0 ? first : nullptr);
}

int RunProgram(int argc, char **argv)
{
    programPath = argc > 0 ? argv[0] : "lumorama";
    // Wired before anything can end the run, since EndRun closes through these hooks.
    ConnectLayers();
    InstallSignalHandlers();
    int fileArguments = ParseOptions(argc, argv);
    ReadFileLimit(HomeDirectoryOf(programPath));
    if (int status = BuildFileList(argc, argv, fileArguments))
        return status;

    OpenGraphics(programPath);

    if (settings.greeting && !settings.quickStart) {
        ShowAboutBox(true);
        PlatformDelay(200);
    }
    if (!settings.noSort)
        SortFileList();
    // Two names go straight to the viewer, three open the picker, already sorted unless noSort is
    // set.
    bool picked = !settings.quickStart && fileList.count > 2;
    if (picked) {
        RunFilePicker(fileList.names, &fileList.count);
        // The picker can empty the list, and EnterImages reads names[0] unconditionally.
        if (fileList.count == 0) {
            return EXIT_OK;
        }
    }

    ResetImageTable();
    InitBuf(settings.storageKind);
    LayoutPanel();
    EnterImages();
    if (picked)
        MarkAll();                          // the picker's marks are the viewer's

    if (imageTable.count > 0) {
        imageTable.current = 0;
        ShowCurrentTitle();                 // with the picture, before its tones
        char text[40];
        std::snprintf(text, sizeof text, "Core avail %ldK", PlatformFreeMemoryKB());
        ShowMessage(text);
        if (!settings.fullScreen)
            DrawPanel();
        if (!settings.startSlideShow)
            Beep(BEEP_SUCCESS);
        RunCommandLoop();
    }
    return EXIT_OK;
}
