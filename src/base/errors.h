// The code of the most recent failure, its short text, and the disk-full mark.
#pragma once
#include <cstdint>

enum ErrorCode : uint8_t {
    ERR_NONE = 0,
    ERR_OUT_OF_MEMORY = 1,
    ERR_ALLOC = 2,
    ERR_WRITE = 3,
    ERR_READ = 4,
    ERR_OPEN = 5,
    ERR_TOO_LARGE = 6,
    ERR_MISC = 7,
};

constexpr int ERROR_CODES = 8;

extern uint8_t lastError;                   // an ErrorCode
extern const char *const errorTexts[ERROR_CODES];
extern bool diskFull;                       // the row store took no more data

const char *ErrorText();                    // the text of lastError; "Misc. error" beyond 7
void ResetErrors();
