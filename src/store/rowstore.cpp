// The row store: numbered buffers of up to 32736 bytes, each kept in ordinary memory,
// in a run of expanded-memory pages or in a region of the one buffer file.
//
// One buffer's data can never reach another's. Every buffer has room of its own: a
// memory block (grown when a write ends past it), a page run, or a whole 32736-byte
// file region. A run holds the pages of the first buffer placed in its entry; a later,
// larger buffer in that entry gets a fresh run (the small one is left unused), and a
// write that ends past a one-page run moves the buffer to a fresh two-page run, or to
// the buffer file when expanded memory has no room. Reads never go past a buffer's
// room, and a one-page run maps only its own page. Reads from expanded memory copy
// straight from where the manager keeps the pages, without mapping them into the frame.
// The buffer file is written and read through a mapping of it where the system maps it:
// the file is made long enough for every region given, and a read goes no further than
// the store has written, as a read of the file would. The mapping holds the pages of the
// last RESIDENT_REGIONS regions read or written (the picture in view, or the one being
// loaded); the pages of older ones are let go, their data staying in the file, so the
// program does not hold every picture of the file in its memory.
#include "store/rowstore.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/errors.h"
#include "base/log.h"
#include "base/settings.h"
#include "platform/devices/devices.h"
#include "platform/platform.h"
#include "store/emsaccess.h"

constexpr int EMS_RESERVED_PAGES = 21;      // 336 KB stay with the manager
constexpr int EMS_MIN_BUDGET = 2;           // kind 2 needs a budget above this
// Every region the buffer file can come to hold: one for each handle.
constexpr size_t FILE_ROOM = size_t(BUF_HANDLES) * BUF_CAPACITY;
constexpr uint64_t FILE_GROWTH = 64 * uint64_t(BUF_CAPACITY);
// Some 8 MB: the widest picture in view at half its size, so a redraw finds its pages held.
constexpr int RESIDENT_REGIONS = 256;

struct BufferEntry {
    uint8_t place;                          // a BufferPlace
    uint8_t *memory;
    uint16_t firstPage;
    uint32_t fileRegion;
    uint16_t size;
    uint16_t memoryRoom;                    // bytes of the memory block
    uint8_t runPages;                       // 0: no run given yet
    bool hasRegion;
};

struct RowStore {
    bool ready;                             // InitBuf ran and CloseBuf did not
    int highest;
    int file = -1;
    std::string directory;                  // of the buffer file; "" the plain name
    int fileNumber;
    std::string fileName;
    int workingSlot = -1;                   // the fatal path removes the file by it
    uint8_t *map;                           // the whole file's room, or none
    uint64_t fileSize;                      // as the store made it for its regions
    uint64_t fileEnd;                       // the end of the store's furthest write
    uint32_t nextRegion;
    bool emsReady;
    uint8_t *frame;
    int pagesOwned;
    int budget;
    int nextPage;
    // The file regions whose pages the mapping may hold, a ring oldest first.
    uint16_t resident[RESIDENT_REGIONS];
    int residentCount, residentNext;
};

static BufferEntry entries[BUF_HANDLES];
static RowStore store;
static uint8_t moveBuffer[EMM_PAGE_BYTES];
static uint8_t rowsBuffer[BUF_CAPACITY];   // a file read of ReadBufRows: runs and gaps
static bool regionResident[BUF_HANDLES];    // by region number: in the ring

static FILE *Log()
{
    return logStream ? logStream : stderr;
}

static int PagesFor(unsigned size)
{
    return int((size + EMM_PAGE_BYTES - 1) / EMM_PAGE_BYTES);
}

static unsigned RoomOf(const BufferEntry &e)
{
    switch (e.place) {
    case PLACE_MEMORY: return e.memoryRoom;
    case PLACE_EMS: return e.runPages > 1 ? BUF_CAPACITY : EMM_PAGE_BYTES;
    case PLACE_FILE: return BUF_CAPACITY;
    default: return 0;
    }
}

// The buffer file.

static void NameFile()
{
    char number[16];
    std::snprintf(number, sizeof number, "%d", store.fileNumber);
    store.fileName = store.directory.empty() ? "" : store.directory + "/";
    store.fileName += std::string("buffer") + number + ".tmp";
}

// The smallest number whose name does not exist yet.
static void FindFileName(const std::string &directory)
{
    store.directory = directory;
    for (store.fileNumber = 1;; store.fileNumber++) {
        NameFile();
        // Only whether the name is taken: nothing is opened (a FIFO would wait).
        if (access(store.fileName.c_str(), F_OK) != 0)
            return;
    }
}

// Created only where no file of that name exists, so the store never empties a file
// of the user's or of another running viewer; a name taken since the search moves on
// to the next number. The file holds decoded pictures: its owner alone may read it.
static bool CreateFile()
{
    for (;;) {
        store.file = open(store.fileName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (store.file >= 0) {
            store.workingSlot = PlatformAddWorkingFile(store.fileName.c_str());
            if (store.workingSlot >= 0) {
                // Without a mapping the file is written and read with system calls.
                store.map = PlatformMapFile(store.file, FILE_ROOM, true);
                return true;
            }
            close(store.file);          // without a place in the table it could stay behind
            unlink(store.fileName.c_str());
            store.file = -1;
            errno = EMFILE;
            return false;
        }
        if (errno != EEXIST)
            return false;
        store.fileNumber++;
        NameFile();
    }
}

static bool OpenFile()
{
    if (store.file >= 0)
        return true;
    if (CreateFile())
        return true;
    FindFileName("");                       // "buffer1.tmp" in the current directory
    return CreateFile();
}

// One whole transfer between the buffer file and memory; short transfers go on where
// they stopped, and an interrupted call is repeated.
static bool TransferFileAt(uint8_t *bytes, uint32_t offset, unsigned count, bool write)
{
    while (count > 0) {
        ssize_t done = write ? pwrite(store.file, bytes, count, off_t(offset))
                             : pread(store.file, bytes, count, off_t(offset));
        if (done <= 0) {
            if (done < 0 && errno == EINTR)
                continue;
            return false;
        }
        bytes += done;
        offset += uint32_t(done);
        count -= unsigned(done);
    }
    return true;
}

// The region of the mapping at offset is about to be read or written: it joins the ring,
// and when the ring is full the oldest region's pages go (with the pages it shares at
// its ends with its neighbours, which their next access takes again).
static void TouchRegion(uint32_t offset)
{
    unsigned region = offset / BUF_CAPACITY;
    if (region >= unsigned(BUF_HANDLES) || regionResident[region])
        return;
    if (store.residentCount == RESIDENT_REGIONS) {
        unsigned oldest = store.resident[store.residentNext];
        regionResident[oldest] = false;
        PlatformReleaseMapped(store.map + size_t(oldest) * BUF_CAPACITY, BUF_CAPACITY);
    } else {
        store.residentCount++;
    }
    store.resident[store.residentNext] = uint16_t(region);
    store.residentNext = (store.residentNext + 1) % RESIDENT_REGIONS;
    regionResident[region] = true;
}

// Into the mapping where the file is long enough, which costs a block a copy where a
// write call costs it a look-up and a dirty mark for every 4 KB page as well. Where the
// mapping has no page (the file was cut short from outside, or the disk has no room),
// the write call tells which, and writes what it can.
static bool WriteFileAt(const void *source, uint32_t offset, unsigned count)
{
    const uint8_t *bytes = static_cast<const uint8_t *>(source);
    bool inMap = store.map && uint64_t(offset) + count <= store.fileSize;
    if (inMap)
        TouchRegion(offset);
    bool mapped = inMap && PlatformCopyMapped(store.map + offset, count, bytes, count, count, 1);
    if (!mapped && !TransferFileAt(const_cast<uint8_t *>(bytes), offset, count, true))
        return false;
    store.fileEnd = std::max(store.fileEnd, uint64_t(offset) + count);
    return true;
}

static bool ReadFileAt(void *destination, uint32_t offset, unsigned count)
{
    return TransferFileAt(static_cast<uint8_t *>(destination), offset, count, false);
}

// Runs of the buffer file: copied out of its mapping, as far as the store has written
// (further, a read of the file would come short; where another program cut it short,
// the copy fails as that read would). Without a mapping, the bytes from the first run to
// the last are read in one read and the runs copied out of them (a read of the runs
// into place and the gaps aside, with readv, measured slower).
static bool ReadFileRuns(uint8_t *destination, unsigned pitch, uint32_t offset, unsigned count,
                         unsigned stride, unsigned rows)
{
    uint64_t span = uint64_t(rows - 1) * stride + count;
    if (store.map) {                        // the file may be longer than what was written
        if (offset + span > store.fileEnd)
            return false;
        TouchRegion(offset);
        return PlatformCopyMapped(destination, pitch, store.map + offset, stride, count, rows);
    }
    bool whole = rows == 1 || (stride == count && pitch == count);   // one run
    if (!ReadFileAt(whole ? destination : rowsBuffer, offset, unsigned(span)))
        return false;
    if (!whole)
        PlatformCopyRows(destination, pitch, rowsBuffer, stride, count, rows);
    return true;
}

static bool PlaceInFile(BufferEntry &e)
{
    if (!OpenFile())
        return false;
    if (!e.hasRegion) {
        e.fileRegion = store.nextRegion;
        e.hasRegion = true;
        store.nextRegion += BUF_CAPACITY;
        // Room for the region in the mapping, 64 regions at a time (a system call for
        // every block would cost a first load of a large picture a hundredth); a file that
        // cannot grow is written by calls.
        uint64_t room = std::min<uint64_t>((store.nextRegion + FILE_GROWTH - 1) / FILE_GROWTH *
                                               FILE_GROWTH, FILE_ROOM);
        if (store.map && store.fileSize < store.nextRegion &&
            ftruncate(store.file, off_t(room)) == 0)
            store.fileSize = room;
    }
    e.place = PLACE_FILE;
    return true;
}

// Expanded memory.

static bool SetUpEms()
{
    int pages = EmsFreePages() - EMS_RESERVED_PAGES;
    if (pages < 0) {
        const char *text = EmsErrorText(emsStatus);
        std::fputs(text ? text : "", Log());
        return false;
    }
    uint8_t *frame = EmsAlloc(pages);
    if (!frame)
        return false;
    store.emsReady = true;
    store.frame = frame;
    store.pagesOwned = store.budget = pages;
    store.nextPage = 0;
    return true;
}

// A run of consecutive pages at the next unassigned page, or -1.
static int TakeRun(int pages)
{
    if (store.nextPage + pages >= store.pagesOwned)
        return -1;
    int first = store.nextPage;
    store.nextPage += pages;
    return first;
}

static bool PlaceInEms(BufferEntry &e, unsigned size)
{
    int pages = PagesFor(size);
    if (e.runPages < pages) {
        int first = TakeRun(pages);
        if (first < 0)
            return false;
        e.firstPage = uint16_t(first);
        e.runPages = uint8_t(pages);
    }
    e.place = PLACE_EMS;
    store.budget -= pages;
    return true;
}

enum FrameUse { FRAME_READ, FRAME_WRITE };

// A run mapped to be read is only read through the frame until the next mapping, so the
// manager need not copy it back.
static bool MapRun(const BufferEntry &e, FrameUse use)
{
    uint16_t second = e.runPages > 1 ? uint16_t(e.firstPage + 1) : EMS_NO_PAGE;
    if (use == FRAME_READ)
        return EmsMapPagesToRead(e.firstPage, second, EMS_NO_PAGE, EMS_NO_PAGE) == 0;
    return EmsMapPages(e.firstPage, second, EMS_NO_PAGE, EMS_NO_PAGE) == 0;
}

// A run's pages where they can be read without mapping them: reading through the frame
// would copy both whole pages in first, for a reader that often wants a tenth of them.
struct RunBytes {
    const uint8_t *pages[2];
};

static bool PeekRun(const BufferEntry &e, RunBytes &run)
{
    if (e.runPages > 1) {                   // both pages in one look-up, where it can be
        if (const uint8_t *both = EmsPeekRun(e.firstPage, 2)) {
            run.pages[0] = both;
            run.pages[1] = both + EMM_PAGE_BYTES;
            return true;
        }
        if (emsStatus != 0)                 // else the frame shows one: page by page
            return false;
    }
    run.pages[0] = EmsPeekPage(e.firstPage);
    run.pages[1] = nullptr;
    if (!run.pages[0])
        return false;
    if (e.runPages < 2)
        return true;
    run.pages[1] = EmsPeekPage(uint16_t(e.firstPage + 1));
    // The first page's bytes may live in the frame, which the second call leaves as it is.
    return run.pages[1] != nullptr;
}

// count bytes from offset of the run, across the page boundary where they reach it.
static void CopyFromRun(uint8_t *destination, const RunBytes &run, unsigned offset,
                        unsigned count)
{
    if (offset < unsigned(EMM_PAGE_BYTES)) {
        unsigned first = std::min(count, unsigned(EMM_PAGE_BYTES) - offset);
        std::memcpy(destination, run.pages[0] + offset, first);
        destination += first;
        offset += first;
        count -= first;
    }
    if (count)
        std::memcpy(destination, run.pages[1] + (offset - EMM_PAGE_BYTES), count);
}

// Runs of a run's rows: all together where the two pages follow each other (neither
// shows in the frame), else those inside the first page together, one across the
// boundary in its two parts, those inside the second page together (stride >= count: at
// most one run crosses).
static void CopyRunsFromRun(uint8_t *destination, unsigned pitch, const RunBytes &run,
                            unsigned offset, unsigned count, unsigned stride, unsigned rows)
{
    const unsigned page = EMM_PAGE_BYTES;
    if (!run.pages[1] || run.pages[1] == run.pages[0] + page) {
        PlatformCopyRows(destination, pitch, run.pages[0] + offset, stride, count, rows);
        return;
    }
    unsigned first = 0;                     // runs inside the first page
    if (offset + count <= page)
        first = rows > 1 ? std::min(rows, (page - offset - count) / stride + 1) : 1;
    PlatformCopyRows(destination, pitch, run.pages[0] + offset, stride, count, first);
    unsigned r = first;
    if (r < rows && offset + r * stride < page) {
        CopyFromRun(destination + size_t(r) * pitch, run, offset + r * stride, count);
        r++;
    }
    if (r < rows)
        PlatformCopyRows(destination + size_t(r) * pitch, pitch,
                         run.pages[1] + (offset + r * stride - page), stride, count, rows - r);
}

// A write ends past a one-page run: the buffer's bytes move to room that holds a whole
// buffer, a fresh two-page run or else a file region.
static bool GrowEmsBuffer(BufferEntry &e)
{
    if (!MapRun(e, FRAME_READ))
        return false;
    std::memcpy(moveBuffer, store.frame, EMM_PAGE_BYTES);
    int first = TakeRun(2);
    if (first >= 0) {
        BufferEntry moved = e;
        moved.firstPage = uint16_t(first);
        moved.runPages = 2;
        if (!MapRun(moved, FRAME_WRITE))
            return false;
        std::memcpy(store.frame, moveBuffer, EMM_PAGE_BYTES);
        e = moved;
        return true;
    }
    BufferEntry moved = e;
    if (!PlaceInFile(moved) || !WriteFileAt(moveBuffer, moved.fileRegion, e.size)) {
        e.hasRegion = moved.hasRegion;      // a region once given stays with its entry
        e.fileRegion = moved.fileRegion;
        return false;
    }
    store.budget += PagesFor(e.size);
    e = moved;
    return true;
}

static bool GrowMemoryBuffer(BufferEntry &e, unsigned end)
{
    uint8_t *block = static_cast<uint8_t *>(std::realloc(e.memory, end));
    if (!block)
        return false;
    std::memset(block + e.memoryRoom, 0, end - e.memoryRoom);
    e.memory = block;
    e.memoryRoom = uint16_t(end);
    return true;
}

static bool Grow(BufferEntry &e, unsigned end)
{
    if (e.place == PLACE_MEMORY)
        return GrowMemoryBuffer(e, end);
    if (e.place == PLACE_EMS)
        return GrowEmsBuffer(e);
    return false;
}

// The entry of a request that stays inside the capacity, or none. A free entry is
// refused too: it has no room, and its old run or region may be another's next.
static BufferEntry *RequestEntry(int handle, uint32_t offset, unsigned count)
{
    if (!store.ready || handle < 1 || handle > store.highest)
        return nullptr;
    if (uint64_t(offset) + count > BUF_CAPACITY)
        return nullptr;
    BufferEntry &e = entries[handle];
    return e.place == PLACE_FREE ? nullptr : &e;
}

int InitBuf(int kind)
{
    if (store.ready)
        CloseBuf();
    std::memset(entries, 0, sizeof entries);
    std::memset(regionResident, 0, sizeof regionResident);
    store = RowStore();
    store.ready = true;
    FindFileName(settings.bufferDirectory.empty() ? "." : settings.bufferDirectory);
    if (kind == STORE_FILE && !CreateFile())
        return -1;
    if (kind == STORE_EMS && !SetUpEms())
        return -1;
    return 0;
}

int AllocBuf(unsigned size, int kind)
{
    int handle = 1;
    while (store.ready && handle < BUF_HANDLES && entries[handle].place != PLACE_FREE)
        handle++;
    if (!store.ready || handle == BUF_HANDLES) {
        lastError = ERR_ALLOC;
        return -1;
    }
    if (handle > store.highest)
        store.highest = handle;
    if (size == 0 || size > BUF_CAPACITY)
        return -1;

    BufferEntry &e = entries[handle];
    if (kind == STORE_MEMORY) {
        e.memory = static_cast<uint8_t *>(std::malloc(size));
        if (e.memory) {
            e.place = PLACE_MEMORY;
            e.memoryRoom = uint16_t(size);
        }
    }
    if (kind == STORE_EMS && store.emsReady && store.budget > EMS_MIN_BUDGET)
        PlaceInEms(e, size);
    if (e.place == PLACE_FREE && !PlaceInFile(e)) {
        std::fputs("AllocBuf: cannot open temporary buffer file\n", Log());
        return -1;
    }
    e.size = uint16_t(size);
    return handle;
}

int WriteBuf(int handle, const void *source, uint32_t offset, unsigned count)
{
    BufferEntry *e = RequestEntry(handle, offset, count);
    if (!e)
        return -1;
    if (count == 0)
        return 0;
    unsigned end = offset + count;
    if (end > RoomOf(*e) && !Grow(*e, end))
        return -1;
    switch (e->place) {
    case PLACE_MEMORY:
        std::memcpy(e->memory + offset, source, count);
        break;
    case PLACE_EMS:
        if (!MapRun(*e, FRAME_WRITE))
            return -1;
        std::memcpy(store.frame + offset, source, count);
        break;
    default:
        if (!WriteFileAt(source, e->fileRegion + offset, count))
            return -1;
        break;
    }
    if (end > e->size) {
        if (e->place == PLACE_EMS)
            store.budget -= PagesFor(end) - PagesFor(e->size);
        e->size = uint16_t(end);
    }
    return int(count);
}

int ReadBuf(int handle, void *destination, uint32_t offset, unsigned count)
{
    BufferEntry *e = RequestEntry(handle, offset, count);
    if (!e || offset + count > RoomOf(*e))
        return -1;
    if (count == 0)
        return 0;
    switch (e->place) {
    case PLACE_MEMORY:
        std::memcpy(destination, e->memory + offset, count);
        break;
    case PLACE_EMS: {
        RunBytes run;
        if (!PeekRun(*e, run))
            return -1;
        CopyFromRun(static_cast<uint8_t *>(destination), run, offset, count);
        break;
    }
    default:
        if (!ReadFileRuns(static_cast<uint8_t *>(destination), count, e->fileRegion + offset,
                          count, count, 1)) {
            std::fputs("ReadBuf: fail to read from file\n", Log());
            return -1;
        }
        break;
    }
    return int(count);
}

// Expanded memory looks the run's pages up once for all the rows.
int ReadBufRows(int handle, void *destination, unsigned pitch, uint32_t offset, unsigned count,
                unsigned stride, unsigned rows)
{
    if (rows > 1 && (stride < count || pitch < count))
        return -1;
    uint64_t span = rows ? uint64_t(rows - 1) * stride + count : 0;
    if (span > BUF_CAPACITY)
        return -1;
    BufferEntry *e = RequestEntry(handle, offset, unsigned(span));
    if (!e || offset + span > RoomOf(*e))
        return -1;
    if (span == 0 || count == 0)
        return 0;
    uint8_t *out = static_cast<uint8_t *>(destination);
    switch (e->place) {
    case PLACE_MEMORY:
        PlatformCopyRows(out, pitch, e->memory + offset, stride, count, rows);
        break;
    case PLACE_EMS: {
        RunBytes run;
        if (!PeekRun(*e, run))
            return -1;
        CopyRunsFromRun(out, pitch, run, offset, count, stride, rows);
        break;
    }
    default:
        if (!ReadFileRuns(out, pitch, e->fileRegion + offset, count, stride, rows)) {
            std::fputs("ReadBuf: fail to read from file\n", Log());
            return -1;
        }
        break;
    }
    return int(count * rows);
}

void FreeBuf(int handle)
{
    if (!store.ready || handle < 1 || handle >= BUF_HANDLES)
        return;
    BufferEntry &e = entries[handle];
    if (e.place == PLACE_EMS)
        store.budget += PagesFor(e.size);
    std::free(e.memory);
    e.memory = nullptr;
    e.memoryRoom = 0;
    e.size = 0;
    e.place = PLACE_FREE;
}

void CloseBuf()
{
    for (int handle = 1; handle < BUF_HANDLES; handle++)
        std::free(entries[handle].memory);
    if (store.emsReady)
        EmsFree();
    // Only the file the store made goes: a file saved since under its name stays.
    PlatformUnmapFile(store.map, FILE_ROOM);
    if (store.file >= 0) {
        close(store.file);
        PlatformRemoveWorkingFile(store.workingSlot);
    }
    std::memset(entries, 0, sizeof entries);
    std::memset(regionResident, 0, sizeof regionResident);
    store = RowStore();
}

long EmsFreeKB()
{
    return long(uint32_t(store.budget) * uint32_t(EMM_PAGE_BYTES) / 1024u);
}

bool EmsInUse()
{
    return store.emsReady;
}

int BufferPlaceOf(int handle)
{
    return handle >= 1 && handle < BUF_HANDLES ? int(entries[handle].place) : int(PLACE_FREE);
}

const char *BufferFileName()
{
    return store.ready ? store.fileName.c_str() : "";
}

int BufferFirstPage(int handle)
{
    if (handle < 1 || handle >= BUF_HANDLES || !entries[handle].runPages)
        return -1;
    return entries[handle].firstPage;
}

long BufferFileRegion(int handle)
{
    if (handle < 1 || handle >= BUF_HANDLES || !entries[handle].hasRegion)
        return -1;
    return long(entries[handle].fileRegion);
}
