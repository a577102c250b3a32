// The frame cache of an animation: what decoding a frame from the file produced, kept in
// memory up to a budget (the animcache setting, in megabytes), so that a loop that fits
// is decoded once and from then on only composed. A frame's entry holds the rows of its
// rectangle on the canvas as the file's indices, the lookup of its table into the
// palette and its transparent index: composing from it is composing the decoded rows.
// The rows of a frame without transparency are kept through the lookup already, as
// they go onto the canvas, so that composing them is copying them.
// Frames past the budget are not kept and are decoded from the file each time. The
// cache holds its slot list (8 bytes a frame) and the entries, never more than the
// budget together; 0 keeps nothing. A file changed since it was opened (cut short,
// written again) empties the cache before a kept frame is used, so what is shown is
// what decoding the file shows.
#pragma once
#include <cstddef>
#include <cstdint>

struct FrameCacheEntry {
    uint8_t lookup[256];                    // file index -> palette index
    int32_t transparent;                    // the transparent file index, or -1
    int32_t width, height;                  // the rows: the rectangle clipped to the canvas
    uint8_t *rows;                          // width x height, right after the record
};

struct FrameCache {
    FrameCacheEntry **slots = nullptr;      // one a frame, null where none is kept
    int slotCount = 0;
    size_t bytes = 0;                       // slots and entries
    size_t budget = 0;
    int fd = -1;                            // the file, and what tells it changed
    int64_t size = 0, modified = 0, changed = 0;
};

// Sets the budget from the setting for the file open at fd and empties the cache; no
// memory is taken yet.
void FrameCacheOpen(FrameCache &c, int frameCount, int fd);
void FrameCacheClose(FrameCache &c);        // releases everything; the record is reset
// The frame's entry, or null; the cache is emptied first when the file changed.
const FrameCacheEntry *FrameCacheFind(FrameCache &c, int frame);
// An entry for the frame's rows, or null when it would pass the budget (or the memory
// is not there); the caller fills it and keeps it with FrameCacheKeep, or gives it back
// with FrameCacheDrop when the decoding failed.
FrameCacheEntry *FrameCacheStart(FrameCache &c, int frame, int width, int height);
void FrameCacheKeep(FrameCache &c, int frame, FrameCacheEntry *entry);
void FrameCacheDrop(FrameCache &c, FrameCacheEntry *entry);
size_t FrameCacheBytes(const FrameCache &c);
