// The GIF loader: whole files in the foreground, one block a call in the background.
#pragma once

struct ImageRecord;

// background 0: decode all, drawing progressively; 1: header on the first call, then
// one block a call. Returns the record when the load is complete, else none.
ImageRecord *LoadGif(const char *name, int background);
bool LoaderIdle();
bool LoaderInBackground();                  // the load in progress draws nothing
void ResetLoader();                         // abandons a load in progress
