// The user's marks (x) and the user's key handler (Ctrl+X and a key).
#pragma once
#include <cstdint>
#include <string>

void MarkCommand();                         // marks or unmarks the current entry
// The handler's argument for a key pair (scan code << 8 | character): "a", "A",
// "C-a", "M-a", "Return", "Left", "F1", "comma", ...; "" for a key without a name.
std::string KeyName(uint16_t pair);
// Reads the key after Ctrl+X and runs the handler. True when the command loop ends
// (every picture it named was closed).
bool KeyHandlerCommand();
