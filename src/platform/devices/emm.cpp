// The expanded-memory manager. The page frame is 64 KB at one address for the whole
// run, four physical pages of 16 KB. The manager works in one of two ways.
//
// Shared (when asked for and the system allows it): the pool is one memory file of
// pages x 16 KB, sparse, so that storage is committed only as pages are touched, and
// each physical page is a window mapped onto the file at its logical page: mapping a
// page copies nothing, and what is written through the frame is in the logical page at
// once. A page mapped for reading only (this manager's own function 5Fh) is mapped
// copy-on-write: a write through it, which the caller promised not to make, is lost at
// the next mapping, as with the copying manager. Deallocation punches the pages out of
// the file, so the next owner reads zeros.
//
// Copying (by default, and where a memory file or its mapping cannot be had): logical
// pages live in 16 KB blocks of ordinary memory allocated the first time a page is
// mapped, the frame is plain memory, and mapping a logical page into a physical page
// copies the page in, after writing back the page that was there. Mapping the page a
// physical page already shows copies nothing. What a caller writes through the frame
// cannot be seen, so every page mapped with function 44h counts as written and goes
// back when it is mapped out; a page mapped with 5Fh is not copied back, and a page
// mapped for writing stays marked written until it has gone back, whatever maps it
// again in between.
#include "platform/devices/devices.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

constexpr int EMM_HANDLES = 64;             // handle 0 stands for the system, as in LIM 4.0
constexpr uint16_t EMM_FRAME_SEGMENT = 0xE000;
constexpr uint16_t UNMAP_PAGE = 0xFFFF;
constexpr int FRAME_BYTES = EMM_PHYSICAL_PAGES * EMM_PAGE_BYTES;

struct EmmHandle {
    bool used;
    uint16_t pageCount;
    uint8_t **pages;                        // copying: pageCount blocks, none until mapped
    uint16_t *poolPages;                    // shared: the file page of each logical page
    bool *touched;                          // shared: mapped since the allocation
};

struct EmmSlot {
    int handle;                             // 0: nothing mapped
    uint16_t page;
    bool written;                           // copying: mapped for writing since copied in
    bool shared;                            // shared: the window writes through to the file
};

struct EmmState {
    int totalPages = -1;                    // -1: LUMORAMA_EMS_PAGES not read yet
    int freePages;
    EmmHandle handles[EMM_HANDLES];
    EmmSlot slots[EMM_PHYSICAL_PAGES];
    long calls;
    long committed;
    int pool = -1;                          // the memory file; -1: the manager copies
    const uint8_t *poolView;                // the whole file, for reading touched pages
    bool *poolTaken;                        // totalPages entries: owned by a handle
};

static EmmState emm;
// Remapping a window costs a system call and a page fault, several times a 16 KB copy
// (about 7 us against 1 us on the machine it was measured on), so the manager copies
// unless asked to share.
static bool sharingWanted = false;
alignas(64) static uint8_t frameMemory[FRAME_BYTES];    // the frame when nothing is mapped
static uint8_t *reservedFrame;              // the mapped frame, reserved once for the run

static int PagesFromEnvironment()
{
    const char *text = std::getenv("LUMORAMA_EMS_PAGES");
    if (!text || !*text)
        return EMM_DEFAULT_PAGES;
    char *end = nullptr;
    long pages = std::strtol(text, &end, 10);
    if (*end || pages < 0)
        return EMM_DEFAULT_PAGES;
    return pages > EMM_MAX_PAGES ? EMM_MAX_PAGES : int(pages);
}

static uint8_t *Frame()
{
    return reservedFrame ? reservedFrame : frameMemory;
}

static uint8_t *Window(int physical)
{
    return Frame() + physical * EMM_PAGE_BYTES;
}

// An empty window of private zeros: nothing written there reaches a page.
static bool ClearWindow(int physical)
{
    return mmap(Window(physical), EMM_PAGE_BYTES, PROT_READ | PROT_WRITE,
                MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED;
}

static void ClosePool()
{
    if (emm.poolView)
        munmap(const_cast<uint8_t *>(emm.poolView), size_t(emm.totalPages) * EMM_PAGE_BYTES);
    emm.poolView = nullptr;
    if (emm.pool >= 0)
        close(emm.pool);
    emm.pool = -1;
    std::free(emm.poolTaken);
    emm.poolTaken = nullptr;
}

// The frame's address stays the same from the first use to the end of the run, whichever
// way the manager works.
static void ReserveFrame()
{
    if (reservedFrame)
        return;
    void *frame = mmap(nullptr, FRAME_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                       -1, 0);
    if (frame != MAP_FAILED)
        reservedFrame = static_cast<uint8_t *>(frame);
}

// The memory file of the pool; on any refusal the manager copies instead.
static void OpenPool()
{
    ReserveFrame();
    if (!sharingWanted || emm.totalPages <= 0 || !reservedFrame)
        return;
    emm.pool = memfd_create("lumorama-ems", MFD_CLOEXEC);
    if (emm.pool < 0)
        return;
    emm.poolTaken = static_cast<bool *>(std::calloc(size_t(emm.totalPages), sizeof(bool)));
    bool ok = emm.poolTaken &&
              ftruncate(emm.pool, off_t(emm.totalPages) * EMM_PAGE_BYTES) == 0 &&
              mmap(Window(0), EMM_PAGE_BYTES, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED,
                   emm.pool, 0) != MAP_FAILED;
    if (!ClearWindow(0))                    // the trial mapping touched nothing
        ok = false;
    void *view = ok ? mmap(nullptr, size_t(emm.totalPages) * EMM_PAGE_BYTES, PROT_READ,
                           MAP_SHARED | MAP_NORESERVE, emm.pool, 0)
                    : MAP_FAILED;
    if (view != MAP_FAILED)
        emm.poolView = static_cast<const uint8_t *>(view);
    if (!emm.poolView)
        ClosePool();
}

static void Configure()
{
    if (emm.totalPages >= 0)
        return;
    emm.totalPages = PagesFromEnvironment();
    emm.freePages = emm.totalPages;
    OpenPool();
}

bool EmmInstalled()
{
    Configure();
    return emm.totalPages > 0;
}

uint8_t *EmmPageFrame()
{
    return EmmInstalled() ? Frame() : nullptr;
}

// --- The copying manager ---

// Takes the page out of the physical page, copying it back when it may have been written.
static void WriteBack(int physical)
{
    EmmSlot &slot = emm.slots[physical];
    if (slot.handle && slot.written)
        std::memcpy(emm.handles[slot.handle].pages[slot.page], Window(physical), EMM_PAGE_BYTES);
    slot = EmmSlot{};
}

static uint8_t CopyPageIn(int physical, int handle, uint16_t page, bool forWriting)
{
    EmmSlot &slot = emm.slots[physical];
    uint8_t *&store = emm.handles[handle].pages[page];
    if (!store) {
        store = static_cast<uint8_t *>(std::calloc(1, EMM_PAGE_BYTES));
        if (!store)
            return EMM_SOFTWARE;
        emm.committed++;
    }
    for (int i = 0; i < EMM_PHYSICAL_PAGES; i++)
        if (i != physical && emm.slots[i].handle == handle && emm.slots[i].page == page)
            WriteBack(i);
    WriteBack(physical);
    std::memcpy(Window(physical), store, EMM_PAGE_BYTES);
    slot = EmmSlot{handle, page, forWriting, false};
    return EMM_OK;
}

// --- The shared pool ---

// Takes the page out of the physical page; what was written is in the file already.
static void Unshow(int physical)
{
    if (emm.slots[physical].handle)
        ClearWindow(physical);
    emm.slots[physical] = EmmSlot{};
}

static uint8_t ShowPage(int physical, int handle, uint16_t page, bool forWriting)
{
    EmmHandle &h = emm.handles[handle];
    for (int i = 0; i < EMM_PHYSICAL_PAGES; i++)
        if (i != physical && emm.slots[i].handle == handle && emm.slots[i].page == page)
            Unshow(i);
    int flags = (forWriting ? MAP_SHARED : MAP_PRIVATE) | MAP_FIXED;
    if (mmap(Window(physical), EMM_PAGE_BYTES, PROT_READ | PROT_WRITE, flags, emm.pool,
             off_t(h.poolPages[page]) * EMM_PAGE_BYTES) == MAP_FAILED) {
        ClearWindow(physical);              // a failed fixed mapping may leave a hole
        emm.slots[physical] = EmmSlot{};
        return EMM_SOFTWARE;
    }
    if (!h.touched[page]) {
        h.touched[page] = true;
        emm.committed++;
    }
    emm.slots[physical] = EmmSlot{handle, page, false, forWriting};
    return EMM_OK;
}

// A logical page shows in one physical page at a time: mapping it into a second one
// takes it out of the first, so no two views of it can drift apart.
static uint8_t MapPage(int physical, int handle, uint16_t page, bool forWriting)
{
    EmmSlot &slot = emm.slots[physical];
    if (slot.handle == handle && slot.page == page) {
        if (emm.pool < 0 || slot.shared || !forWriting) {
            slot.written = slot.written || forWriting;
            return EMM_OK;
        }
        // Shown for reading, now to be written: the window must write through. Nothing
        // was written through it, so nothing is lost by mapping it again.
    }
    return emm.pool >= 0 ? ShowPage(physical, handle, page, forWriting)
                         : CopyPageIn(physical, handle, page, forWriting);
}

static bool ValidHandle(uint16_t handle)
{
    return handle > 0 && handle < EMM_HANDLES && emm.handles[handle].used;
}

uint8_t EmmPeekPage(uint16_t handle, uint16_t page, const uint8_t **bytes)
{
    static const uint8_t zeros[EMM_PAGE_BYTES] = {};
    emm.calls++;
    *bytes = nullptr;
    if (!EmmInstalled())
        return EMM_SOFTWARE;
    if (!ValidHandle(handle))
        return EMM_BAD_HANDLE;
    EmmHandle &h = emm.handles[handle];
    if (page >= h.pageCount)
        return EMM_LOGICAL_RANGE;
    for (int i = 0; i < EMM_PHYSICAL_PAGES; i++)
        if (emm.slots[i].handle == handle && emm.slots[i].page == page) {
            *bytes = Window(i);             // newer than the storage while it shows
            return EMM_OK;
        }
    // A page never mapped reads as zeros and is not given storage by being read.
    if (emm.pool >= 0)
        *bytes = h.touched[page] ? emm.poolView + size_t(h.poolPages[page]) * EMM_PAGE_BYTES
                                 : zeros;
    else
        *bytes = h.pages[page] ? h.pages[page] : zeros;
    return EMM_OK;
}

// The file pages of a new handle: any that no handle owns.
static bool TakePoolPages(EmmHandle &h)
{
    h.poolPages = static_cast<uint16_t *>(std::calloc(h.pageCount, sizeof(uint16_t)));
    h.touched = static_cast<bool *>(std::calloc(h.pageCount, sizeof(bool)));
    if (!h.poolPages || !h.touched)
        return false;
    int next = 0;
    for (int i = 0; i < h.pageCount; i++) {
        while (emm.poolTaken[next])
            next++;
        emm.poolTaken[next] = true;
        h.poolPages[i] = uint16_t(next);
    }
    return true;
}

static void FreeHandleTables(EmmHandle &h)
{
    std::free(h.pages);
    std::free(h.poolPages);
    std::free(h.touched);
    h = EmmHandle{};
}

static uint8_t Allocate(EmmRegisters &regs)
{
    int count = regs.bx;
    if (count == 0)
        return EMM_ZERO_PAGES;
    if (count > emm.totalPages)
        return EMM_TOO_MANY_PAGES;
    if (count > emm.freePages)
        return EMM_NOT_ENOUGH_FREE;
    int handle = 1;
    while (handle < EMM_HANDLES && emm.handles[handle].used)
        handle++;
    if (handle == EMM_HANDLES)
        return EMM_NO_HANDLES;
    EmmHandle h{true, uint16_t(count), nullptr, nullptr, nullptr};
    bool ok = emm.pool >= 0 ? TakePoolPages(h)
                            : (h.pages = static_cast<uint8_t **>(
                                   std::calloc(size_t(count), sizeof(uint8_t *)))) != nullptr;
    if (!ok) {
        FreeHandleTables(h);
        return EMM_SOFTWARE;
    }
    emm.handles[handle] = h;
    emm.freePages -= count;
    regs.dx = uint16_t(handle);
    return EMM_OK;
}

static uint8_t Map(EmmRegisters &regs, bool forWriting)
{
    int physical = regs.ax & 0xFF;
    if (!ValidHandle(regs.dx))
        return EMM_BAD_HANDLE;
    if (physical >= EMM_PHYSICAL_PAGES)
        return EMM_PHYSICAL_RANGE;
    if (regs.bx == UNMAP_PAGE) {
        if (emm.pool >= 0)
            Unshow(physical);
        else
            WriteBack(physical);
        return EMM_OK;
    }
    if (regs.bx >= emm.handles[regs.dx].pageCount)
        return EMM_LOGICAL_RANGE;
    return MapPage(physical, regs.dx, regs.bx, forWriting);
}

// A touched page of the file goes back to the system and reads as zeros again.
static void ReleasePoolPage(uint16_t poolPage)
{
    off_t at = off_t(poolPage) * EMM_PAGE_BYTES;
    if (fallocate(emm.pool, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, at, EMM_PAGE_BYTES) != 0) {
        static const uint8_t zeros[EMM_PAGE_BYTES] = {};
        ssize_t done = pwrite(emm.pool, zeros, EMM_PAGE_BYTES, at);
        (void)done;                         // nothing better is left to do
    }
}

static void ReleaseHandle(int handle)
{
    EmmHandle &h = emm.handles[handle];
    for (int i = 0; i < EMM_PHYSICAL_PAGES; i++)
        if (emm.slots[i].handle == handle) {
            if (emm.pool >= 0)
                Unshow(i);
            emm.slots[i] = EmmSlot{};       // its data goes with the handle
        }
    for (int i = 0; i < h.pageCount; i++) {
        if (h.pages && h.pages[i]) {
            std::free(h.pages[i]);
            emm.committed--;
        }
        if (h.poolPages) {
            if (h.touched[i]) {
                ReleasePoolPage(h.poolPages[i]);
                emm.committed--;
            }
            emm.poolTaken[h.poolPages[i]] = false;
        }
    }
    emm.freePages += h.pageCount;
    FreeHandleTables(h);
}

static uint8_t Deallocate(EmmRegisters &regs)
{
    if (!ValidHandle(regs.dx))
        return EMM_BAD_HANDLE;
    ReleaseHandle(regs.dx);
    return EMM_OK;
}

void EmmCall(EmmRegisters &regs)
{
    emm.calls++;
    uint8_t function = uint8_t(regs.ax >> 8);
    uint8_t code = EMM_OK;
    if (!EmmInstalled()) {
        regs.ax = uint16_t(EMM_SOFTWARE << 8 | (regs.ax & 0xFF));
        return;
    }
    switch (function) {
    case EMM_GET_STATUS:
        break;
    case EMM_GET_PAGE_FRAME:
        regs.bx = EMM_FRAME_SEGMENT;
        break;
    case EMM_GET_PAGE_COUNTS:
        regs.bx = uint16_t(emm.freePages);
        regs.dx = uint16_t(emm.totalPages);
        break;
    case EMM_ALLOCATE_PAGES:
        code = Allocate(regs);
        break;
    case EMM_MAP_PAGE:
        code = Map(regs, true);
        break;
    case EMM_MAP_PAGE_TO_READ:
        code = Map(regs, false);
        break;
    case EMM_DEALLOCATE_PAGES:
        code = Deallocate(regs);
        break;
    case EMM_GET_VERSION:                   // 4.0 in AL
        regs.ax = 0x0040;
        return;
    default:
        code = EMM_BAD_FUNCTION;
        break;
    }
    regs.ax = uint16_t(code << 8 | (regs.ax & 0xFF));
}

void ResetEmm(int pages)
{
    for (int i = 1; i < EMM_HANDLES; i++)
        if (emm.handles[i].used)
            ReleaseHandle(i);
    ClosePool();
    emm = EmmState();
    for (int i = 0; i < EMM_PHYSICAL_PAGES && reservedFrame; i++)
        ClearWindow(i);
    std::memset(frameMemory, 0, sizeof frameMemory);
    if (pages >= 0) {
        emm.totalPages = pages > EMM_MAX_PAGES ? EMM_MAX_PAGES : pages;
        emm.freePages = emm.totalPages;
        OpenPool();
    }
}

void EmmShareFrame(bool share)
{
    sharingWanted = share;
}

bool EmmFrameShared()
{
    return EmmInstalled() && emm.pool >= 0;
}

long EmmCallCount()
{
    return emm.calls;
}

int EmmMappedPage(int physical)
{
    if (physical < 0 || physical >= EMM_PHYSICAL_PAGES || !emm.slots[physical].handle)
        return -1;
    return emm.slots[physical].page;
}

long EmmCommittedPages()
{
    return emm.committed;
}
