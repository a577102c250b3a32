// Thumbnails of the set's files, made from the files themselves with giflib (the row
// store keeps the full pictures only), kept in a bounded cache in memory and, when the
// thumbcache setting names a folder, in files there.
#pragma once
#include <cstdint>

// The largest thumbnail at 640 x 480; other modes scale it with their sides.
constexpr int THUMB_WIDTH_640 = 96, THUMB_HEIGHT_480 = 72;
// The largest at any mode (1024 x 768): 153 x 115.
constexpr int THUMB_MAX_WIDTH = 153, THUMB_MAX_HEIGHT = 115;
// Thumbnails the memory cache holds: four screenfuls and more at every mode, at most
// 128 x 153 x 115 x 3 bytes (6.8 MB). The one used longest ago gives way.
constexpr int THUMB_CACHE_SLOTS = 128;

enum ThumbState : uint8_t {
    THUMB_NONE = 0,                         // not made yet
    THUMB_READY,                            // rgb holds width x height pixels
    THUMB_BROKEN,                           // the file cannot be read or decoded
    THUMB_REFUSED,                          // interlaced, and the interlaced setting is off
};

struct Thumb {
    ThumbState state;
    uint16_t width, height;
    const uint8_t *rgb;                     // 8-bit red, green, blue; the cache's own
};

void ThumbSize(int *width, int *height);   // the largest thumbnail at the mode in force

// The cached thumbnail of the file (state THUMB_NONE when it is not made yet).
Thumb FindThumb(const char *path);
// The file changed or went (the key handler): its thumbnail is made again when needed.
void ForgetThumb(const char *path);
// Makes the file's thumbnail (from the thumbcache folder when it holds it) into the
// cache, and there too when the setting names one; the thumbnail made.
Thumb MakeThumb(const char *path);
// The reduction alone, into rgb of THUMB_MAX_WIDTH x THUMB_MAX_HEIGHT x 3 bytes: the
// file's first picture fitted into maxWidth x maxHeight (reduced by a box filter, or
// enlarged by a whole factor as the fitted view is).
ThumbState DecodeThumb(const char *path, int maxWidth, int maxHeight, uint8_t *rgb,
                       int *width, int *height);
void ResetThumbs();                         // empties the cache and frees its memory
int ThumbsCached();                         // for tests
