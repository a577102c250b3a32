// The help viewer: lumorama.hlp beside the program, shown over the picture.
#pragma once

constexpr int HELP_PIECE = 125;             // characters of a line shown on one row

// Shows the help text until a key, a mouse button or 30 seconds; 1 after showing it,
// 0 with lastError 5 when the file cannot be opened.
int ShowHelp();
