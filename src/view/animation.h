// Animated GIF files: the frames of a multi-image file, composed one at a time onto a
// canvas of palette indices as the format defines them, decoded from the file on the fly.
//
// Opening reads the file once without decoding it (the image descriptors and
// extensions; the pixel data is skipped), which gives the frame list with each frame's
// file offset, delay and rectangle, the canvas size and the loop count. When the frames
// use more than one colour table it then decodes them once more (every n-th frame
// when they hold more than some 32 million pixels) to count the colours they show, and
// builds one palette for the whole animation. It ends with frame 1 on the canvas.
//
// Composition: the canvas is the logical screen, or where that is 0 x 0 or smaller than
// the first image, the extent of the images. Each frame goes at its place, clipped to
// the canvas, through its local table or else the global one (a grey ramp when there
// is neither; a pixel past its table is black), its transparent index leaving the
// canvas as it was; the frame before it is disposed of first (kept, cleared, or
// restored to what was there before it). The canvas starts clear and clears to clear,
// as browsers compose it: a clear pixel holds `behind`, which shows what lies behind the
// picture (the screen's logical background colour is not used). Every loop starts
// again from a clear canvas. Interlaced images are decoded. A frame wider or taller
// than MAX_IMAGE_SIDE is not drawn, but keeps its delay and disposal. A frame whose
// pixel data breaks off shows the rows decoded before the fault and the frames after
// it play (their records are found by the lengths of the blocks); a frame whose records
// cannot be read ends the frame list before it.
//
// Memory does not grow with the number of frames past a bound: the engine holds the
// canvas, a copy of the canvas for frames that restore the previous picture (only when
// the file has such frames), a row of decoded pixels, a read buffer, 32 bytes a frame for
// the frame list, and the frame cache, which keeps decoded frames up to the animcache
// budget (framecache.h). Playing on composes the next frame from the cache where it is
// kept, else decodes it from the file (and keeps it while the budget has room); a new
// loop seeks back. Building the palette of several tables takes some 5 MB for a while.
// No allocation throws: each that fails makes AnimationOpen fail with
// ANIMATION_NO_MEMORY (the cache then keeps nothing more).
//
// Going to an earlier frame (stepping back) composes again from the nearest key frame
// at or before it: frame 1, a frame that covers the whole canvas without
// transparency, or a frame after one that cleared the whole canvas. Without key
// frames, showing frame k costs decoding frames 1 .. k.
//
// Usage: AnimationOpen, then show `canvas` (width x height bytes, row after row)
// through `palette`; for playback AnimationStartSchedule when the frame on the
// canvas goes on the screen, sleep until AnimationNextDueMs, AnimationAdvance and
// present the canvas when it says so (after stepping with AnimationShowFrame or
// AnimationNextFrame, start the schedule again); AnimationClose. The record must stay
// where it is while open (the decoder refers to it).
#pragma once
#include <cstddef>
#include <cstdint>

#include "store/images.h"
#include "view/framecache.h"
#include "view/gifinput.h"   // MAX_IMAGE_SIDE: the largest canvas, as for still images

struct GifFileType;

constexpr int ANIMATION_MAX_FRAMES = 65536;     // frames past this are not played
constexpr int ANIMATION_DEFAULT_DELAY_CS = 10;  // what a delay of 0 or 1 plays as

enum AnimationError : uint8_t {
    ANIMATION_OK = 0,
    ANIMATION_CANNOT_OPEN,                  // not a readable GIF file
    ANIMATION_NOT_ANIMATED,                 // fewer than 2 whole images
    ANIMATION_TOO_LARGE,                    // canvas wider or taller than MAX_IMAGE_SIDE
    ANIMATION_NO_MEMORY,
};

// What the first reading learns of each frame.
struct AnimationFrame {
    int64_t offset;                         // file offset of the frame's first record
    int64_t startMs;                        // the delays of the frames before it in a loop
    int32_t delayMs;
    uint16_t left, top, width, height;      // the image's rectangle as in the file
    uint8_t disposal;                       // 0 none, 1 keep, 2 background, 3 previous
    uint8_t transparent;                    // 1: the frame has a transparent index
    uint8_t key;                            // 1: composed from a cleared canvas alone
    uint8_t drawn;                          // 0: larger than MAX_IMAGE_SIDE, not drawn
};

struct AnimationRect {
    int x0, y0, x1, y1;                     // canvas pixels x0 <= x < x1, y0 <= y < y1
};

struct Animation {
    AnimationError error = ANIMATION_OK;    // why AnimationOpen failed
    int width = 0, height = 0;              // the canvas
    int frameCount = 0;                     // whole frames; a decoding error lowers it
    bool truncated = false;                 // a read error ended the frame list early
    int loopCount = -1;                     // the NETSCAPE2.0 value: -1 none, 0 forever
    int plays = 1;                          // times the frames play; 0 forever; a count
                                            // n repeats n times after the first play
                                            // (n + 1 plays), as browsers read it
    int64_t loopMs = 0;                     // the delays of one loop
    // The palette: paletteCount 8-bit RGB triples that the canvas indices refer to.
    // exactColours: the frames share one table (the file's), which is the palette, and
    // the canvas holds the file's own indices.
    bool exactColours = false;
    int paletteCount = 0;
    uint8_t palette[256][3] = {};
    // The canvas value of clear pixels: paletteCount, one past the palette, which the
    // viewer shows as the screen around the view; the darkest colour only in a palette
    // of 256 shared entries whose frames leave nothing clear.
    uint8_t behind = 0;
    // The frame on the canvas: `current` (from 0) of loop `wraps` (from 0), -1 none.
    int current = -1;
    long wraps = 0;
    uint8_t *canvas = nullptr;

    // The rest belongs to the engine.
    AnimationFrame *frames = nullptr;
    int frameCapacity = 0;
    GifFileType *gif = nullptr;
    GifInput in;                            // the file, read through input
    uint8_t *input = nullptr;
    int streamFrame = -1;                   // frame whose records the file is at, -1 unknown
    uint8_t *saved = nullptr;               // the area a restore-to-previous frame covers
    uint8_t *band = nullptr;                // a decoded row
    AnimationRect pending = {};             // area of the current frame's disposal
    uint8_t pendingDisposal = 0;
    uint8_t blackIndex = 0;                 // the palette's darkest colour
    uint8_t lookup[256] = {};               // frame table entry -> palette index
    uint8_t lookupTable[256][3] = {};       // the table `lookup` was made for
    int lookupCount = -1;
    int64_t work = 0;                       // pixels decoded since open, and per frame
    size_t bytesHeld = 0;                   // bytes the engine allocated and holds
    FrameCache cache;                       // decoded frames kept (framecache.h)
};


// Opens the file and puts frame 1 on the canvas. maxColours (1 .. 256) bounds the
// palette when the frames use more than one table; one shared table is kept whole.
// False, with `error` set and nothing held, for a file that cannot be read, has fewer
// than 2 whole images, or too large a canvas.
bool AnimationOpen(Animation &a, const char *path, int maxColours);
void AnimationClose(Animation &a);          // releases everything; the record is reset
// The animation of a file on the heap, opened; none without memory or when it cannot be
// opened (error, where given, says why). DeleteAnimation closes and frees it.
Animation *NewAnimation(const char *path, int maxColours, AnimationError *error);
void DeleteAnimation(Animation *&animation);
int AnimationFrameCount(const Animation &a);
const uint8_t *AnimationCanvas(const Animation &a);
int AnimationDelayMs(const Animation &a, int index);    // 0 outside the list
size_t AnimationBytesHeld(const Animation &a);

// Frame 1 of the first loop (playback starts again).
bool AnimationFirstFrame(Animation &a);
// The next frame: after the last, frame 1 of the next loop while plays remain. False
// when the animation is over (the last frame of the last play stays on the canvas).
// A frame whose records cannot be read ends the frame list before it; the frame on
// the canvas stays.
bool AnimationNextFrame(Animation &a);
// Frame `index` (from 0) of the present loop; false outside the list or when it could
// not be read (the list then ends before it and its last frame is on the canvas).
bool AnimationShowFrame(Animation &a, int index);
bool AnimationOver(const Animation &a);     // the last frame of the last play is shown

// Playback on a fixed schedule: frame s of the schedule (s = 0 is the frame on the
// canvas when it started) is due at start + the delays of the frames before it, so a
// late frame does not move the later ones. When a call finds several frames overdue it
// composes the ones in between without showing them and brings the frame due now (it
// does not show a late frame and then hurry through the rest); a lag of whole loops is
// skipped without decoding. One call decodes at most ANIMATION_STEP_PIXELS after its
// first frame (a frame's records count as 1024 pixels), so a file that decodes slower
// than it plays falls behind instead of holding up the input.
constexpr long ANIMATION_STEP_PIXELS = 1L << 22;

struct AnimationSchedule {
    long startMs = 0;                       // the clock when frame `startFrame` showed
    int startFrame = 0;
    long startWraps = 0;
    long serial = 0;                        // the schedule's frame now on the canvas
};

void AnimationStartSchedule(AnimationSchedule &s, const Animation &a, long nowMs);
long AnimationDueMs(const AnimationSchedule &s, const Animation &a, long serial);
long AnimationNextDueMs(const AnimationSchedule &s, const Animation &a);
// Composes the frame due at nowMs; true when the canvas changed and should be shown.
// When the frame list ends under the play (the file was cut short), the frame on the
// canvas stays for its delay from when it showed and the play goes on from frame 1:
// the frames never go back but at a new loop.
bool AnimationAdvance(Animation &a, AnimationSchedule &s, long nowMs);
