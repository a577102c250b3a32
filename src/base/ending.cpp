/*
 * Keeps two optional hooks and runs them around the log copy as the run ends.
 */
#include "base/ending.h"

#include "base/log.h"
#include "base/program.h"
#include "platform/platform.h"

static void (*programClosing)();
static void (*endNotes)();

void SetProgramClosing(void (*closeProgram)())
{
    programClosing = closeProgram;
}

void SetEndNotes(void (*notes)())
{
    endNotes = notes;
}

void ResetEnding()
{
    programClosing = nullptr;
    endNotes = nullptr;
}

[[noreturn]] void EndRun(int status)
{
    // Taken once: an interrupt during the closing ends through here again.
    void (*closing)() = programClosing;
    programClosing = nullptr;
    if (closing)
        closing();
    // A failed copy replaces the caller's status, even a successful one.
    if (!CopyLogToOutput())
        status = EXIT_FAILURE_255;
    void (*notes)() = endNotes;
    // Cleared before the call, so an ending begun inside the notes cannot run them again.
    endNotes = nullptr;
    if (notes)
        notes();
    PlatformExit(status);
}
