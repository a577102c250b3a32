/*
 * Colours are counted in a hash table by value, and the counts are then turned into a palette.
 * AddColour feeds the table and halves the resolution of each channel when it becomes too full,
 * moving the bins into the spare table and swapping the two. PaletteFromCounts makes each filled
 * slot a weighted swatch, then either lists the colours exactly or cuts the swatches into boxes
 * whose means become palette entries. The tables must be opened before counting and closed
 * afterwards; reading the palette leaves them unchanged.
 */
#include "view/quantise.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

// Both tables of slots, the second for a drop of precision, are taken before the
// counting.
constexpr int SLOTS = 1 << 16, SLOT_LIMIT = SLOTS / 2;

struct Swatch {
    double rgb[3];
    double weight;
};

// Keys are stored as value + 1 because black has the value 0, which would otherwise look like an
// empty slot.
struct Slots {
    uint32_t keys[SLOTS];                   // value + 1, 0 for an empty slot
    double sums[SLOTS][4];                  // weight, red, green, blue sums
};

// After a false return one of the tables may still be held, so CloseHistogram is needed then too;
// it copes with a null table.
bool OpenHistogram(Histogram &h)
{
    h.slots = static_cast<Slots *>(std::calloc(1, sizeof(Slots)));
    h.spare = static_cast<Slots *>(std::calloc(1, sizeof(Slots)));
    return h.slots && h.spare;
}

void CloseHistogram(Histogram &h)
{
    std::free(h.slots);
    std::free(h.spare);
    h = Histogram();
}

// The top 16 bits of the product give the slot, which matches the 1 << 16 slots.
static uint32_t Hash(uint32_t key)
{
    return (key * 2654435761u) >> 16;
}

// Linear probing: a taken slot sends the search on to the next, wrapping at the end. It ends
// because the callers keep the table little more than half full.
static void Insert(Slots &t, int &count, uint32_t value, const double *sums)
{
    uint32_t slot = Hash(value) & (SLOTS - 1);
    while (t.keys[slot] && t.keys[slot] != value + 1)
        slot = (slot + 1) & (SLOTS - 1);
    if (!t.keys[slot]) {
        t.keys[slot] = value + 1;
        count++;
    }
    for (int c = 0; c < 4; c++)
        t.sums[slot][c] += sums[c];
}

static void DropPrecision(Histogram &h)
{
    Slots &coarse = *h.spare;
    // After an earlier drop the spare holds the finer table's old contents, which would be counted
    // twice.
    std::memset(&coarse, 0, sizeof coarse);
    int count = 0;
    for (int slot = 0; slot < SLOTS; slot++) {
        if (!h.slots->keys[slot])
            continue;
        uint32_t v = h.slots->keys[slot] - 1;
        // Keys already carry the earlier shifts, so one more bit goes each time: channels 3, 4, 5
        // become 1, 2, 2. The sums move over unshifted, so a bin's mean keeps its full precision.
        uint32_t r = (v >> 16 & 0xFF) >> 1, g = (v >> 8 & 0xFF) >> 1, b = (v & 0xFF) >> 1;
        Insert(coarse, count, r << 16 | g << 8 | b, h.slots->sums[slot]);
    }
    std::swap(h.slots, h.spare);
    h.count = count;
    h.shift++;
}

void AddColour(Histogram &h, const uint8_t *rgb, double weight)
{
    // PaletteFromCounts divides by a slot's weight, so a slot must not be made with none.
    if (weight <= 0)
        return;
    uint32_t value = uint32_t(rgb[0] >> h.shift) << 16 | uint32_t(rgb[1] >> h.shift) << 8 |
                     uint32_t(rgb[2] >> h.shift);
    double sums[4] = {weight, weight * rgb[0], weight * rgb[1], weight * rgb[2]};
    Insert(*h.slots, h.count, value, sums);
    // At a shift of 3 there are five bits a channel, at most 32768 values, which is just
    // SLOT_LIMIT; precision therefore never drops further.
    if (h.count > SLOT_LIMIT)
        DropPrecision(h);
}

struct Box {
    int begin, end;                         // swatches [begin, end)
    double error;                           // weighted squared distance from its mean
};

// Uses the sum of squares less the squared sum over the weight. Reds 10 and 20 of weight 1 give
// 500 - 900 / 2 = 50, that is 25 + 25 about the mean 15. Rounding can take this slightly below
// zero, hence the clamp.
static double BoxError(const Swatch *s, int begin, int end, double mean[3])
{
    double w = 0, sum[3] = {}, squares = 0;
    for (int i = begin; i < end; i++) {
        w += s[i].weight;
        for (int c = 0; c < 3; c++) {
            sum[c] += s[i].weight * s[i].rgb[c];
            squares += s[i].weight * s[i].rgb[c] * s[i].rgb[c];
        }
    }
    double error = squares;
    for (int c = 0; c < 3; c++) {
        mean[c] = w > 0 ? sum[c] / w : 0;
        error -= w > 0 ? sum[c] * sum[c] / w : 0;
    }
    return std::max(error, 0.0);
}

// Splits the box along its widest channel (by variance) where the two halves' squared
// error is least. scratch holds 5 x (swatches + 1) values.
static int SplitPoint(Swatch *s, const Box &box, double *scratch)
{
    double mean[3];
    BoxError(s, box.begin, box.end, mean);
    double spread[3] = {};
    for (int i = box.begin; i < box.end; i++)
        for (int c = 0; c < 3; c++)
            spread[c] += s[i].weight * (s[i].rgb[c] - mean[c]) * (s[i].rgb[c] - mean[c]);
    int axis = int(std::max_element(spread, spread + 3) - spread);
    // Only the box's own range is reordered, so the other boxes' indices stay valid.
    std::sort(s + box.begin, s + box.end,
              [axis](const Swatch &x, const Swatch &y) { return x.rgb[axis] < y.rgb[axis]; });
    // Prefix sums of the weight, the weighted colour and the weighted square.
    int n = box.end - box.begin;
    double *w = scratch, *sq = w + n + 1, *sum = sq + n + 1;
    w[0] = sq[0] = sum[0] = sum[1] = sum[2] = 0;
    for (int i = 0; i < n; i++) {
        const Swatch &x = s[box.begin + i];
        w[i + 1] = w[i] + x.weight;
        sq[i + 1] = sq[i];
        for (int c = 0; c < 3; c++) {
            sum[size_t(i + 1) * 3 + c] = sum[size_t(i) * 3 + c] + x.weight * x.rgb[c];
            sq[i + 1] += x.weight * x.rgb[c] * x.rgb[c];
        }
    }
    // Prefix differences give the error of a run without walking its swatches, so trying every
    // split stays linear.
    auto error = [&](int from, int to) {
        double weight = w[to] - w[from], e = sq[to] - sq[from];
        if (weight <= 0)
            return 0.0;
        for (int c = 0; c < 3; c++) {
            double part = sum[size_t(to) * 3 + c] - sum[size_t(from) * 3 + c];
            e -= part * part / weight;
        }
        return e;
    };
    int best = 1;
    double bestError = -1;
    // Starting at 1 and stopping before n leaves a swatch in both halves; the box must hold at
    // least two.
    for (int i = 1; i < n; i++) {
        double e = error(0, i) + error(i, n);
        if (bestError < 0 || e < bestError) {
            bestError = e;
            best = i;
        }
    }
    return box.begin + best;
}

static int Nearest(const double centres[][3], int count, const double rgb[3])
{
    int best = 0;
    double bestDistance = -1;
    for (int j = 0; j < count; j++) {
        double d = 0;
        for (int c = 0; c < 3; c++)
            d += (rgb[c] - centres[j][c]) * (rgb[c] - centres[j][c]);
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = j;
        }
    }
    return best;
}

// Median cut by least squared error, then a few rounds of k-means to settle the
// colours where the weight is. Returns the palette size, 0 without memory.
static int QuantiseSwatches(Swatch *s, int count, int colours, uint8_t palette[256][3])
{
    double *scratch = static_cast<double *>(std::malloc(sizeof(double) * 5 * size_t(count + 1)));
    if (!scratch)
        return 0;
    Box boxes[256];
    int boxCount = 1;
    double mean[3];
    boxes[0] = {0, count, BoxError(s, 0, count, mean)};
    // The box with the largest error is split next. Boxes of one swatch or without error are
    // passed over, so the palette may come out smaller than asked; colours must not exceed 256.
    while (boxCount < colours) {
        int pick = -1;
        for (int i = 0; i < boxCount; i++)
            if (boxes[i].end - boxes[i].begin > 1 && boxes[i].error > 0 &&
                (pick < 0 || boxes[i].error > boxes[pick].error))
                pick = i;
        if (pick < 0)
            break;
        Box box = boxes[pick];
        int split = SplitPoint(s, box, scratch);
        boxes[pick] = {box.begin, split, BoxError(s, box.begin, split, mean)};
        boxes[boxCount++] = {split, box.end, BoxError(s, split, box.end, mean)};
    }
    std::free(scratch);
    double centres[256][3];
    for (int j = 0; j < boxCount; j++)
        BoxError(s, boxes[j].begin, boxes[j].end, centres[j]);
    for (int round = 0; round < 4; round++) {
        double sums[256][4] = {};
        for (int i = 0; i < count; i++) {
            const Swatch &x = s[i];
            int j = Nearest(centres, boxCount, x.rgb);
            sums[j][0] += x.weight;
            for (int c = 0; c < 3; c++)
                sums[j][c + 1] += x.weight * x.rgb[c];
        }
        // A centre that no swatch chose keeps its place, which also avoids dividing by zero.
        for (int j = 0; j < boxCount; j++)
            if (sums[j][0] > 0)
                for (int c = 0; c < 3; c++)
                    centres[j][c] = sums[j][c + 1] / sums[j][0];
    }
    for (int j = 0; j < boxCount; j++)
        for (int c = 0; c < 3; c++)
            palette[j][c] = uint8_t(std::clamp(int(centres[j][c] + 0.5), 0, 255));
    return boxCount;
}

int PaletteFromCounts(const Histogram &h, int colours, uint8_t palette[256][3])
{
    // At least one element is requested, since malloc of zero bytes may return null and look like
    // a lack of memory.
    Swatch *s = static_cast<Swatch *>(std::malloc(sizeof(Swatch) * size_t(std::max(h.count, 1))));
    if (!s)
        return 0;
    int n = 0;
    for (int slot = 0; slot < SLOTS; slot++) {
        if (!h.slots->keys[slot])
            continue;
        const double *sum = h.slots->sums[slot];
        s[n++] = {{sum[1] / sum[0], sum[2] / sum[0], sum[3] / sum[0]}, sum[0]};
    }
    int count = 0;
    // After a drop of precision a swatch may be the mean of several colours, so the exact list is
    // used only at shift 0.
    if (h.shift == 0 && n <= colours) {
        // Heaviest first, so that the order does not depend on the hash.
        std::sort(s, s + n, [](const Swatch &x, const Swatch &y) {
            if (x.weight != y.weight)
                return x.weight > y.weight;
            return std::lexicographical_compare(x.rgb, x.rgb + 3, y.rgb, y.rgb + 3);
        });
        // The size 0 is kept for lack of memory: an empty histogram returns 1 and leaves the
        // palette unwritten.
        count = std::max(1, n);
        for (int j = 0; j < n; j++)
            for (int c = 0; c < 3; c++)
                palette[j][c] = uint8_t(s[j].rgb[c] + 0.5);
    } else {
        count = QuantiseSwatches(s, n, colours, palette);
    }
    std::free(s);
    return count;
}
