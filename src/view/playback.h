// The playback of an animated file: the frames of the current image's animation drawn
// in the view over its stored first frame, at the view's zoom and scroll position, only
// while the command loop waits for input. Commands work on the stored image as ever;
// a command that only redraws the view lets the playback go on, one that changes the
// stored image (a flip, the turn) leaves that image still. Floating pieces and a lens
// on the screen hold it.
#pragma once

struct ImageRecord;

// One pass of the command loop's wait (and once as the wait begins): with the animate
// setting it starts the current image's animation when another image is shown; it
// draws the frame that is due and tells the wait how long it may sleep.
void PlaybackIdle();
// As the wait begins, before it settles: the frame a command drew the stored first frame
// over comes back at once (the one due follows in the wait).
void PlaybackRefresh();
// The keys, in both settings: play or pause (Ctrl+Space), the next and the previous
// frame, left paused (Ctrl+N, Ctrl+P). A still image gets the error beep.
void PlaybackToggle();
void PlaybackNextFrame();
void PlaybackPreviousFrame();
// The stored image was changed (flips, the turn): it is still from now on.
void PlaybackStoredImageChanged(ImageRecord *record);
// Something was drawn over the view that only its next redraw removes (a lens).
void PlaybackHoldUntilRedraw();
void ResetPlayback();

// What the playback asks of the layers above it, set when the program wires its layers:
// the end of a background load before a foreground one, and whether floating pieces
// hold the screen. Either may be left out.
struct PlaybackHooks {
    int (*finishAutoload)();
    bool (*piecesAfloat)();
};
extern PlaybackHooks playbackHooks;
