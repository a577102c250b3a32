// Image records, the block layout of their pixels in the row store, and the table of
// every image the viewer knows of.
#include "store/images.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "base/settings.h"
#include "store/rowstore.h"

ImageTable imageTable;
// Used while settings.fileLimit is at most MAX_IMAGES; FreeTables knows them by the address of the
// records table, so all four tables must be switched together.
static ImageRecord *fixedRecords[MAX_IMAGES];
static char *fixedNames[MAX_IMAGES];
static ImageState fixedStates[MAX_IMAGES];
static bool fixedMarked[MAX_IMAGES];

// R = 32736 div W rows fit a buffer; a block holds R' = min(R, H) of them.
int RowsPerBlock(int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    // For 320 x 200 this gives 32736 / 320 = 102 rows; a width above 32736 gives 0, which
    // BlockCount turns into no blocks.
    int rows = BLOCK_CAPACITY / width;
    return rows < height ? rows : height;
}

int BlockCount(int width, int height)
{
    int rows = RowsPerBlock(width, height);
    // Rounds up so that a partial last block counts: 320 x 200 gives (200 + 101) / 102 = 2.
    return rows ? (height + rows - 1) / rows : 0;
}

int RowsInBlock(int width, int height, int k)
{
    int rows = RowsPerBlock(width, height);
    if (k < 0 || k >= BlockCount(width, height))
        return 0;
    // Block 1 of 320 x 200 starts at row 102, so 98 rows are left for it.
    int left = height - k * rows;
    return left < rows ? left : rows;
}

static void FreeTables(ImageTable &t)
{
    // Null tables may be passed, as before the first reset or after a partly failed allocation,
    // since free ignores null.
    if (t.records != fixedRecords) {
        std::free(t.records);
        std::free(t.names);
        std::free(t.states);
        std::free(t.marked);
    }
}

void ResetImageTable()
{
    ImageTable &t = imageTable;
    // Only the tables go here; the records and names their entries point to are not freed.
    FreeTables(t);
    t = ImageTable{fixedRecords, fixedNames, fixedStates, fixedMarked, MAX_IMAGES, 0, 0, 0, -1};
    std::memset(fixedRecords, 0, sizeof fixedRecords);
    std::memset(fixedNames, 0, sizeof fixedNames);
    std::memset(fixedStates, 0, sizeof fixedStates);
    std::memset(fixedMarked, 0, sizeof fixedMarked);
    if (settings.fileLimit <= MAX_IMAGES)
        return;
    size_t n = size_t(settings.fileLimit);
    ImageTable big = t;
    big.records = static_cast<ImageRecord **>(std::calloc(n, sizeof *big.records));
    big.names = static_cast<char **>(std::calloc(n, sizeof *big.names));
    big.states = static_cast<ImageState *>(std::calloc(n, sizeof *big.states));
    big.marked = static_cast<bool *>(std::calloc(n, sizeof *big.marked));
    big.capacity = int(n);
    // The table switches over only when all four allocations succeeded; until then it stays on the
    // fixed ones, already cleared above.
    if (big.records && big.names && big.states && big.marked) {
        t = big;
        return;
    }
    // Said as the file list says it; the log holds the store's reports while graphics
    // are on, and the names past the limit are left out.
    FreeTables(big);
    std::fprintf(logStream, "No memory for %d pictures: the limit stays %d\n", settings.fileLimit,
                 MAX_IMAGES);
    // Lowered so that the setting agrees with the table's capacity again.
    settings.fileLimit = MAX_IMAGES;
}

ImageRecord *CurrentRecord()
{
    const ImageTable &t = imageTable;
    // The first test also covers an empty table, where current and count are both 0.
    if (t.current >= t.count || t.states[t.current] != Loaded)
        return nullptr;
    return t.records[t.current];
}

void AddImage(char *name, ImageRecord *record)
{
    ImageTable &t = imageTable;
    // A full table takes nothing, and the caller is not told.
    if (t.count >= t.capacity)
        return;
    t.names[t.count] = name;
    t.records[t.count] = record;
    t.states[t.count] = record ? Loaded : NotLoaded;
    t.marked[t.count] = false;
    t.count++;
}

// Neither the record nor the name is freed here, so whoever owns them must deal with them before
// the pointers are overwritten.
void RemoveImage(int index)
{
    ImageTable &t = imageTable;
    if (index < 0 || index >= t.count)
        return;
    // Removing index 1 of 5 moves 3 entries down; the ranges overlap, hence memmove.
    int above = t.count - index - 1;
    std::memmove(&t.records[index], &t.records[index + 1], above * sizeof t.records[0]);
    std::memmove(&t.names[index], &t.names[index + 1], above * sizeof t.names[0]);
    std::memmove(&t.states[index], &t.states[index + 1], above * sizeof t.states[0]);
    std::memmove(&t.marked[index], &t.marked[index + 1], above * sizeof t.marked[0]);
    t.count--;
    t.records[t.count] = nullptr;
    t.names[t.count] = nullptr;
    t.states[t.count] = NotLoaded;
    t.marked[t.count] = false;
    // With the last of 5 entries current, 4 becomes 3; an emptied table keeps 0.
    if (t.current > 0 && t.current >= t.count)
        t.current--;
}

void ReleaseImage(ImageRecord *record)
{
    if (!record)
        return;
    int count = record->blockCount < MAX_BLOCKS ? record->blockCount : MAX_BLOCKS;
    // Handle 0 marks a block never stored, so a partly filled record can be released too.
    for (int k = 0; k < count; k++)
        if (record->blocks[k])
            FreeBuf(record->blocks[k]);
    std::free(record->colourMap);
    std::free(record);
}

// The index is not checked. The name and mark stay, and an Unloadable entry becomes NotLoaded as
// well.
void UnloadImage(int index)
{
    ImageTable &t = imageTable;
    if (t.states[index] == Loaded)
        ReleaseImage(t.records[index]);
    t.records[index] = nullptr;
    t.states[index] = NotLoaded;
}
