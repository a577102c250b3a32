/*
 * Keeps decoded frames in memory under one byte budget, and compares the open file's size and
 * times before handing a kept frame out. The order of calls is FrameCacheFind, then on null
 * FrameCacheStart for an entry to fill, then FrameCacheKeep or FrameCacheDrop before the cache is
 * closed. Bytes are counted from the start of an entry to its drop, so one still being filled
 * takes its share of the budget.
 */
#include "view/framecache.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "base/settings.h"

// Counted at the start and computed again at the drop, so an entry's width and height must not
// change in between. Where the record takes 280 bytes, 320 x 200 gives 64280.
static size_t EntryBytes(int width, int height)
{
    return sizeof(FrameCacheEntry) + size_t(width) * size_t(height);
}

// The file's size and times as they are now; false when they cannot be read.
static bool ReadIdentity(int fd, int64_t &size, int64_t &modified, int64_t &changed)
{
    struct stat s;
    if (fstat(fd, &s) != 0)
        return false;
    size = int64_t(s.st_size);
    modified = int64_t(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec;
    // The change time also moves when a rewrite keeps the size and the modification time is set
    // back.
    changed = int64_t(s.st_ctim.tv_sec) * 1000000000 + s.st_ctim.tv_nsec;
    return true;
}

void FrameCacheOpen(FrameCache &c, int frameCount, int fd)
{
    // This leaves the budget at 0, which stays when the identity cannot be read.
    FrameCacheClose(c);
    c.slotCount = frameCount;
    c.fd = fd;
    // A file whose times cannot be read is not kept: a change could not be seen.
    if (ReadIdentity(fd, c.size, c.modified, c.changed))
        c.budget = size_t(std::max(settings.animationCacheMB, 0)) << 20;
}

// Every entry goes; the slot list stays.
static void Empty(FrameCache &c)
{
    for (int k = 0; k < c.slotCount; k++) {
        if (c.slots[k])
            FrameCacheDrop(c, c.slots[k]);
        c.slots[k] = nullptr;
    }
}

void FrameCacheClose(FrameCache &c)
{
    if (c.slots)
        for (int k = 0; k < c.slotCount; k++)
            std::free(c.slots[k]);
    std::free(c.slots);
    c = FrameCache();
}

const FrameCacheEntry *FrameCacheFind(FrameCache &c, int frame)
{
    if (!c.slots || frame < 0 || frame >= c.slotCount || !c.slots[frame])
        return nullptr;
    int64_t size, modified, changed;
    if (ReadIdentity(c.fd, size, modified, changed) && size == c.size &&
        modified == c.modified && changed == c.changed)
        return c.slots[frame];
    // The new identity is taken over so that frames decoded from here on can be kept; failing
    // that, a zero budget makes FrameCacheStart refuse them.
    Empty(c);
    if (!ReadIdentity(c.fd, c.size, c.modified, c.changed))
        c.budget = 0;
    return nullptr;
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
    // The range checks come before MakeSlots, so a bad frame number allocates no list, and the
    // slot is read only once the list exists.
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
    // A slot already filled keeps its entry and the new one is freed.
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
