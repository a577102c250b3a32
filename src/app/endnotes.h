// What the user is told once the screen is closed and the log is out.
#pragma once

// The marked names (-o) on the standard output; when files were refused as
// interlaced, how to see them (the interlaced setting) on the standard error.
void PrintEndNotes();
extern bool runInterrupted;                 // set by the interrupt path: no marked names then
