// The expanded-memory layer: one allocation for the whole run, page mapping, and the
// status of the last operation with its text.
#include "store/emsaccess.h"

#include "platform/devices/devices.h"

int emsStatus;

struct EmsState {
    bool installed;
    bool allocated;
    uint16_t handle;
};

static EmsState ems;

enum EmsStatus {
    EMS_OK = 0,
    EMS_NOT_INSTALLED = 1,
    EMS_ALREADY_ALLOCATED = 5,
    EMS_NOT_ALLOCATED = 9,
    EMS_GENERAL = 15,
};

static const char *const statusTexts[16] = {
    "No error",
    "Expanded memory not installed",
    "No free expanded memory pages",
    "Software malfunction",
    "Hardware malfunction",
    "EMS memory already allocated by this program",
    "No EMM handle free",
    "Insufficient EMS pages to fill request",
    "Attempt to allocate 0 pages",
    "EMS memory not allocated",
    "'EmsSave' called without 'EmsRestore'",
    "Logical page out of range allocated to process",
    "No room in EMM save area",
    "'EmsSave' already called by program",
    "'EmsRestore' called without prior 'EmsSave'",
    "General Error",
};

// Manager codes 80h .. 8Eh.
static const uint8_t statusForCode[15] = {3, 4, 15, 15, 15, 6, 10, 7, 7, 8, 11, 15, 12, 13, 14};

int EmsStatusForCode(int managerCode)
{
    if (managerCode < EMM_SOFTWARE || managerCode > 0x8E)
        return EMS_GENERAL;
    return statusForCode[managerCode - EMM_SOFTWARE];
}

const char *EmsErrorText(int status)
{
    return status >= 0 && status < 16 ? statusTexts[status] : nullptr;
}

int EmsInstalled()
{
    if (!ems.installed)
        ems.installed = EmmInstalled();
    return ems.installed;
}

// One manager call; false (with the status set) when the manager reports a failure.
static bool Call(EmmRegisters &regs)
{
    EmmCall(regs);
    int code = regs.ax >> 8;
    if (code) {
        emsStatus = EmsStatusForCode(code);
        return false;
    }
    return true;
}

static bool Present()
{
    if (EmsInstalled())
        return true;
    emsStatus = EMS_NOT_INSTALLED;
    return false;
}

// The manager is there and this layer holds pages of it; else the status says which not.
static bool Allocated()
{
    if (!Present())
        return false;
    if (ems.allocated)
        return true;
    emsStatus = EMS_NOT_ALLOCATED;
    return false;
}

int EmsFreePages()
{
    if (!Present())
        return -1;
    EmmRegisters regs{EmmAx(EMM_GET_PAGE_COUNTS), 0, 0};
    if (!Call(regs))
        return -1;
    emsStatus = EMS_OK;
    return regs.bx;
}

// The allocation stands only once the manager granted it, and pages whose frame
// address cannot be had are handed back at once: neither case leaves pages or a mark
// that nothing will clear.
uint8_t *EmsAlloc(int pages)
{
    if (!Present())
        return nullptr;
    if (ems.allocated) {
        emsStatus = EMS_ALREADY_ALLOCATED;
        return nullptr;
    }
    if (pages < 0 || pages > 0xFFFF) {
        emsStatus = EmsStatusForCode(EMM_TOO_MANY_PAGES);
        return nullptr;
    }
    EmmRegisters regs{EmmAx(EMM_ALLOCATE_PAGES), uint16_t(pages), 0};
    if (!Call(regs))
        return nullptr;
    uint16_t handle = regs.dx;
    EmmRegisters frame{EmmAx(EMM_GET_PAGE_FRAME), 0, 0};
    if (!Call(frame)) {
        EmmRegisters release{EmmAx(EMM_DEALLOCATE_PAGES), 0, handle};
        EmmCall(release);
        return nullptr;
    }
    ems.allocated = true;
    ems.handle = handle;
    emsStatus = EMS_OK;
    return EmmPageFrame();
}

static int MapPages(EmmFunction function, const uint16_t (&pages)[4])
{
    if (!Allocated())
        return emsStatus;
    for (uint16_t physical = 0; physical < 4; physical++) {
        if (pages[physical] == EMS_NO_PAGE)
            continue;
        EmmRegisters regs{EmmAx(function, uint8_t(physical)), pages[physical], ems.handle};
        if (!Call(regs))
            return emsStatus;
    }
    return emsStatus = EMS_OK;
}

int EmsMapPages(uint16_t p0, uint16_t p1, uint16_t p2, uint16_t p3)
{
    return MapPages(EMM_MAP_PAGE, {p0, p1, p2, p3});
}

int EmsMapPagesToRead(uint16_t p0, uint16_t p1, uint16_t p2, uint16_t p3)
{
    return MapPages(EMM_MAP_PAGE_TO_READ, {p0, p1, p2, p3});
}

// A look-up's bytes, with the status for the manager's code.
static const uint8_t *Looked(int code, const uint8_t *bytes)
{
    emsStatus = code ? EmsStatusForCode(code) : EMS_OK;
    return bytes;
}

const uint8_t *EmsPeekPage(uint16_t page)
{
    const uint8_t *bytes = nullptr;
    if (!Allocated())
        return nullptr;
    int code = EmmPeekPage(ems.handle, page, &bytes);
    return Looked(code, bytes);
}

const uint8_t *EmsPeekRun(uint16_t page, uint16_t count)
{
    const uint8_t *bytes = nullptr;
    if (!Allocated())
        return nullptr;
    int code = EmmPeekPages(ems.handle, page, count, &bytes);
    return Looked(code, bytes);
}

int EmsFree()
{
    if (!Allocated())
        return emsStatus;
    EmmRegisters regs{EmmAx(EMM_DEALLOCATE_PAGES), 0, ems.handle};
    if (!Call(regs))
        return emsStatus;
    ems.allocated = false;
    return emsStatus = EMS_OK;
}

void ResetEmsAccess()
{
    ems = EmsState();
    emsStatus = EMS_OK;
}
