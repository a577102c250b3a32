#include "view/animation.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/os/os.h"

static_assert(sizeof(AnimationFrame) == 32, "the frame list costs 32 bytes a frame");

constexpr int INPUT_BYTES = 16 * 1024;
constexpr int BAND_BYTES = 32 * 1024;       // at least one row of the widest drawn frame
static_assert(BAND_BYTES >= ANIMATION_MAX_SIDE);
// The colour count decodes at most about this many pixels; past it, it decodes every
// n-th frame and takes only the table entries of the others.
constexpr int64_t HISTOGRAM_PIXELS = int64_t(1) << 25;
// What reading a frame's records costs beside its pixels, in pixels' worth of work.
constexpr int64_t FRAME_WORK = 1024;

// --- The file, read through a buffer whose offset is known, so frames can be sought ---

static int ReadInput(GifFileType *gif, GifByteType *bytes, int count)
{
    Animation &a = *static_cast<Animation *>(gif->UserData);
    int done = 0;
    while (done < count) {
        if (a.inNext == a.inEnd) {
            ssize_t got = read(a.fd, a.input, INPUT_BYTES);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;                      // giflib reports the short read
            a.inBase += a.inEnd;
            a.inNext = 0;
            a.inEnd = int(got);
        }
        int take = std::min(count - done, a.inEnd - a.inNext);
        std::memcpy(bytes + done, a.input + a.inNext, size_t(take));
        a.inNext += take;
        done += take;
    }
    return done;
}

static int64_t FilePosition(const Animation &a)
{
    return a.inBase + a.inNext;
}

// Between records giflib holds nothing of the stream, so reading on from another
// record's offset is reading that record.
static bool Seek(Animation &a, int64_t offset)
{
    if (lseek(a.fd, off_t(offset), SEEK_SET) != off_t(offset))
        return false;
    a.inBase = offset;
    a.inNext = a.inEnd = 0;
    return true;
}

static void *Hold(Animation &a, size_t bytes)
{
    void *p = std::calloc(1, bytes);
    if (p)
        a.bytesHeld += bytes;
    return p;
}

// --- Records ---

struct FrameHeader {
    int disposal = 0;
    int transparent = -1;
    int delayCs = 0;
};

enum RecordResult { RECORD_IMAGE, RECORD_END, RECORD_ERROR };

static bool IsLoopExtension(const GifByteType *data)
{
    return data && data[0] == 11 &&
           (std::memcmp(data + 1, "NETSCAPE2.0", 11) == 0 ||
            std::memcmp(data + 1, "ANIMEXTS1.0", 11) == 0);
}

// Reads one extension: a graphic control block sets the frame's header, and while
// `scanning` (the first reading) the file's first loop extension sets the loop count.
// A malformed block is passed over as if it were not there.
static bool ReadExtension(Animation &a, FrameHeader &h, bool scanning)
{
    int code = 0;
    GifByteType *data = nullptr;
    if (DGifGetExtension(a.gif, &code, &data) != GIF_OK)
        return false;
    bool loop = false;
    if (code == GRAPHICS_EXT_FUNC_CODE && data) {
        GraphicsControlBlock gcb;
        if (DGifExtensionToGCB(data[0], data + 1, &gcb) == GIF_OK) {
            h.disposal = gcb.DisposalMode >= 0 && gcb.DisposalMode <= 3 ? gcb.DisposalMode : 0;
            h.transparent = gcb.TransparentColor;
            h.delayCs = gcb.DelayTime;
        }
    } else if (code == APPLICATION_EXT_FUNC_CODE && scanning && a.loopCount < 0) {
        loop = IsLoopExtension(data);
    }
    while (data) {
        if (DGifGetExtensionNext(a.gif, &data) != GIF_OK)
            return false;
        if (loop && data && data[0] >= 3 && (data[1] & 7) == 1) {
            a.loopCount = data[2] | data[3] << 8;
            loop = false;
        }
    }
    return true;
}

// Reads the records up to the next image descriptor and the descriptor itself.
static RecordResult ReadToImage(Animation &a, FrameHeader &h, bool scanning)
{
    h = FrameHeader();
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(a.gif, &type) != GIF_OK)
            return RECORD_ERROR;
        if (type == TERMINATE_RECORD_TYPE)
            return RECORD_END;
        if (type == EXTENSION_RECORD_TYPE) {
            if (!ReadExtension(a, h, scanning))
                return RECORD_ERROR;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(a.gif) != GIF_OK)
            return RECORD_ERROR;
        // giflib keeps a record of every image descriptor it reads, with a copy of its
        // local table: dropped at once, or memory would grow with every frame played.
        GifFreeSavedImages(a.gif);
        a.gif->ImageCount = 0;
        return RECORD_IMAGE;
    }
}

// Passes over the image's pixel data without decoding it.
static bool SkipPixels(Animation &a)
{
    int size = 0;
    GifByteType *block = nullptr;
    if (DGifGetCode(a.gif, &size, &block) != GIF_OK)
        return false;
    while (block)
        if (DGifGetCodeNext(a.gif, &block) != GIF_OK)
            return false;
    return true;
}

// The image's table: its own, else the global one, else a grey ramp (a file without
// any table still shows something). Returns the entry count.
static int FrameTable(const GifFileType *gif, uint8_t table[256][3])
{
    const ColorMapObject *map = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
    if (!map || map->ColorCount < 1 || !map->Colors) {
        for (int i = 0; i < 256; i++)
            std::memset(table[i], i, 3);
        return 256;
    }
    int count = std::min(map->ColorCount, 256);
    for (int i = 0; i < count; i++) {
        table[i][0] = map->Colors[i].Red;
        table[i][1] = map->Colors[i].Green;
        table[i][2] = map->Colors[i].Blue;
    }
    return count;
}

int InterlacedRow(int n, int height)
{
    const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; pass++) {
        int rows = height > start[pass] ? (height - start[pass] + step[pass] - 1) / step[pass] : 0;
        if (n < rows)
            return start[pass] + n * step[pass];
        n -= rows;
    }
    return height - 1;
}

// Decodes the image's rows a band at a time; row(y, pixels) gets each with its row in
// the image.
template <class Row> static bool DecodeRows(Animation &a, Row &&row)
{
    const GifImageDesc &d = a.gif->Image;
    int width = d.Width, height = d.Height;
    int perBand = std::max(1, BAND_BYTES / width);
    for (int n = 0; n < height;) {
        int rows = std::min(perBand, height - n);
        if (DGifGetLine(a.gif, a.band, rows * width) != GIF_OK)
            return false;
        for (int i = 0; i < rows; i++)
            row(d.Interlace ? InterlacedRow(n + i, height) : n + i, a.band + i * width);
        n += rows;
    }
    a.work += int64_t(width) * height;
    return true;
}

static AnimationRect Clip(const Animation &a, int left, int top, int width, int height)
{
    AnimationRect r{std::min(left, a.width), std::min(top, a.height),
                    std::min(left + width, a.width), std::min(top + height, a.height)};
    return r;
}

static bool Empty(const AnimationRect &r)
{
    return r.x0 >= r.x1 || r.y0 >= r.y1;
}

// --- The first reading: the frame list, the canvas, the loop count, the tables ---

struct Scan {
    bool oneTable = true;                   // every table agrees with the longest so far
    int screenWidth = 0, screenHeight = 0;
    int right = 0, bottom = 0;              // extent of the drawn frames
};

static bool AddFrame(Animation &a, const AnimationFrame &f)
{
    if (a.frameCount == a.frameCapacity) {
        int capacity = std::min(std::max(16, a.frameCapacity * 2), ANIMATION_MAX_FRAMES);
        void *grown = std::realloc(a.frames, size_t(capacity) * sizeof(AnimationFrame));
        if (!grown)
            return false;
        a.bytesHeld += size_t(capacity - a.frameCapacity) * sizeof(AnimationFrame);
        a.frames = static_cast<AnimationFrame *>(grown);
        a.frameCapacity = capacity;
    }
    a.frames[a.frameCount++] = f;
    return true;
}

// Tables agree when one is the start of the other; the longest becomes the palette.
static void CompareTable(Animation &a, Scan &scan, const uint8_t table[256][3], int count)
{
    if (a.paletteCount == 0 || (scan.oneTable && count > a.paletteCount &&
                                std::memcmp(table, a.palette, size_t(a.paletteCount) * 3) == 0)) {
        std::memcpy(a.palette, table, size_t(count) * 3);
        a.paletteCount = count;
        return;
    }
    int common = std::min(count, a.paletteCount);
    if (std::memcmp(table, a.palette, size_t(common) * 3) != 0)
        scan.oneTable = false;
}

static bool ScanFrames(Animation &a, Scan &scan)
{
    uint8_t table[256][3];
    while (a.frameCount < ANIMATION_MAX_FRAMES) {
        AnimationFrame f{};
        f.offset = FilePosition(a);
        FrameHeader h;
        RecordResult r = ReadToImage(a, h, true);
        if (r == RECORD_END)
            break;
        const GifImageDesc &d = a.gif->Image;
        if (r == RECORD_ERROR || !SkipPixels(a)) {
            a.truncated = true;             // the frames read whole so far are played
            break;
        }
        f.delayMs = (h.delayCs <= 1 ? ANIMATION_DEFAULT_DELAY_CS : h.delayCs) * 10;
        f.left = uint16_t(d.Left);
        f.top = uint16_t(d.Top);
        f.width = uint16_t(d.Width);
        f.height = uint16_t(d.Height);
        f.disposal = uint8_t(h.disposal);
        f.transparent = h.transparent >= 0;
        f.drawn = d.Width <= ANIMATION_MAX_SIDE && d.Height <= ANIMATION_MAX_SIDE;
        if (f.drawn) {
            scan.right = std::max(scan.right, d.Left + d.Width);
            scan.bottom = std::max(scan.bottom, d.Top + d.Height);
        }
        CompareTable(a, scan, table, FrameTable(a.gif, table));
        if (!AddFrame(a, f))
            return false;
    }
    return true;
}

// The logical screen, or when it is 0 x 0 or smaller than the first image, the extent
// of the images.
static void ChooseCanvas(Animation &a, const Scan &scan)
{
    const AnimationFrame &first = a.frames[0];
    int w = scan.screenWidth, h = scan.screenHeight;
    if (w == 0 || h == 0 || w < first.width || h < first.height) {
        w = std::max(w, scan.right);
        h = std::max(h, scan.bottom);
    }
    a.width = std::max(w, 1);
    a.height = std::max(h, 1);
}

static bool Covers(const Animation &a, const AnimationFrame &f)
{
    return f.drawn && f.left == 0 && f.top == 0 && f.width >= a.width && f.height >= a.height;
}

// A key frame's picture does not depend on the frames before it: the canvas before it
// is all background (the first frame, or the one before cleared the whole canvas), or
// it covers the whole canvas with opaque pixels and does not restore it afterwards.
static void MarkKeyFrames(Animation &a)
{
    int64_t start = 0;
    for (int k = 0; k < a.frameCount; k++) {
        AnimationFrame &f = a.frames[k];
        const AnimationFrame *before = k ? &a.frames[k - 1] : nullptr;
        bool cleared = !before || (Covers(a, *before) && before->disposal == 2);
        bool opaque = Covers(a, f) && !f.transparent && f.disposal != 3;
        f.key = cleared || opaque;
        f.startMs = start;
        start += f.delayMs;
    }
    a.loopMs = start;
}

// --- One palette for frames of different tables ---

// Colour counts by value; when there are too many values the precision drops a bit a
// channel (colours then merge into the mean of their bin).
struct Histogram {
    static constexpr int SLOTS = 1 << 16, LIMIT = SLOTS / 2;
    std::vector<uint32_t> keys;             // value + 1, 0 for an empty slot
    std::vector<double> sums;               // weight, red, green, blue sums, 4 a slot
    int count = 0;
    int shift = 0;                          // bits dropped from each channel
};

static uint32_t Hash(uint32_t key)
{
    return (key * 2654435761u) >> 16;
}

static void Insert(Histogram &h, uint32_t value, const double *sums)
{
    uint32_t slot = Hash(value) & (Histogram::SLOTS - 1);
    while (h.keys[slot] && h.keys[slot] != value + 1)
        slot = (slot + 1) & (Histogram::SLOTS - 1);
    if (!h.keys[slot]) {
        h.keys[slot] = value + 1;
        h.count++;
    }
    for (int c = 0; c < 4; c++)
        h.sums[slot * 4 + c] += sums[c];
}

static void DropPrecision(Histogram &h)
{
    Histogram coarse;
    coarse.keys.assign(Histogram::SLOTS, 0);
    coarse.sums.assign(Histogram::SLOTS * 4, 0);
    coarse.shift = h.shift + 1;
    for (int slot = 0; slot < Histogram::SLOTS; slot++) {
        if (!h.keys[slot])
            continue;
        uint32_t v = h.keys[slot] - 1;
        uint32_t r = (v >> 16 & 0xFF) >> 1, g = (v >> 8 & 0xFF) >> 1, b = (v & 0xFF) >> 1;
        Insert(coarse, r << 16 | g << 8 | b, &h.sums[size_t(slot) * 4]);
    }
    h = std::move(coarse);
}

static void AddColour(Histogram &h, const uint8_t *rgb, double weight)
{
    if (weight <= 0)
        return;
    uint32_t value = uint32_t(rgb[0] >> h.shift) << 16 | uint32_t(rgb[1] >> h.shift) << 8 |
                     uint32_t(rgb[2] >> h.shift);
    double sums[4] = {weight, weight * rgb[0], weight * rgb[1], weight * rgb[2]};
    Insert(h, value, sums);
    if (h.count > Histogram::LIMIT)
        DropPrecision(h);
}

struct Swatch {
    double rgb[3];
    double weight;
};

struct Box {
    int begin, end;                         // swatches [begin, end)
    double error;                           // weighted squared distance from its mean
};

static double BoxError(const std::vector<Swatch> &s, int begin, int end, double mean[3])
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
// error is least.
static int SplitPoint(std::vector<Swatch> &s, const Box &box)
{
    double mean[3];
    BoxError(s, box.begin, box.end, mean);
    double spread[3] = {};
    for (int i = box.begin; i < box.end; i++)
        for (int c = 0; c < 3; c++)
            spread[c] += s[i].weight * (s[i].rgb[c] - mean[c]) * (s[i].rgb[c] - mean[c]);
    int axis = int(std::max_element(spread, spread + 3) - spread);
    std::sort(s.begin() + box.begin, s.begin() + box.end,
              [axis](const Swatch &x, const Swatch &y) { return x.rgb[axis] < y.rgb[axis]; });
    // Prefix sums of the weight, the weighted colour and the weighted square.
    int n = box.end - box.begin;
    std::vector<double> w(size_t(n) + 1), sq(size_t(n) + 1), sum(size_t(n + 1) * 3);
    for (int i = 0; i < n; i++) {
        const Swatch &x = s[size_t(box.begin + i)];
        w[i + 1] = w[i] + x.weight;
        sq[i + 1] = sq[i];
        for (int c = 0; c < 3; c++) {
            sum[size_t(i + 1) * 3 + c] = sum[size_t(i) * 3 + c] + x.weight * x.rgb[c];
            sq[i + 1] += x.weight * x.rgb[c] * x.rgb[c];
        }
    }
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
// colours where the weight is. Returns the palette size.
static int QuantiseSwatches(std::vector<Swatch> &s, int colours, uint8_t palette[256][3])
{
    std::vector<Box> boxes;
    double mean[3];
    boxes.push_back({0, int(s.size()), BoxError(s, 0, int(s.size()), mean)});
    while (int(boxes.size()) < colours) {
        int pick = -1;
        for (int i = 0; i < int(boxes.size()); i++)
            if (boxes[i].end - boxes[i].begin > 1 && boxes[i].error > 0 &&
                (pick < 0 || boxes[i].error > boxes[pick].error))
                pick = i;
        if (pick < 0)
            break;
        Box box = boxes[pick];
        int split = SplitPoint(s, box);
        boxes[pick] = {box.begin, split, BoxError(s, box.begin, split, mean)};
        boxes.push_back({split, box.end, BoxError(s, split, box.end, mean)});
    }
    int count = int(boxes.size());
    double centres[256][3];
    for (int j = 0; j < count; j++)
        BoxError(s, boxes[j].begin, boxes[j].end, centres[j]);
    for (int round = 0; round < 4; round++) {
        double sums[256][4] = {};
        for (const Swatch &x : s) {
            int j = Nearest(centres, count, x.rgb);
            sums[j][0] += x.weight;
            for (int c = 0; c < 3; c++)
                sums[j][c + 1] += x.weight * x.rgb[c];
        }
        for (int j = 0; j < count; j++)
            if (sums[j][0] > 0)
                for (int c = 0; c < 3; c++)
                    centres[j][c] = sums[j][c + 1] / sums[j][0];
    }
    for (int j = 0; j < count; j++)
        for (int c = 0; c < 3; c++)
            palette[j][c] = uint8_t(std::clamp(int(centres[j][c] + 0.5), 0, 255));
    return count;
}

// The palette from the counts: the colours themselves when they fit, else quantised.
static void PaletteFromHistogram(Animation &a, const Histogram &h, int colours)
{
    std::vector<Swatch> s;
    for (int slot = 0; slot < Histogram::SLOTS; slot++) {
        if (!h.keys[slot])
            continue;
        const double *sum = &h.sums[size_t(slot) * 4];
        s.push_back({{sum[1] / sum[0], sum[2] / sum[0], sum[3] / sum[0]}, sum[0]});
    }
    if (h.shift == 0 && int(s.size()) <= colours) {
        // Heaviest first, so that the order does not depend on the hash.
        std::sort(s.begin(), s.end(), [](const Swatch &x, const Swatch &y) {
            if (x.weight != y.weight)
                return x.weight > y.weight;
            return std::lexicographical_compare(x.rgb, x.rgb + 3, y.rgb, y.rgb + 3);
        });
        a.paletteCount = std::max(1, int(s.size()));
        for (int j = 0; j < int(s.size()); j++)
            for (int c = 0; c < 3; c++)
                a.palette[j][c] = uint8_t(s[j].rgb[c] + 0.5);
        return;
    }
    a.paletteCount = QuantiseSwatches(s, colours, a.palette);
}

static int NearestEntry(const Animation &a, const uint8_t *rgb)
{
    int best = 0, bestDistance = INT_MAX;
    for (int j = 0; j < a.paletteCount; j++) {
        int d = 0;
        for (int c = 0; c < 3; c++)
            d += (rgb[c] - a.palette[j][c]) * (rgb[c] - a.palette[j][c]);
        if (d < bestDistance) {
            bestDistance = d;
            best = j;
        }
    }
    return best;
}

// The colour that clears the canvas: the screen's background entry of the global
// table, else black.
static void BackgroundColour(const Animation &a, uint8_t rgb[3])
{
    const ColorMapObject *map = a.gif->SColorMap;
    std::memset(rgb, 0, 3);
    if (map && map->Colors && a.gif->SBackGroundColor >= 0 &&
        a.gif->SBackGroundColor < map->ColorCount) {
        const GifColorType &c = map->Colors[a.gif->SBackGroundColor];
        rgb[0] = c.Red;
        rgb[1] = c.Green;
        rgb[2] = c.Blue;
    }
}

// The background shows where the first frame leaves the canvas uncovered or
// transparent, and where a frame clears its area.
static double BackgroundWeight(const Animation &a)
{
    const AnimationFrame &first = a.frames[0];
    double weight = Covers(a, first) && !first.transparent ? 0 : double(a.width) * a.height;
    for (int k = 0; k < a.frameCount; k++) {
        const AnimationFrame &f = a.frames[k];
        AnimationRect r = Clip(a, f.left, f.top, f.width, f.height);
        if (f.disposal == 2 && !Empty(r))
            weight += double(r.x1 - r.x0) * (r.y1 - r.y0);
    }
    return weight;
}

// Counts the colours of the frames, each weighted by the pixels that show it; when
// that would be too much decoding, only every n-th frame is decoded and the others
// give their table entries a token weight. A frame that fails to decode ends the list.
static bool CountColours(Animation &a, Histogram &h)
{
    int64_t pixels = 0;
    for (int k = 0; k < a.frameCount; k++)
        if (a.frames[k].drawn)
            pixels += int64_t(a.frames[k].width) * a.frames[k].height;
    int stride = int(std::min<int64_t>(a.frameCount, pixels / HISTOGRAM_PIXELS + 1));
    if (!Seek(a, a.frames[0].offset))
        return false;
    uint8_t table[256][3];
    for (int k = 0; k < a.frameCount; k++) {
        FrameHeader fh;
        const AnimationFrame &f = a.frames[k];
        AnimationRect r = Clip(a, f.left, f.top, f.width, f.height);
        bool ok = ReadToImage(a, fh, false) == RECORD_IMAGE;
        int entries = ok ? FrameTable(a.gif, table) : 0;
        uint32_t counts[256] = {};
        double weight = stride;             // a decoded frame stands for the skipped ones
        if (ok && k % stride == 0 && f.drawn && !Empty(r)) {
            ok = DecodeRows(a, [&](int y, const uint8_t *row) {
                if (f.top + y >= a.height)
                    return;
                for (int x = r.x0; x < r.x1; x++)
                    counts[row[x - f.left]]++;
            });
        } else if (ok) {
            weight = 1;
            ok = SkipPixels(a);
            for (int i = 0; i < entries; i++)
                counts[i] = 1;
        }
        if (!ok) {
            a.frameCount = k;
            a.truncated = true;
            a.loopMs = a.frames[k].startMs;
            break;
        }
        const uint8_t black[3] = {0, 0, 0};
        for (int i = 0; i < 256; i++)
            if (i != fh.transparent)
                AddColour(h, i < entries ? table[i] : black, weight * counts[i]);
    }
    a.streamFrame = -1;
    return true;
}

static bool BuildPalette(Animation &a, int maxColours)
{
    uint8_t background[3];
    BackgroundColour(a, background);
    if (a.exactColours) {
        a.blackIndex = 0;
        int dark = INT_MAX;
        for (int j = 0; j < a.paletteCount; j++) {
            int sum = a.palette[j][0] + a.palette[j][1] + a.palette[j][2];
            if (sum < dark) {
                dark = sum;
                a.blackIndex = uint8_t(j);
            }
        }
        bool inTable = a.gif->SColorMap && a.gif->SBackGroundColor >= 0 &&
                       a.gif->SBackGroundColor < a.paletteCount;
        a.background = inTable ? uint8_t(a.gif->SBackGroundColor) : a.blackIndex;
        return true;
    }
    Histogram h;
    h.keys.assign(Histogram::SLOTS, 0);
    h.sums.assign(Histogram::SLOTS * 4, 0);
    if (!CountColours(a, h))
        return false;
    AddColour(h, background, BackgroundWeight(a));
    if (h.count == 0)
        AddColour(h, background, 1);
    PaletteFromHistogram(a, h, std::clamp(maxColours, 1, 256));
    const uint8_t black[3] = {0, 0, 0};
    a.blackIndex = uint8_t(NearestEntry(a, black));
    a.background = uint8_t(NearestEntry(a, background));
    return true;
}

// --- Composition ---

// The palette index of every entry of the frame's table; a pixel past the table is
// shown black, as other decoders show it. Frames that repeat the last table reuse it.
static void MakeLookup(Animation &a)
{
    uint8_t table[256][3];
    int count = FrameTable(a.gif, table);
    if (count == a.lookupCount && std::memcmp(table, a.lookupTable, size_t(count) * 3) == 0)
        return;
    std::memcpy(a.lookupTable, table, size_t(count) * 3);
    a.lookupCount = count;
    for (int p = 0; p < 256; p++) {
        if (a.exactColours)
            a.lookup[p] = p < a.paletteCount ? uint8_t(p) : a.blackIndex;
        else
            a.lookup[p] = p < count ? uint8_t(NearestEntry(a, table[p])) : a.blackIndex;
    }
}

static void FillRect(Animation &a, const AnimationRect &r, uint8_t value)
{
    for (int y = r.y0; y < r.y1; y++)
        std::memset(a.canvas + size_t(y) * a.width + r.x0, value, size_t(r.x1 - r.x0));
}

// Copies the area between the canvas and the saved area, row after row.
static void CopyRect(Animation &a, const AnimationRect &r, bool save)
{
    int w = r.x1 - r.x0;
    for (int y = r.y0; y < r.y1; y++) {
        uint8_t *canvas = a.canvas + size_t(y) * a.width + r.x0;
        uint8_t *saved = a.saved + size_t(y - r.y0) * w;
        std::memcpy(save ? saved : canvas, save ? canvas : saved, size_t(w));
    }
}

static void ApplyDisposal(Animation &a)
{
    if (a.pendingDisposal == 2)
        FillRect(a, a.pending, a.background);
    else if (a.pendingDisposal == 3)
        CopyRect(a, a.pending, false);
    a.pendingDisposal = 0;
}

static void PutRow(const uint8_t *lookup, uint8_t *dst, const uint8_t *src, int count,
                   int transparent)
{
    if (transparent < 0) {
        for (int x = 0; x < count; x++)
            dst[x] = lookup[src[x]];
        return;
    }
    for (int x = 0; x < count; x++)
        dst[x] = src[x] == transparent ? dst[x] : lookup[src[x]];
}

// The rectangle frame k draws on the canvas, or none.
static AnimationRect FrameRect(const Animation &a, const AnimationFrame &f)
{
    AnimationRect r = Clip(a, f.left, f.top, f.width, f.height);
    return Empty(r) ? AnimationRect{0, 0, 0, 0} : r;
}

// What DrawFrame does after it put frame k on the canvas.
static void FrameDrawn(Animation &a, int k, const AnimationRect &r, int disposal)
{
    a.current = k;
    a.pending = r;
    a.pendingDisposal = uint8_t(disposal);
}

// Frame k from its decoded rows in the cache, as DrawFrame would decode them; the work
// is counted as if they were decoded, so the schedule goes as it goes without the cache.
static void DrawKeptFrame(Animation &a, int k, const FrameCacheEntry &kept)
{
    const AnimationFrame &f = a.frames[k];
    AnimationRect r = FrameRect(a, f);
    int disposal = f.disposal == 3 && !a.saved ? 0 : f.disposal;
    if (disposal == 3)
        CopyRect(a, r, true);
    for (int y = 0; y < kept.height; y++)
        PutRow(kept.lookup, a.canvas + size_t(r.y0 + y) * a.width + r.x0,
               kept.rows + size_t(y) * kept.width, kept.width, kept.transparent);
    if (f.drawn && !Empty(r))
        a.work += int64_t(f.width) * f.height;
    a.work += FRAME_WORK;
    FrameDrawn(a, k, r, disposal);
}

// Draws frame k onto the canvas as it is (the disposal of the frame before is done).
static bool DrawFrame(Animation &a, int k)
{
    if (const FrameCacheEntry *kept = FrameCacheFind(a.cache, k)) {
        DrawKeptFrame(a, k, *kept);         // the file stays where it is
        return true;
    }
    if (a.streamFrame != k && !Seek(a, a.frames[k].offset))
        return false;
    a.streamFrame = -1;
    FrameHeader h;
    if (ReadToImage(a, h, false) != RECORD_IMAGE)
        return false;
    const AnimationFrame &f = a.frames[k];
    AnimationRect r = FrameRect(a, f);
    int disposal = f.disposal == 3 && !a.saved ? 0 : f.disposal;
    if (disposal == 3)
        CopyRect(a, r, true);
    bool ok;
    bool drawn = f.drawn && !Empty(r);
    FrameCacheEntry *keep = FrameCacheStart(a.cache, k, drawn ? r.x1 - r.x0 : 0,
                                            drawn ? r.y1 - r.y0 : 0);
    if (drawn) {
        MakeLookup(a);
        int transparent = h.transparent;
        ok = DecodeRows(a, [&](int y, const uint8_t *row) {
            int cy = f.top + y;
            if (cy >= a.height)
                return;
            PutRow(a.lookup, a.canvas + size_t(cy) * a.width + r.x0, row, r.x1 - r.x0,
                   transparent);
            if (keep)
                std::memcpy(keep->rows + size_t(y) * keep->width, row, size_t(keep->width));
        });
        if (keep) {
            std::memcpy(keep->lookup, a.lookup, sizeof keep->lookup);
            keep->transparent = transparent;
        }
    } else {
        ok = SkipPixels(a);
    }
    a.work += FRAME_WORK;
    if (!ok) {
        FrameCacheDrop(a.cache, keep);
        return false;
    }
    FrameCacheKeep(a.cache, k, keep);
    a.streamFrame = k + 1;
    FrameDrawn(a, k, r, disposal);
    return true;
}

// The list ends before frame k, which could not be decoded; the canvas is left for
// the caller to compose again.
static void EndListAt(Animation &a, int k)
{
    a.frameCount = k;
    a.truncated = true;
    a.loopMs = a.frames[k].startMs;
    a.current = -1;
    a.streamFrame = -1;
    a.pendingDisposal = 0;
}

// Key frame `key` on a cleared canvas.
static void Jump(Animation &a, int key)
{
    std::memset(a.canvas, a.background, size_t(a.width) * a.height);
    a.pendingDisposal = 0;
    a.current = -1;
    if (!DrawFrame(a, key))
        EndListAt(a, key);
}

// The next frame over the disposal of the one on the canvas.
static void Step(Animation &a)
{
    int k = a.current + 1;
    ApplyDisposal(a);
    if (!DrawFrame(a, k))
        EndListAt(a, k);
}

static int LastKey(const Animation &a, int index)
{
    while (index > 0 && !a.frames[index].key)
        index--;
    return index;
}

// Brings frame `index` of loop `loop` onto the canvas: forward from the frame there,
// or from the last key frame at or before it when that is nearer or the frame is
// behind. Stops once `budget` pixels were decoded after the first frame. When a frame
// fails to decode, the list ends before it and the target moves to the new last
// frame. True when the canvas changed.
static bool Reach(Animation &a, long loop, int index, int64_t budget)
{
    bool changed = false;
    int64_t start = a.work;
    while (a.frameCount > 0) {
        index = std::min(index, a.frameCount - 1);
        if (a.current >= 0 && a.wraps == loop && a.current == index)
            break;
        if (changed && a.work - start >= budget)
            break;
        int key = LastKey(a, index);
        bool forward = a.current >= 0 && a.wraps == loop && a.current < index && key <= a.current;
        a.wraps = loop;
        if (forward)
            Step(a);
        else
            Jump(a, key);
        changed = true;
    }
    if (a.frameCount == 0) {
        std::memset(a.canvas, a.background, size_t(a.width) * a.height);
        a.current = -1;
    }
    return changed;
}

static bool Infinite(const Animation &a)
{
    return a.plays == 0;
}

// --- Opening and closing ---

static bool OpenFile(Animation &a, const char *path)
{
    a.fd = PlatformOpenRegular(path, O_RDONLY);
    if (a.fd < 0)
        return false;
    a.input = static_cast<uint8_t *>(Hold(a, INPUT_BYTES));
    if (!a.input)
        return false;
    int error = 0;
    a.gif = DGifOpen(&a, ReadInput, &error);
    return a.gif != nullptr;
}

static bool Fail(Animation &a, AnimationError error)
{
    AnimationClose(a);
    a.error = error;
    return false;
}

bool AnimationOpen(Animation &a, const char *path, int maxColours)
{
    AnimationClose(a);
    if (!OpenFile(a, path))
        return Fail(a, ANIMATION_CANNOT_OPEN);
    Scan scan;
    scan.screenWidth = a.gif->SWidth;
    scan.screenHeight = a.gif->SHeight;
    if (!ScanFrames(a, scan))
        return Fail(a, ANIMATION_NO_MEMORY);
    if (a.frameCount < 2)
        return Fail(a, ANIMATION_NOT_ANIMATED);
    ChooseCanvas(a, scan);
    if (a.width > ANIMATION_MAX_SIDE || a.height > ANIMATION_MAX_SIDE)
        return Fail(a, ANIMATION_TOO_LARGE);
    // The NETSCAPE2.0 count is the number of repeats after the first play, as browsers
    // read it; a file without one plays once.
    a.plays = a.loopCount < 0 ? 1 : a.loopCount == 0 ? 0 : a.loopCount + 1;
    MarkKeyFrames(a);
    a.exactColours = scan.oneTable;
    a.band = static_cast<uint8_t *>(Hold(a, BAND_BYTES));
    if (!a.band)
        return Fail(a, ANIMATION_NO_MEMORY);
    if (!BuildPalette(a, maxColours))
        return Fail(a, ANIMATION_CANNOT_OPEN);
    if (a.frameCount < 2)
        return Fail(a, ANIMATION_NOT_ANIMATED);
    size_t area = size_t(a.width) * a.height;
    a.canvas = static_cast<uint8_t *>(Hold(a, area));
    bool restores = false;
    for (int k = 0; k < a.frameCount; k++)
        restores = restores || a.frames[k].disposal == 3;
    if (restores)
        a.saved = static_cast<uint8_t *>(Hold(a, area));
    if (!a.canvas || (restores && !a.saved))
        return Fail(a, ANIMATION_NO_MEMORY);
    FrameCacheOpen(a.cache, a.frameCount);
    Reach(a, 0, 0, INT64_MAX);
    if (a.frameCount < 2)
        return Fail(a, ANIMATION_NOT_ANIMATED);
    return true;
}

void AnimationClose(Animation &a)
{
    int error = 0;
    if (a.gif)
        DGifCloseFile(a.gif, &error);
    if (a.fd >= 0)
        close(a.fd);
    std::free(a.frames);
    std::free(a.input);
    std::free(a.canvas);
    std::free(a.saved);
    std::free(a.band);
    FrameCacheClose(a.cache);
    a = Animation();
}

int AnimationFrameCount(const Animation &a)
{
    return a.frameCount;
}

const uint8_t *AnimationCanvas(const Animation &a)
{
    return a.canvas;
}

int AnimationDelayMs(const Animation &a, int index)
{
    return index >= 0 && index < a.frameCount ? a.frames[index].delayMs : 0;
}

size_t AnimationBytesHeld(const Animation &a)
{
    return a.bytesHeld + FrameCacheBytes(a.cache);
}

// --- Stepping ---

bool AnimationOver(const Animation &a)
{
    return a.frameCount == 0 ||
           (!Infinite(a) && a.wraps >= a.plays - 1 && a.current == a.frameCount - 1);
}

bool AnimationFirstFrame(Animation &a)
{
    if (!a.canvas)
        return false;
    Reach(a, 0, 0, INT64_MAX);
    return a.current == 0;
}

bool AnimationNextFrame(Animation &a)
{
    if (!a.canvas || AnimationOver(a))
        return false;
    long loop = a.wraps;
    int index = a.current + 1;
    if (index >= a.frameCount) {
        loop++;
        index = 0;
    }
    return Reach(a, loop, index, INT64_MAX);
}

bool AnimationShowFrame(Animation &a, int index)
{
    if (!a.canvas || index < 0 || index >= a.frameCount)
        return false;
    Reach(a, a.wraps, index, INT64_MAX);
    return a.current == index;
}

// --- The schedule ---

// The delays from frame 0 of loop 0 up to frame `position` of the endless sequence.
static int64_t DelaysBefore(const Animation &a, int64_t position)
{
    int64_t n = a.frameCount;
    return position / n * a.loopMs + a.frames[position % n].startMs;
}

void AnimationStartSchedule(AnimationSchedule &s, const Animation &a, long nowMs)
{
    s.startMs = nowMs;
    s.startFrame = std::max(a.current, 0);
    s.startWraps = a.wraps;
    s.serial = 0;
}

long AnimationDueMs(const AnimationSchedule &s, const Animation &a, long serial)
{
    if (a.frameCount == 0)
        return s.startMs;
    int64_t from = s.startFrame;
    return long(s.startMs + DelaysBefore(a, from + serial) - DelaysBefore(a, from));
}

long AnimationNextDueMs(const AnimationSchedule &s, const Animation &a)
{
    return AnimationDueMs(s, a, s.serial + 1);
}

bool AnimationAdvance(Animation &a, AnimationSchedule &s, long nowMs)
{
    if (!a.canvas || a.frameCount == 0 || a.loopMs <= 0 || AnimationOver(a) ||
        nowMs < AnimationNextDueMs(s, a))
        return false;
    int64_t n = a.frameCount;
    // The last position p of the endless sequence with its delays before it due by now.
    int64_t reached = DelaysBefore(a, s.startFrame) + (nowMs - s.startMs);
    int64_t loops = reached / a.loopMs, rest = reached % a.loopMs;
    int index = int(std::upper_bound(a.frames, a.frames + n, rest,
                                     [](int64_t t, const AnimationFrame &f) {
                                         return t < f.startMs;
                                     }) -
                    a.frames) -
                1;
    int64_t target = s.startWraps * n + loops * n + index;
    if (!Infinite(a))
        target = std::min<int64_t>(target, int64_t(a.plays) * n - 1);
    bool changed = Reach(a, long(target / n), int(target % n), ANIMATION_STEP_PIXELS);
    if (a.frameCount > 0)
        s.serial = long(int64_t(a.wraps) * a.frameCount + a.current - s.startWraps * n -
                        s.startFrame);
    return changed;
}
