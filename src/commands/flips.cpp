// Flips and the quarter turn work block by block on the image's rows in the row store.
// The two that reorder whole rows go through working files in the buffer path; the
// turn is built on RotateFile, which the resize uses twice per run.
#include "commands/flips.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/errors.h"
#include "base/settings.h"
#include "commands/workfile.h"
#include "effects/pieces.h"
#include "platform/kernel/graphics.h"
#include "platform/platform.h"
#include "store/images.h"
#include "store/rowstore.h"
#include "ui/beep.h"
#include "ui/menu.h"
#include "ui/message.h"
#include "ui/report.h"
#include "view/playback.h"
#include "view/view.h"

constexpr size_t BAND_BYTES = 2 << 20;      // output rows gathered per write

static uint8_t *AllocWorkBuffer()
{
    return static_cast<uint8_t *>(std::malloc(BLOCK_CAPACITY));
}

static int BlockBytes(const ImageRecord *record, int k)
{
    return RowsInBlock(record->width, record->height, k) * record->width;
}

static void ShowPercent(long value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%ld%c", value, '%');
    ShowMessage(text);
}

// --- HorzFlip ---

static void ReverseRows(uint8_t *pixels, int rows, int width)
{
    for (int r = 0; r < rows; r++) {
        uint8_t *row = pixels + r * width;
        for (int a = 0, b = width - 1; a < b; a++, b--) {
            uint8_t t = row[a];
            row[a] = row[b];
            row[b] = t;
        }
    }
}

int HorzFlip(ImageRecord *record)
{
    uint8_t *buffer = AllocWorkBuffer();
    if (!buffer) {
        ShowMessage("Out of memory?");
        Beep(BEEP_ERROR);
        return 0;
    }
    for (int k = 0; k < record->blockCount; k++) {
        int rows = RowsInBlock(record->width, record->height, k);
        unsigned bytes = unsigned(rows * record->width);
        if (bytes == 0)
            break;
        if (ReadBuf(record->blocks[k], buffer, 0, bytes) != int(bytes)) {
            std::free(buffer);
            lastError = ERR_READ;
            return 0;
        }
        ReverseRows(buffer, rows, record->width);
        if (WriteBuf(record->blocks[k], buffer, 0, bytes) != int(bytes)) {
            lastError = ERR_WRITE;
            std::free(buffer);
            return 0;
        }
    }
    std::free(buffer);
    pictureChanged = true;
    return 1;
}

// --- VertFlip ---

// The block's rows, last first, in one write.
static bool AppendRowsReversed(int fd, const uint8_t *block, uint8_t *reversed, int rows, int width)
{
    for (int r = 0; r < rows; r++)
        std::memcpy(reversed + r * width, block + (rows - 1 - r) * width, size_t(width));
    return WriteAll(fd, reversed, size_t(rows) * width);
}

static int FailVertFlip(WorkFile &file, uint8_t *buffer, uint8_t *second, uint8_t code)
{
    lastError = code;
    std::free(buffer);
    std::free(second);
    RemoveWorkFile(file);
    return 0;
}

int VertFlip(ImageRecord *record)
{
    WorkFile file;
    if (!CreateWorkFile(file, WorkDirectory(), "vert", "tmp"))
        return 0;
    uint8_t *buffer = AllocWorkBuffer();
    uint8_t *reversed = AllocWorkBuffer();
    if (!buffer || !reversed) {
        std::free(buffer);
        std::free(reversed);
        RemoveWorkFile(file);
        ShowMessage("Out of memory?");
        return 0;
    }
    int n = record->blockCount, width = record->width;
    for (int k = n - 1; k >= 0; k--) {
        int bytes = BlockBytes(record, k);
        if (ReadBuf(record->blocks[k], buffer, 0, unsigned(bytes)) != bytes)
            return FailVertFlip(file, buffer, reversed, ERR_READ);
        if (k < n - 1)
            ShowPercent(long(n - k) * 100 / n);
        if (!AppendRowsReversed(file.fd, buffer, reversed, bytes / width, width))
            return FailVertFlip(file, buffer, reversed, ERR_WRITE);
        if (k < n - 1)
            ShowMessage("");
    }
    // The file holds every row now: a piece that cannot be read back is a failure, not
    // an early end.
    if (!Rewind(file))
        return FailVertFlip(file, buffer, reversed, ERR_READ);
    for (int k = 0; k < n; k++) {
        int bytes = BlockBytes(record, k);
        if (!ReadAll(file.fd, buffer, size_t(bytes)))
            return FailVertFlip(file, buffer, reversed, ERR_READ);
        if (WriteBuf(record->blocks[k], buffer, 0, unsigned(bytes)) != bytes)
            return FailVertFlip(file, buffer, reversed, ERR_WRITE);
        ShowMessage("Reloading ...");
    }
    std::free(buffer);
    std::free(reversed);
    RemoveWorkFile(file);
    ShowMessage("Done");
    pictureChanged = true;
    return 1;
}

// --- RotateFile ---

struct Chunk {
    int handle;
    int rows;
};

struct TurnState {
    uint8_t *a = nullptr, *b = nullptr;     // one chunk as read and as turned
    uint8_t *band = nullptr;                // output rows gathered for one write
    Chunk chunks[MAX_CHUNKS];
    int chunkCount = 0;
};

static void ReleaseTurn(TurnState &t)
{
    for (int i = 0; i < t.chunkCount; i++)
        FreeBuf(t.chunks[i].handle);
    std::free(t.a);
    std::free(t.b);
    std::free(t.band);
    t = TurnState();
}

static int FailTurn(TurnState &t, uint8_t code)
{
    ReleaseTurn(t);
    lastError = code;
    return -1;
}

// Turns r rows of width bytes from a into width rows of r bytes in b.
static void TurnChunk(const uint8_t *a, uint8_t *b, int r, int width, int direction)
{
    if (direction == COUNTER_CLOCKWISE) {
        for (int i = 0; i < r; i++)
            for (int j = 0; j < width; j++)
                b[(width - 1 - j) * r + i] = a[i * width + j];
    } else {
        for (int i = 0; i < r; i++)
            for (int j = 0; j < width; j++)
                b[j * r + (r - 1 - i)] = a[i * width + j];
    }
}

// Reads the input chunk by chunk into the row store, each chunk turned.
static int ReadChunks(TurnState &t, int width, int input, int kind, int direction)
{
    unsigned capacity = unsigned(BLOCK_CAPACITY / width) * unsigned(width);
    for (;;) {
        long got = ReadUpTo(input, t.a, capacity);
        if (got < 0)
            return FailTurn(t, ERR_READ);
        int r = int(got / width);
        if (r == 0)
            return 0;
        if (t.chunkCount == MAX_CHUNKS)
            return FailTurn(t, ERR_TOO_LARGE);
        unsigned bytes = unsigned(r * width);
        int handle = AllocBuf(bytes, kind);
        if (handle <= 0)
            return FailTurn(t, ERR_ALLOC);
        t.chunks[t.chunkCount++] = {handle, r};
        TurnChunk(t.a, t.b, r, width, direction);
        if (WriteBuf(handle, t.b, 0, bytes) != int(bytes))
            return FailTurn(t, ERR_WRITE);
        PlatformCheckInterrupt();
    }
}

// Output row k is every chunk's turned row k side by side, the chunks in table order
// (counter-clockwise) or in reverse order (clockwise). Rows are built a band at a
// time, so each chunk is read once per band rather than once per row.
static int WriteTurned(TurnState &t, int width, int output, int direction)
{
    size_t length = 0;
    for (int i = 0; i < t.chunkCount; i++)
        length += size_t(t.chunks[i].rows);
    int bandRows = int(BAND_BYTES / length);
    bandRows = bandRows < 1 ? 1 : bandRows > width ? width : bandRows;
    t.band = static_cast<uint8_t *>(std::malloc(size_t(bandRows) * length));
    if (!t.band)
        return FailTurn(t, ERR_OUT_OF_MEMORY);
    for (int k0 = 0; k0 < width; k0 += bandRows) {
        int rows = width - k0 < bandRows ? width - k0 : bandRows;
        size_t column = 0;
        for (int n = 0; n < t.chunkCount; n++) {
            const Chunk &c = t.chunks[direction == COUNTER_CLOCKWISE ? n : t.chunkCount - 1 - n];
            unsigned bytes = unsigned(rows * c.rows);
            if (ReadBuf(c.handle, t.a, uint32_t(k0 * c.rows), bytes) != int(bytes))
                return FailTurn(t, ERR_READ);
            for (int k = 0; k < rows; k++)
                std::memcpy(t.band + k * length + column, t.a + k * c.rows, size_t(c.rows));
            column += size_t(c.rows);
        }
        if (!WriteAll(output, t.band, size_t(rows) * length))
            return FailTurn(t, ERR_WRITE);
        PlatformCheckInterrupt();
    }
    return 0;
}

int RotateFile(int width, int height, int input, int output, int kind, int direction)
{
    if (width < 1 || width > MAX_IMAGE_SIDE || height < 1 || height > MAX_IMAGE_SIDE) {
        lastError = ERR_TOO_LARGE;
        return -1;
    }
    TurnState t;
    t.a = AllocWorkBuffer();
    t.b = AllocWorkBuffer();
    if (!t.a || !t.b)
        return FailTurn(t, ERR_OUT_OF_MEMORY);
    if (ReadChunks(t, width, input, kind, direction) < 0)
        return -1;
    if (t.chunkCount > 0 && WriteTurned(t, width, output, direction) < 0)
        return -1;
    ReleaseTurn(t);
    return 0;
}

// --- Rotate90 ---

struct Rotation {
    WorkFile r1, r2;
    uint8_t *buffer = nullptr;
    std::vector<int> fresh;                 // the turned image's blocks so far
};

static int FailRotation(Rotation &t, int code)
{
    for (int handle : t.fresh)
        FreeBuf(handle);
    RemoveWorkFile(t.r1);
    RemoveWorkFile(t.r2);
    std::free(t.buffer);
    if (code)
        lastError = uint8_t(code);
    return 0;
}

// The turned rows go into new blocks; the image's own blocks are given up only once
// every new one holds its rows, so a failure leaves the image as it was.
static int ReloadTurned(Rotation &t, ImageRecord *record)
{
    int width = record->height, height = record->width;
    int count = BlockCount(width, height);
    if (count > MAX_BLOCKS)
        return FailRotation(t, ERR_TOO_LARGE);
    for (int k = 0; k < count; k++) {
        int bytes = RowsInBlock(width, height, k) * width;
        if (!ReadAll(t.r2.fd, t.buffer, size_t(bytes)))
            return FailRotation(t, ERR_READ);
        int handle = AllocBuf(unsigned(bytes), settings.storageKind);
        if (handle <= 0)
            return FailRotation(t, lastError ? lastError : int(ERR_ALLOC));
        t.fresh.push_back(handle);
        if (WriteBuf(handle, t.buffer, 0, unsigned(bytes)) != bytes)
            return FailRotation(t, ERR_WRITE);
    }
    for (int k = 0; k < record->blockCount; k++)
        FreeBuf(record->blocks[k]);
    std::memset(record->blocks, 0, sizeof record->blocks);
    for (int k = 0; k < count; k++)
        record->blocks[k] = int16_t(t.fresh[k]);
    record->width = uint16_t(width);
    record->height = uint16_t(height);
    record->blockCount = uint16_t(count);
    return 1;
}

int Rotate90(ImageRecord *record)
{
    Rotation t;
    std::string directory = WorkDirectory();
    if (!CreateWorkFile(t.r1, directory, "r1", "tmp") ||
        !CreateWorkFile(t.r2, directory, "r2", "tmp")) {
        FailRotation(t, 0);
        ShowMessage("Open fail!");
        return 0;
    }
    t.buffer = AllocWorkBuffer();
    if (!t.buffer)
        return FailRotation(t, 0);
    ShowMessage("Dumping ...");
    for (int k = 0; k < record->blockCount; k++) {
        int bytes = BlockBytes(record, k);
        if (ReadBuf(record->blocks[k], t.buffer, 0, unsigned(bytes)) != bytes)
            return FailRotation(t, ERR_READ);
        if (!WriteAll(t.r1.fd, t.buffer, size_t(bytes)))
            return FailRotation(t, ERR_WRITE);
    }
    ShowMessage("Rotating ...");
    if (!Rewind(t.r1))
        return FailRotation(t, ERR_READ);
    if (RotateFile(record->width, record->height, t.r1.fd, t.r2.fd, STORE_EMS, COUNTER_CLOCKWISE) < 0)
        return FailRotation(t, 0);
    RemoveWorkFile(t.r1);
    ShowMessage("Reloading ...");
    if (!Rewind(t.r2))
        return FailRotation(t, ERR_READ);
    if (!ReloadTurned(t, record))
        return 0;
    RemoveWorkFile(t.r2);
    std::free(t.buffer);
    ShowMessage("Done");
    pictureChanged = true;
    return 1;
}

// --- The menu commands ---

static void RedrawAfter(bool clear)
{
    if (clear)
        cleardevice();
    if (!DrawViewOrReport(CurrentRecord(), pendingDx, pendingDy))
        return;
    if (clear)
        DrawPanel();
    Beep(BEEP_SUCCESS);
}

static void RunFlip(int (*flip)(ImageRecord *), bool clear)
{
    ImageRecord *record = CurrentRecord();
    bool done = record && flip(record);
    // The stored picture is no longer an animation's first frame, even where the flip
    // failed part of the way: the image stays still.
    PlaybackStoredImageChanged(record);
    if (!done) {
        Beep(BEEP_ERROR);
        return;
    }
    RedrawAfter(clear);
}

void HorzFlipCommand() { RunFlip(HorzFlip, false); }
void VertFlipCommand() { RunFlip(VertFlip, false); }
void Rotate90Command() { RunFlip(Rotate90, true); }
