#include "view/fit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/settings.h"
#include "store/images.h"
#include "store/rowstore.h"
#include "ui/message.h"
#include "view/view.h"

constexpr int MAX_FIT_WIDTH = 1024;         // the widest screen

// -1: as the setting says; 0 or 1: as the z key left it.
static int fitChoice = -1;

bool Fitting()
{
    return fitChoice < 0 ? settings.fit : fitChoice != 0;
}

void SetFitting(bool on)
{
    fitChoice = on ? 1 : 0;
}

FitSize FitSizeFor(int width, int height, int areaWidth, int areaHeight)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    areaWidth = std::max(areaWidth, 1);
    areaHeight = std::max(areaHeight, 1);
    if (width <= areaWidth && height <= areaHeight) {
        int f = std::min({areaWidth / width, areaHeight / height, FIT_LARGEST_FACTOR});
        return {width * f, height * f, f};
    }
    // The side that meets the area first sets the scale; the other keeps the proportion.
    if (long(areaWidth) * height <= long(areaHeight) * width)
        return {areaWidth, int(std::max(1L, long(height) * areaWidth / width)), 0};
    return {int(std::max(1L, long(width) * areaHeight / height)), areaHeight, 0};
}

// --- The reduction ---

// The sums of one output row, a cell per output column. A cell of one register keeps
// it as it is; only mixed cells go through the mean.
struct Cell {
    uint32_t red, green, blue, count;
    uint32_t low, high;                     // level << 8 | register, lowest and highest
    uint8_t first;
    uint8_t differ;                         // any bit set: another register than first
};

struct Reduction {
    const ImageRecord *record;
    const uint8_t *map;
    uint8_t *out;
    int width, height;                      // of the output
    int outRow;                             // the output row the sums belong to
    uint16_t columnStart[MAX_FIT_WIDTH + 1];    // first picture column of each output column
    Cell cells[MAX_FIT_WIDTH];
    int cellSide;                           // picture pixels along a cell's longer side
    uint16_t level[256];                    // red + green + blue of each register
    uint32_t key[256];                      // level << 8 | register
    uint64_t packed[256];                   // red, green, blue in fields of 21 bits
    uint8_t candidates[256];                // the picture's registers
    int candidateCount;
    // Nearest register of each 8 x 8 x 8 cube of colours, found when first asked for.
    uint16_t cube[32 * 32 * 32];
    // What the tables above were made for: they hold while these do (an animation's
    // frames, a redraw), so only a change of colours makes them again.
    bool made;
    uint8_t madeColours[256][3];
    uint8_t madeMap[256];
    bool madeWithMap;
    int madeBase, madeCount;
};

static Reduction reduction;

void ResetFit()
{
    fitChoice = -1;
    reduction.made = false;
}
static uint8_t blockPixels[BLOCK_CAPACITY];

static constexpr uint16_t UNKNOWN = 0xFFFF;

static int NearestRegister(const Reduction &r, int red, int green, int blue)
{
    const auto &rgb = r.record->colourMap->rgb;
    int best = r.candidates[0];
    long bestDistance = -1;
    for (int i = 0; i < r.candidateCount; i++) {
        const uint8_t *c = rgb[r.candidates[i]];
        long dr = c[0] - red, dg = c[1] - green, db = c[2] - blue;
        long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = r.candidates[i];
        }
    }
    return best;
}

static uint8_t CubeLookup(Reduction &r, unsigned red, unsigned green, unsigned blue)
{
    unsigned at = (red >> 3) << 10 | (green >> 3) << 5 | blue >> 3;
    if (r.cube[at] == UNKNOWN)
        r.cube[at] = uint16_t(NearestRegister(r, int(red | 4), int(green | 4), int(blue | 4)));
    return uint8_t(r.cube[at]);
}

// The registers a reduced pixel may take: those of the picture, or through the map of
// an animation, those the map gives.
static void FindCandidates(Reduction &r)
{
    bool seen[256] = {};
    r.candidateCount = 0;
    if (r.map) {
        for (int i = 0; i < 256; i++)
            seen[r.map[i]] = true;
    } else {
        int base = r.record->paletteBase;
        for (int i = base; i < std::min(256, base + std::max<int>(r.record->colours, 1)); i++)
            seen[i] = true;
    }
    for (int i = 0; i < 256; i++)
        if (seen[i])
            r.candidates[r.candidateCount++] = uint8_t(i);
}

// Squared distance of two colours, and the dot product of their differences from a third.
static long Distance(const int *a, const uint8_t *b)
{
    long d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
    return d0 * d0 + d1 * d1 + d2 * d2;
}

// The register nearest the cell's mean. Where the palette has no shade near the mean
// (two-colour line art: a line of one pixel moves the mean a sixth of the way to it and
// the nearest register is the ground again), the extreme the mean leans to is taken
// instead, once it covers at least half a pixel's line across the cell: thin lines stay
// lines. Cells of flat colour never come here, so edges move by less than a pixel.
static uint8_t MixedCell(Reduction &r, const Cell &c)
{
    constexpr long CLOSE = 16 * 16;         // a mean this near its register keeps it
    int mean[3] = {int(c.red / c.count), int(c.green / c.count), int(c.blue / c.count)};
    uint8_t nearest = CubeLookup(r, unsigned(mean[0]), unsigned(mean[1]), unsigned(mean[2]));
    const auto &rgb = r.record->colourMap->rgb;
    if (Distance(mean, rgb[nearest]) <= CLOSE)
        return nearest;
    int meanLevel = mean[0] + mean[1] + mean[2];
    uint8_t extreme = uint8_t(meanLevel < r.level[nearest] ? c.low : c.high);
    if (extreme == nearest)
        return nearest;
    long dot = 0, span = 0;
    for (int k = 0; k < 3; k++) {
        long toExtreme = long(rgb[extreme][k]) - rgb[nearest][k];
        dot += (long(mean[k]) - rgb[nearest][k]) * toExtreme;
        span += toExtreme * toExtreme;
    }
    return dot * 2 * r.cellSide >= span ? extreme : nearest;
}

static void ClearCells(Reduction &r)
{
    for (int i = 0; i < r.width; i++)
        r.cells[i] = {0, 0, 0, 0, 0xFFFFFFFFu, 0, 0, 0};
}

static void EmitRow(Reduction &r)
{
    uint8_t *out = r.out + size_t(r.outRow) * size_t(r.width);
    for (int i = 0; i < r.width; i++) {
        const Cell &c = r.cells[i];
        out[i] = c.differ ? MixedCell(r, c) : c.first;
    }
    ClearCells(r);
}

// One picture row into the sums of its output row, a run of pixels a cell: the run's
// colours summed in one word of three fields, its extremes kept by their keys.
template <bool MAPPED>
static void AddRow(Reduction &r, const uint8_t *row)
{
    const uint8_t *map = r.map;
    for (int i = 0; i < r.width; i++) {
        int start = r.columnStart[i], end = r.columnStart[i + 1];
        Cell &c = r.cells[i];
        uint8_t first = c.count ? c.first : MAPPED ? map[row[start]] : row[start];
        uint64_t sum = 0;
        uint32_t low = c.low, high = c.high;
        unsigned differ = 0;
        for (int x = start; x < end; x++) {
            uint8_t p = MAPPED ? map[row[x]] : row[x];
            sum += r.packed[p];
            low = std::min(low, r.key[p]);
            high = std::max(high, r.key[p]);
            differ |= unsigned(p ^ first);
        }
        c.first = first;
        c.differ = uint8_t(c.differ | (differ != 0));
        c.low = low;
        c.high = high;
        c.count += uint32_t(end - start);
        c.red += uint32_t(sum & 0x1FFFFF);
        c.green += uint32_t((sum >> 21) & 0x1FFFFF);
        c.blue += uint32_t(sum >> 42);
    }
}

static void AddRows(Reduction &r, const uint8_t *rows, int count, int firstRow)
{
    int width = r.record->width, height = r.record->height;
    for (int y = 0; y < count; y++) {
        int outRow = int(long(firstRow + y) * r.height / height);
        if (outRow != r.outRow) {
            EmitRow(r);
            r.outRow = outRow;
        }
        const uint8_t *row = rows + size_t(y) * size_t(width);
        if (r.map)
            AddRow<true>(r, row);
        else
            AddRow<false>(r, row);
    }
}

static bool SameColours(const Reduction &r)
{
    const ImageRecord *record = r.record;
    return r.made && std::memcmp(r.madeColours, record->colourMap->rgb, sizeof r.madeColours) == 0 &&
           r.madeWithMap == (r.map != nullptr) &&
           (r.map ? std::memcmp(r.madeMap, r.map, sizeof r.madeMap) == 0
                  : r.madeBase == record->paletteBase && r.madeCount == record->colours);
}

// The registers' levels and packed colours, the candidates and an empty cube, for the
// record's colours and the map; kept while they stay the same.
static void MakeColourTables(Reduction &r)
{
    if (SameColours(r))
        return;
    const ImageRecord *record = r.record;
    std::memset(r.cube, 0xFF, sizeof r.cube);
    for (int i = 0; i < 256; i++) {
        const uint8_t *c = record->colourMap->rgb[i];
        r.level[i] = uint16_t(c[0] + c[1] + c[2]);
        r.key[i] = uint32_t(r.level[i]) << 8 | uint32_t(i);
        r.packed[i] = uint64_t(c[0]) | uint64_t(c[1]) << 21 | uint64_t(c[2]) << 42;
    }
    FindCandidates(r);
    r.made = true;
    std::memcpy(r.madeColours, record->colourMap->rgb, sizeof r.madeColours);
    r.madeWithMap = r.map != nullptr;
    if (r.map)
        std::memcpy(r.madeMap, r.map, sizeof r.madeMap);
    r.madeBase = record->paletteBase;
    r.madeCount = record->colours;
}

bool ReducePicture(const ImageRecord *record, const uint8_t *pixels, const uint8_t *map,
                   uint8_t *out, int width, int height)
{
    Reduction &r = reduction;
    int w = record->width, h = record->height;
    if (w == 0 || h == 0 || w > MAX_IMAGE_SIDE || width < 1 || height < 1 ||
        width > std::min(w, MAX_FIT_WIDTH) || height > h)
        return false;
    r.record = record;
    r.map = map;
    r.out = out;
    r.width = width;
    r.height = height;
    r.outRow = 0;
    // Picture column x goes to output column x * width / w.
    for (int i = 0; i <= width; i++)
        r.columnStart[i] = uint16_t((long(i) * w + width - 1) / width);
    ClearCells(r);
    r.cellSide = std::max((w + width - 1) / width, (h + height - 1) / height);
    MakeColourTables(r);
    int perBlock = RowsPerBlock(w, h);
    for (int k = 0; k < record->blockCount; k++) {
        int rows = std::max(0, std::min(perBlock, h - k * perBlock));
        const uint8_t *block = pixels + size_t(k) * size_t(perBlock) * size_t(w);
        if (!pixels) {
            if (ReadBuf(record->blocks[k], blockPixels, 0, unsigned(rows * w)) != rows * w)
                return false;
            block = blockPixels;
        }
        AddRows(r, block, rows, k * perBlock);
    }
    EmitRow(r);
    return true;
}

// --- The commands ---

void FitCommand()
{
    SetFitting(!Fitting());
    if (Fitting())
        ShowMessage("Fit to view");
    else
        ShowZoom();
    RedrawView(0, 0);
}

bool LeaveFitting()
{
    if (!Fitting())
        return false;
    SetFitting(false);
    ShowZoom();
    RedrawView(0, 0);
    return true;
}
