// Opening more files, closing the current image, restoring its colours.
#pragma once

int Open();
bool Close();                               // true: the command loop ends
void Restore();
void ResetOpenClose();                      // frees the names Open allocated
