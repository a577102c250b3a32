// The one way the run ends. Every ending (the command loop's, Exit, a closed window, an
// interrupt, a usage error, a failed start-up) calls EndRun: the program's own closing
// (graphics off, the row store released), then the log copied out, then the platform's
// exit, which removes the working files.
#pragma once

// Set when the program wires its layers; none before graphics can be on.
void SetProgramClosing(void (*closeProgram)());
// Status 255 instead when the log cannot be copied out (the reason on stderr).
[[noreturn]] void EndRun(int status);
// What the user is told on the standard error or output once the log is out (notes
// on refused files, the marked names); set when the program wires its layers.
void SetEndNotes(void (*notes)());
void ResetEnding();
