// Opening more files, closing the current image, restoring its colours.
#pragma once

int Open();
// Files dropped on the window, from the platform's queue, as names typed into Open.
int OpenDropped();
bool Close();                               // true: the command loop ends
void Restore();
void ResetOpenClose();                      // frees the names Open allocated
