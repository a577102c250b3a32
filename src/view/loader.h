// The GIF loader: whole files in the foreground, one block a call in the background.
#pragma once

struct ImageRecord;
struct Animation;

// background 0: decode all, drawing progressively; 1: header on the first call, then
// one block a call. Returns the record when the load is complete, else none.
ImageRecord *LoadGif(const char *name, int background);
bool LoaderIdle();
bool LoaderInBackground();                  // the load in progress draws nothing
void ResetLoader();                         // abandons a load in progress
// Loads refused because the file is interlaced (and the interlaced setting is off),
// since the start; ResetLoader sets it back to 0.
extern int interlacedRefusals;

// Multi-image files, while the animate setting is on, are stored as their animation's
// first frame composed at the canvas size, in the animation's one palette (at most
// AnimationColourLimit colours when the frames' tables differ).
int AnimationColourLimit();                 // the registers the interface leaves free
// The animation a load in the foreground opened for the record it returned, handed
// over once (the caller closes and deletes it); none for any other record.
Animation *LoaderTakeAnimation(const ImageRecord *record);
// The record's file was read whole with the animate setting and holds no animation
// (one image, or more that do not play): its animation is not looked for again.
// The whole file loaded at once as its composed first frame (a file of one image as it
// is), drawing nothing and leaving the palette, the zoom and the scroll position alone;
// its animation is kept for LoaderTakeAnimation. None when a load is in progress or it
// fails (lastError set).
ImageRecord *LoadComposedFrame(const char *name);
