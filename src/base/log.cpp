#include "base/log.h"

#include <cerrno>

#include "platform/platform.h"

FILE *logStream = stderr;
// Whether OpenLog ran and whether it made the log: only a log of this run is copied.
static enum { LOG_NONE, LOG_FILE, LOG_FAILED } logState;
static int logError;                    // why the log could not be made or read back

void ResetLog()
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
bool CopyLogToOutput()
{
    if (CopyLog())
        return true;
    std::fprintf(stderr, "%s: %s\n", LOG_NAME, PlatformFileErrorText(logError ? logError : EIO));
    return false;
}
