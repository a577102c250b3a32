// The two sounds of the program.
#pragma once

enum BeepKind {
    BEEP_ERROR = 1,                         // refusals and failures
    BEEP_SUCCESS = 2,                       // the rising signal after long operations
};

void Beep(BeepKind kind);
