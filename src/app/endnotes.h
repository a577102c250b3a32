// What the user is told on the standard error stream once the screen is closed.
#pragma once

// When files were refused as interlaced: how to see them (the interlaced setting).
void PrintEndNotes();
