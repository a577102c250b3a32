// The expanded-memory manager. A handle's logical pages lie one after another in one
// range of address space that the system gives memory only where it is written, so a
// large pool costs nothing until it is used, and a run of pages can be read as one. A
// page counts as committed the first time it is mapped. The page frame is real memory,
// four physical pages of 16 KB: mapping a logical page into a physical page copies the
// page in, after writing back the page that was there, and mapping the page a physical
// page already shows copies nothing. What a caller writes through the frame cannot be
// seen, so every page mapped with function 44h counts as written and goes back when it
// is mapped out; a page mapped with this manager's own function 5Fh (for reading) is not
// copied back, and a page mapped for writing stays marked written until it has gone
// back, whatever maps it again in between.
#include "platform/devices/devices.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

constexpr int EMM_HANDLES = 64;             // handle 0 stands for the system, as in LIM 4.0
constexpr uint16_t EMM_FRAME_SEGMENT = 0xE000;
constexpr uint16_t UNMAP_PAGE = 0xFFFF;
constexpr int FRAME_BYTES = EMM_PHYSICAL_PAGES * EMM_PAGE_BYTES;

struct EmmHandle {
    bool used;
    uint16_t pageCount;
    uint8_t *pages;                         // pageCount x 16 KB of address space
    bool *committed;                        // per page: mapped at least once
};

struct EmmSlot {
    int handle;                             // 0: nothing mapped
    uint16_t page;
    bool written;                           // mapped for writing since copied in
};

struct EmmState {
    int totalPages = -1;                    // -1: LUMORAMA_EMS_PAGES not read yet
    int freePages;
    EmmHandle handles[EMM_HANDLES];
    EmmSlot slots[EMM_PHYSICAL_PAGES];
    long calls;
    long committed;
};

static EmmState emm;
alignas(64) static uint8_t frameMemory[FRAME_BYTES];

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

static uint8_t *Window(int physical)
{
    return frameMemory + physical * EMM_PAGE_BYTES;
}

static uint8_t *Storage(const EmmHandle &h, uint16_t page)
{
    return h.pages + size_t(page) * EMM_PAGE_BYTES;
}

static void Configure()
{
    if (emm.totalPages >= 0)
        return;
    emm.totalPages = PagesFromEnvironment();
    emm.freePages = emm.totalPages;
}

bool EmmInstalled()
{
    Configure();
    return emm.totalPages > 0;
}

uint8_t *EmmPageFrame()
{
    return EmmInstalled() ? frameMemory : nullptr;
}

// Takes the page out of the physical page, copying it back when it may have been written.
static void WriteBack(int physical)
{
    EmmSlot &slot = emm.slots[physical];
    if (slot.handle && slot.written)
        std::memcpy(Storage(emm.handles[slot.handle], slot.page), Window(physical),
                    EMM_PAGE_BYTES);
    slot = EmmSlot{};
}

static uint8_t CopyPageIn(int physical, int handle, uint16_t page, bool forWriting)
{
    EmmSlot &slot = emm.slots[physical];
    EmmHandle &h = emm.handles[handle];
    if (!h.committed[page]) {
        h.committed[page] = true;
        emm.committed++;
    }
    for (int i = 0; i < EMM_PHYSICAL_PAGES; i++)
        if (i != physical && emm.slots[i].handle == handle && emm.slots[i].page == page)
            WriteBack(i);
    WriteBack(physical);
    std::memcpy(Window(physical), Storage(h, page), EMM_PAGE_BYTES);
    slot = EmmSlot{handle, page, forWriting};
    return EMM_OK;
}

// A logical page shows in one physical page at a time: mapping it into a second one
// takes it out of the first, so no two views of it can drift apart.
static uint8_t MapPage(int physical, int handle, uint16_t page, bool forWriting)
{
    EmmSlot &slot = emm.slots[physical];
    if (slot.handle == handle && slot.page == page) {
        slot.written = slot.written || forWriting;
        return EMM_OK;
    }
    return CopyPageIn(physical, handle, page, forWriting);
}

static bool ValidHandle(uint16_t handle)
{
    return handle > 0 && handle < EMM_HANDLES && emm.handles[handle].used;
}

// The checks of a look-up of `count` pages from `page` on, and in *shown the physical
// page that shows one of them, or -1.
static uint8_t LookUp(uint16_t handle, uint16_t page, uint16_t count, int *shown)
{
    emm.calls++;
    *shown = -1;
    if (!EmmInstalled())
        return EMM_SOFTWARE;
    if (!ValidHandle(handle))
        return EMM_BAD_HANDLE;
    if (count == 0 || uint32_t(page) + count > emm.handles[handle].pageCount)
        return EMM_LOGICAL_RANGE;
    for (int i = 0; i < EMM_PHYSICAL_PAGES; i++)
        if (emm.slots[i].handle == handle && emm.slots[i].page >= page &&
            emm.slots[i].page - page < count)
            *shown = i;
    return EMM_OK;
}

uint8_t EmmPeekPage(uint16_t handle, uint16_t page, const uint8_t **bytes)
{
    int shown;
    uint8_t code = LookUp(handle, page, 1, &shown);
    // Newer than the storage while it shows. A page never mapped reads as zeros, and
    // the system gives reading it no memory.
    *bytes = code ? nullptr : shown >= 0 ? Window(shown) : Storage(emm.handles[handle], page);
    return code;
}

uint8_t EmmPeekPages(uint16_t handle, uint16_t page, uint16_t count, const uint8_t **bytes)
{
    int shown;
    uint8_t code = LookUp(handle, page, count, &shown);
    // Newer bytes in the frame: the reader goes page by page.
    *bytes = code || shown >= 0 ? nullptr : Storage(emm.handles[handle], page);
    return code;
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
    size_t bytes = size_t(count) * EMM_PAGE_BYTES;
    void *pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    bool *committed = static_cast<bool *>(std::calloc(size_t(count), sizeof(bool)));
    if (pages == MAP_FAILED || !committed) {
        if (pages != MAP_FAILED)
            munmap(pages, bytes);
        std::free(committed);
        return EMM_SOFTWARE;
    }
    emm.handles[handle] =
        EmmHandle{true, uint16_t(count), static_cast<uint8_t *>(pages), committed};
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
        WriteBack(physical);
        return EMM_OK;
    }
    if (regs.bx >= emm.handles[regs.dx].pageCount)
        return EMM_LOGICAL_RANGE;
    return MapPage(physical, regs.dx, regs.bx, forWriting);
}

static void ReleaseHandle(int handle)
{
    EmmHandle &h = emm.handles[handle];
    for (int i = 0; i < EMM_PHYSICAL_PAGES; i++)
        if (emm.slots[i].handle == handle)
            emm.slots[i] = EmmSlot{};       // its data goes with the handle
    for (int i = 0; i < h.pageCount; i++)
        emm.committed -= h.committed[i];
    munmap(h.pages, size_t(h.pageCount) * EMM_PAGE_BYTES);
    std::free(h.committed);
    emm.freePages += h.pageCount;
    h = EmmHandle{};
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
    emm = EmmState();
    std::memset(frameMemory, 0, sizeof frameMemory);
    if (pages >= 0) {
        emm.totalPages = pages > EMM_MAX_PAGES ? EMM_MAX_PAGES : pages;
        emm.freePages = emm.totalPages;
    }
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
