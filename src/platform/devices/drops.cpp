// Files dropped on the window: their paths, oldest first, until the program takes them.
#include "platform/devices/devices.h"

// A ring of fixed size: head is the slot of the oldest path and count says how many follow it. The
// arrived mark is kept apart from count, since paths may still wait after their arrival has been
// noticed.
struct DropState {
    std::string paths[DROP_QUEUE];
    int head = 0, count = 0;
    bool arrived = false;
};

static DropState drops;

void QueueDroppedFile(const std::string &path)
{
    if (drops.count == DROP_QUEUE || path.empty())
        return;
    // With head 250 and count 10 the path goes to slot 260 % 256 = 4.
    drops.paths[(drops.head + drops.count) % DROP_QUEUE] = path;
    drops.count++;
    drops.arrived = true;
}

bool DroppedFilesWaiting()
{
    return drops.count > 0;
}

bool TakeDroppedFile(std::string *path)
{
    if (drops.count == 0)
        return false;
    std::string &oldest = drops.paths[drops.head];
    // The swap hands the text over without copying it; the caller's old string lands in the slot
    // and is cleared next.
    path->swap(oldest);
    oldest.clear();
    drops.head = (drops.head + 1) % DROP_QUEUE;
    drops.count--;
    return true;
}

bool TakeDropArrival()
{
    bool arrived = drops.arrived;
    drops.arrived = false;
    return arrived;
}

void ResetDroppedFiles()
{
    for (std::string &path : drops.paths)
        path.clear();
    drops.head = drops.count = 0;
    drops.arrived = false;
}
