#include "startup/shutdown.h"

#include <cerrno>

#include "platform/platform.h"
#include "program/names.h"
#include "startup/program.h"
#include "startup/settings.h"
#include "startup/video.h"

FILE *logStream = stderr;
// Whether OpenLog ran and whether it made the log: only a log of this run is copied.
static enum { LOG_NONE, LOG_FILE, LOG_FAILED } logState;
static int logError;                    // why the log could not be made or read back

void ResetShutdown()
{
    PlatformCloseRunLog(nullptr);
    logStream = stderr;
    logState = LOG_NONE;
    logError = 0;
}

void OpenLog()
{
    logStream = PlatformOpenRunLog(LOG_NAME);
    logState = logStream ? LOG_FILE : LOG_FAILED;
    logError = logStream ? 0 : errno;
    if (!logStream)
        logStream = stderr;
}

bool CopyLog()
{
    if (logState == LOG_NONE)
        return true;
    bool made = logState == LOG_FILE;
    logState = LOG_NONE;
    logStream = stderr;
    // The log is read back through this run's own descriptor: another viewer in the
    // same directory may have the name by now.
    if (made && !PlatformCloseRunLog(stdout))
        logError = errno;
    return made && logError == 0;
}

// The status alone would not say what went wrong (a working directory the program
// cannot write, say): the reason goes to the standard error.
void CopyLogToOutput()
{
    if (CopyLog())
        return;
    std::fprintf(stderr, "%s: %s\n", LOG_NAME, PlatformFileErrorText(logError ? logError : EIO));
    PlatformExit(EXIT_FAILURE_255);
}

// The marked names come last, so that a pipe reads them after the log's text.
void ShutdownProgram()
{
    CloseGraphics();
    CopyLogToOutput();
    WriteMarkedNamesAtEnd();
}

// Taken where the program waits or polls for input: an interrupt (a signal, Ctrl+C,
// the end of a script) or a display that failed, whose driver has said why.
static void OnInterrupt()
{
    int failure = PlatformDisplayFailure();
    CloseGraphics();
    if (failure < 0)
        std::fprintf(logStream, "Interrupted!\n");
    CopyLogToOutput();
    PlatformExit(failure < 0 ? EXIT_OK : failure);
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
