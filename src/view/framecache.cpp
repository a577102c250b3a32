#include "view/framecache.h"

#include <algorithm>
#include <cstdlib>

#include "startup/settings.h"

static size_t EntryBytes(int width, int height)
{
    return sizeof(FrameCacheEntry) + size_t(width) * size_t(height);
}

void FrameCacheOpen(FrameCache &c, int frameCount)
{
    FrameCacheClose(c);
    c.slotCount = frameCount;
    c.budget = size_t(std::max(settings.animationCacheMB, 0)) << 20;
}

void FrameCacheClose(FrameCache &c)
{
    if (c.slots)
        for (int k = 0; k < c.slotCount; k++)
            std::free(c.slots[k]);
    std::free(c.slots);
    c = FrameCache();
}

const FrameCacheEntry *FrameCacheFind(const FrameCache &c, int frame)
{
    return c.slots && frame >= 0 && frame < c.slotCount ? c.slots[frame] : nullptr;
}

// The slot list comes with the first entry, so a cache that keeps nothing costs nothing.
static bool MakeSlots(FrameCache &c)
{
    if (c.slots)
        return true;
    size_t bytes = size_t(c.slotCount) * sizeof(FrameCacheEntry *);
    if (c.bytes + bytes > c.budget)
        return false;
    c.slots = static_cast<FrameCacheEntry **>(std::calloc(size_t(c.slotCount), sizeof *c.slots));
    if (!c.slots)
        return false;
    c.bytes += bytes;
    return true;
}

FrameCacheEntry *FrameCacheStart(FrameCache &c, int frame, int width, int height)
{
    if (frame < 0 || frame >= c.slotCount || width < 0 || height < 0 || !MakeSlots(c) ||
        c.slots[frame])
        return nullptr;
    size_t bytes = EntryBytes(width, height);
    if (c.bytes + bytes > c.budget)
        return nullptr;
    auto *entry = static_cast<FrameCacheEntry *>(std::malloc(bytes));
    if (!entry)
        return nullptr;
    c.bytes += bytes;
    entry->transparent = -1;
    entry->width = width;
    entry->height = height;
    entry->rows = reinterpret_cast<uint8_t *>(entry + 1);
    return entry;
}

void FrameCacheKeep(FrameCache &c, int frame, FrameCacheEntry *entry)
{
    if (c.slots && frame >= 0 && frame < c.slotCount && !c.slots[frame])
        c.slots[frame] = entry;
    else
        FrameCacheDrop(c, entry);
}

void FrameCacheDrop(FrameCache &c, FrameCacheEntry *entry)
{
    if (!entry)
        return;
    c.bytes -= EntryBytes(entry->width, entry->height);
    std::free(entry);
}

size_t FrameCacheBytes(const FrameCache &c)
{
    return c.bytes;
}
