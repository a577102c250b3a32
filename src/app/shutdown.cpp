#include "app/shutdown.h"

#include "app/endnotes.h"
#include "app/video.h"
#include "base/ending.h"
#include "base/log.h"
#include "base/program.h"
#include "base/settings.h"
#include "platform/platform.h"

// The program's part of every ending: graphics off (which releases the row store) and
// the text mode back. Nothing when graphics never came on.
void CloseProgram()
{
    CloseGraphics();
}

// Taken where the program waits or polls for input: an interrupt (a signal, Ctrl+C,
// the end of a script) or a display that failed, whose driver has said why.
static void OnInterrupt()
{
    int failure = PlatformDisplayFailure();
    runInterrupted = true;
    CloseProgram();
    if (failure < 0)
        std::fprintf(logStream, "Interrupted!\n");
    EndRun(failure < 0 ? EXIT_OK : failure);
}

void InstallSignalHandlers()
{
    PlatformInstallSignals(OnInterrupt);
}

void RunCommandShell()
{
    RestoreTextMode();
    std::fprintf(stderr, "\nType  exit  to get back to Lumorama\n");
    PlatformRunShell();
    SwitchResolution(settings.resolutionIndex, textCharSize);
}
