// Opening more files, closing the current image, restoring its colours.
#pragma once

int Open();
// Files dropped on the window, from the platform's queue, as names typed into Open.
int OpenDropped();
bool Close();                               // true: the command loop ends
// Closes entry index as Close does the current one; another entry stays on the screen.
bool CloseEntry(int index);
void Restore();
void ResetOpenClose();                      // frees the names Open allocated
