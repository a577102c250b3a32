#include "startup/shutdown.h"

#include <cerrno>
#include <cstring>

#include "platform/platform.h"
#include "startup/program.h"
#include "startup/settings.h"
#include "startup/video.h"

FILE *logStream = stderr;
// Whether OpenLog ran and whether it created the file: only a log of this run is copied.
static enum { LOG_NONE, LOG_FILE, LOG_FAILED } logState;

void ResetShutdown()
{
    if (logStream && logStream != stderr)
        std::fclose(logStream);
    logStream = stderr;
    logState = LOG_NONE;
}

void OpenLog()
{
    logStream = std::fopen(LOG_NAME, "w+");
    logState = logStream ? LOG_FILE : LOG_FAILED;
    if (!logStream)
        logStream = stderr;
}

bool CopyLog()
{
    if (logState == LOG_NONE)
        return true;
    bool created = logState == LOG_FILE;
    logState = LOG_NONE;
    if (logStream != stderr)
        std::fclose(logStream);
    logStream = stderr;

    FILE *log = created ? std::fopen(LOG_NAME, "rb") : nullptr;
    if (!log)
        return false;
    bool empty = true;
    for (int c; (c = std::getc(log)) != EOF; empty = false)
        std::putchar(c);
    std::fclose(log);
    std::fflush(stdout);
    if (empty)
        std::remove(LOG_NAME);
    return true;
}

void CopyLogToOutput()
{
    if (!CopyLog())
        PlatformExit(EXIT_FAILURE_255);
}

void ShutdownProgram()
{
    CloseGraphics();
    CopyLogToOutput();
}

static void OnInterrupt()
{
    CloseGraphics();
    std::fprintf(logStream, "Interrupted!\n");
    CopyLogToOutput();
    PlatformExit(EXIT_OK);
}

static void OnFatal(const char *name)
{
    int error = errno;
    static bool dying;
    if (dying)
        PlatformExit(EXIT_USAGE);
    dying = true;
    CloseGraphics();
    std::fprintf(stderr, "%s: %s\n", name, std::strerror(error));
    CopyLogToOutput();
    PlatformExit(EXIT_USAGE);
}

void InstallSignalHandlers()
{
    PlatformInstallSignals(OnInterrupt, OnFatal);
}

void RunCommandShell()
{
    RestoreTextMode();
    std::fprintf(stderr, "\nType  exit  to get back to Lumorama\n");
    PlatformRunShell();
    SwitchResolution(settings.resolutionIndex, textCharSize);
}
