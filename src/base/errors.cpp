/*
 * Keeps the latest failure code as shared state and looks up its text.
 */
#include "base/errors.h"

uint8_t lastError;
// Indexed by ErrorCode, so the order must follow the enum.
const char *const errorTexts[ERROR_CODES] = {
    "",          "Out of memory", "Alloc. fail", "Write fail",
    "Read fail", "Cannot open",   "Too large",   "Misc. error"};
bool diskFull;

const char *ErrorText()
{
    return errorTexts[lastError < ERROR_CODES ? lastError : int(ERR_MISC)];
}

void ResetErrors()
{
    lastError = ERR_NONE;
    diskFull = false;
}
