#include "base/ending.h"

#include "base/log.h"
#include "base/program.h"
#include "platform/platform.h"

static void (*programClosing)();

void SetProgramClosing(void (*closeProgram)())
{
    programClosing = closeProgram;
}

void ResetEnding()
{
    programClosing = nullptr;
}

[[noreturn]] void EndRun(int status)
{
    // Taken once: an interrupt during the closing ends through here again.
    void (*closing)() = programClosing;
    programClosing = nullptr;
    if (closing)
        closing();
    if (!CopyLogToOutput())
        status = EXIT_FAILURE_255;
    PlatformExit(status);
}
