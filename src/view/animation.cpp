#include "view/animation.h"

#include <gif_lib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "view/gifinput.h"
#include "view/quantise.h"

static_assert(sizeof(AnimationFrame) == 32, "the frame list costs 32 bytes a frame");

constexpr int INPUT_BYTES = 16 * 1024;
constexpr int BAND_BYTES = MAX_IMAGE_SIDE;  // one row of the widest drawn frame
// The colour count decodes at most about this many pixels; past it, it decodes every
// n-th frame and takes only the table entries of the others.
constexpr int64_t HISTOGRAM_PIXELS = int64_t(1) << 25;
// What reading a frame's records costs beside its pixels, in pixels' worth of work.
constexpr int64_t FRAME_WORK = 1024;

// --- The file, read through a buffer whose offset is known, so frames can be sought ---

static int64_t FilePosition(const Animation &a)
{
    return GifInputPosition(a.in);
}

static bool Seek(Animation &a, int64_t offset)
{
    return SeekGifInput(a.in, offset);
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
    const FrameCacheEntry *kept = nullptr;  // the frame's decoded rows, when kept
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

// Decodes the image's rows one at a time, so that where its data breaks off every row
// before the fault is whole; row(y, pixels) gets each with its row in the image. False
// at a fault: the rest of the image is not decoded.
template <class Row> static bool DecodeRows(Animation &a, Row &&row)
{
    const GifImageDesc &d = a.gif->Image;
    int width = d.Width, height = d.Height;
    for (int n = 0; n < height; n++) {
        if (DGifGetLine(a.gif, a.band, width) != GIF_OK) {
            a.work += int64_t(width) * n;
            return false;
        }
        row(d.Interlace ? InterlacedRow(n, height) : n, a.band);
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
        f.drawn = d.Width <= MAX_IMAGE_SIDE && d.Height <= MAX_IMAGE_SIDE;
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
// is all clear (the first frame, or the one before cleared the whole canvas), or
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

// --- One palette for frames of different tables (the quantiser in quantise.cpp) ---

// The palette from the counts: the colours themselves when they fit, else quantised.
// False without memory.
static bool PaletteFromHistogram(Animation &a, const Histogram &h, int colours)
{
    a.paletteCount = PaletteFromCounts(h, colours, a.palette);
    return a.paletteCount > 0;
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

// Clear pixels can show: the first frame leaves part of the canvas uncovered or
// transparent or restores it, or a frame clears its area.
static bool LeavesClear(const Animation &a)
{
    const AnimationFrame &first = a.frames[0];
    if (!Covers(a, first) || first.transparent || first.disposal == 3)
        return true;
    for (int k = 0; k < a.frameCount; k++)
        if (a.frames[k].disposal == 2)
            return true;
    return false;
}

// Counts the colours of the frames, each weighted by the pixels that show it; when
// that would be too much decoding, only every n-th frame is decoded and the others
// give their table entries a token weight. A frame whose pixels break off counts the
// rows before the fault; one whose records cannot be read ends the list.
static bool CountColours(Animation &a, Histogram &h)
{
    int64_t pixels = 0;
    for (int k = 0; k < a.frameCount; k++)
        if (a.frames[k].drawn)
            pixels += int64_t(a.frames[k].width) * a.frames[k].height;
    int stride = int(std::min<int64_t>(a.frameCount, pixels / HISTOGRAM_PIXELS + 1));
    uint8_t table[256][3];
    bool lost = true;                       // the stream is not at the frame's records
    for (int k = 0; k < a.frameCount; k++) {
        if (lost && !Seek(a, a.frames[k].offset))
            return false;
        FrameHeader fh;
        const AnimationFrame &f = a.frames[k];
        AnimationRect r = Clip(a, f.left, f.top, f.width, f.height);
        if (ReadToImage(a, fh, false) != RECORD_IMAGE) {
            a.frameCount = k;
            a.truncated = true;
            a.loopMs = a.frames[k].startMs;
            break;
        }
        int entries = FrameTable(a.gif, table);
        uint32_t counts[256] = {};
        double weight = stride;             // a decoded frame stands for the skipped ones
        if (k % stride == 0 && f.drawn && !Empty(r)) {
            lost = !DecodeRows(a, [&](int y, const uint8_t *row) {
                if (f.top + y >= a.height)
                    return;
                for (int x = r.x0; x < r.x1; x++)
                    counts[row[x - f.left]]++;
            });
        } else {
            weight = 1;
            lost = !SkipPixels(a);
            for (int i = 0; i < entries; i++)
                counts[i] = 1;
        }
        const uint8_t black[3] = {0, 0, 0};
        for (int i = 0; i < 256; i++)
            if (i != fh.transparent)
                AddColour(h, i < entries ? table[i] : black, weight * counts[i]);
    }
    a.streamFrame = -1;
    return true;
}

static uint8_t DarkestEntry(const Animation &a)
{
    int best = 0, dark = INT_MAX;
    for (int j = 0; j < a.paletteCount; j++) {
        int sum = a.palette[j][0] + a.palette[j][1] + a.palette[j][2];
        if (sum < dark) {
            dark = sum;
            best = j;
        }
    }
    return uint8_t(best);
}

// The palette and the value of clear pixels, one past the palette: a quantised palette
// has at most 255 colours, and a shared table of 256 is quantised when pixels can be
// left clear.
static AnimationError BuildPalette(Animation &a, int maxColours)
{
    if (a.exactColours && a.paletteCount == 256 && LeavesClear(a))
        a.exactColours = false;
    if (a.exactColours) {
        a.blackIndex = DarkestEntry(a);
        a.behind = a.paletteCount < 256 ? uint8_t(a.paletteCount) : a.blackIndex;
        return ANIMATION_OK;
    }
    Histogram h;
    AnimationError result = ANIMATION_NO_MEMORY;
    if (OpenHistogram(h)) {
        result = CountColours(a, h) ? ANIMATION_OK : ANIMATION_CANNOT_OPEN;
        const uint8_t black[3] = {0, 0, 0};
        if (h.count == 0)
            AddColour(h, black, 1);
        if (result == ANIMATION_OK && !PaletteFromHistogram(a, h, std::clamp(maxColours, 1, 255)))
            result = ANIMATION_NO_MEMORY;
        if (result == ANIMATION_OK)
            a.blackIndex = uint8_t(NearestEntry(a, black));
    }
    CloseHistogram(h);
    a.behind = uint8_t(a.paletteCount);
    return result;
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
        FillRect(a, a.pending, a.behind);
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
    for (int y = 0; y < kept.height; y++) {
        uint8_t *dst = a.canvas + size_t(r.y0 + y) * a.width + r.x0;
        const uint8_t *src = kept.rows + size_t(y) * kept.width;
        if (kept.transparent < 0)          // kept through the lookup already
            std::memcpy(dst, src, size_t(kept.width));
        else
            PutRow(kept.lookup, dst, src, kept.width, kept.transparent);
    }
    if (f.drawn && !Empty(r))
        a.work += int64_t(f.width) * f.height;
    a.work += FRAME_WORK;
    FrameDrawn(a, k, r, disposal);
}

// Reads frame k's records up to its pixel data: on from where the stream is when it
// is there, else from the frame's offset. A frame kept in the cache reads nothing, and
// the file stays where it is.
static bool ReadFrame(Animation &a, int k, FrameHeader &h)
{
    h = FrameHeader();
    h.kept = FrameCacheFind(a.cache, k);
    if (h.kept)
        return true;
    if (a.streamFrame != k && !Seek(a, a.frames[k].offset))
        return false;
    a.streamFrame = -1;
    return ReadToImage(a, h, false) == RECORD_IMAGE;
}

// A frame whose pixels break off shows the frame before it where they are missing, so
// it is a key frame only when the canvas before it is clear.
static void MarkBroken(Animation &a, int k)
{
    const AnimationFrame *before = k ? &a.frames[k - 1] : nullptr;
    a.frames[k].key = !before || (Covers(a, *before) && before->disposal == 2);
}

// Draws frame k, whose records were just read, onto the canvas as it is (the disposal
// of the frame before is done). Where its pixel data breaks off, the rows before the
// fault stay and the next frame is sought by its offset; false then.
static bool PaintFrame(Animation &a, int k, const FrameHeader &h)
{
    if (h.kept) {
        DrawKeptFrame(a, k, *h.kept);       // only whole frames are kept
        return true;
    }
    const AnimationFrame &f = a.frames[k];
    AnimationRect r = FrameRect(a, f);
    int disposal = f.disposal == 3 && !a.saved ? 0 : f.disposal;
    if (disposal == 3)
        CopyRect(a, r, true);
    bool whole;
    bool drawn = f.drawn && !Empty(r);
    FrameCacheEntry *keep = FrameCacheStart(a.cache, k, drawn ? r.x1 - r.x0 : 0,
                                            drawn ? r.y1 - r.y0 : 0);
    if (drawn) {
        MakeLookup(a);
        int transparent = h.transparent;
        whole = DecodeRows(a, [&](int y, const uint8_t *row) {
            int cy = f.top + y;
            if (cy >= a.height)
                return;
            uint8_t *dst = a.canvas + size_t(cy) * a.width + r.x0;
            PutRow(a.lookup, dst, row, r.x1 - r.x0, transparent);
            // An opaque row is kept as it went onto the canvas.
            if (keep)
                std::memcpy(keep->rows + size_t(y) * keep->width, transparent < 0 ? dst : row,
                            size_t(keep->width));
        });
        if (keep) {
            std::memcpy(keep->lookup, a.lookup, sizeof keep->lookup);
            keep->transparent = transparent;
        }
    } else {
        whole = SkipPixels(a);
    }
    a.work += FRAME_WORK;
    if (whole) {
        FrameCacheKeep(a.cache, k, keep);
        a.streamFrame = k + 1;
    } else {
        FrameCacheDrop(a.cache, keep);
        MarkBroken(a, k);
    }
    FrameDrawn(a, k, r, disposal);
    return whole;
}

// The list ends before frame k, whose records could not be read. The frame on the
// canvas stays when it is still in the list; else the caller composes another.
static void EndListAt(Animation &a, int k)
{
    a.frameCount = k;
    a.truncated = true;
    a.loopMs = a.frames[k].startMs;
    a.streamFrame = -1;
    if (a.current >= k) {
        a.current = -1;
        a.pendingDisposal = 0;
    }
}

// Key frame `key` on a clear canvas; false when its records cannot be read, and the
// canvas is left as it was. A key frame found broken is no key frame any more: the
// canvas holds no frame then, for the caller to compose it from an earlier one.
static bool Jump(Animation &a, int key)
{
    FrameHeader h;
    if (!ReadFrame(a, key, h)) {
        EndListAt(a, key);
        return false;
    }
    std::memset(a.canvas, a.behind, size_t(a.width) * a.height);
    a.pendingDisposal = 0;
    if (!PaintFrame(a, key, h) && !a.frames[key].key) {
        a.current = -1;
        a.pendingDisposal = 0;
    }
    return true;
}

// The next frame over the disposal of the one on the canvas; false when its records
// cannot be read, and the frame on the canvas stays as it is.
static bool Step(Animation &a)
{
    int k = a.current + 1;
    FrameHeader h;
    if (!ReadFrame(a, k, h)) {
        EndListAt(a, k);
        return false;
    }
    ApplyDisposal(a);
    PaintFrame(a, k, h);
    return true;
}

static int LastKey(const Animation &a, int index)
{
    while (index > 0 && !a.frames[index].key)
        index--;
    return index;
}

// Brings frame `index` of loop `loop` onto the canvas: forward from the frame there,
// or from the last key frame at or before it when that is nearer or the frame is
// behind. Stops once `budget` pixels were decoded after the first frame. When the
// records of a frame cannot be read, the list ends before it and the target moves to
// the new last frame. True when the canvas changed.
static bool Reach(Animation &a, long loop, int index, int64_t budget)
{
    bool changed = false;
    int64_t start = a.work;
    while (a.frameCount > 0) {
        index = std::min(index, a.frameCount - 1);
        bool here = a.current >= 0 && a.wraps == loop;
        if (here && a.current == index)
            break;
        if (changed && a.work - start >= budget)
            break;
        // A step onto the next frame composes what a jump to it would when it is a key
        // frame, and reads nothing before it again.
        int key = LastKey(a, index);
        bool forward = here && a.current < index && key <= a.current + 1;
        if (forward ? Step(a) : Jump(a, key)) {
            a.wraps = loop;
            changed = true;
        }
    }
    if (a.frameCount == 0) {
        std::memset(a.canvas, a.behind, size_t(a.width) * a.height);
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
    a.input = static_cast<uint8_t *>(Hold(a, INPUT_BYTES));
    if (!a.input)
        return false;
    a.gif = OpenGifInput(a.in, path, a.input, INPUT_BYTES);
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
    if (a.width > MAX_IMAGE_SIDE || a.height > MAX_IMAGE_SIDE)
        return Fail(a, ANIMATION_TOO_LARGE);
    // The NETSCAPE2.0 count is the number of repeats after the first play, as browsers
    // read it; a file without one plays once.
    a.plays = a.loopCount < 0 ? 1 : a.loopCount == 0 ? 0 : a.loopCount + 1;
    MarkKeyFrames(a);
    a.exactColours = scan.oneTable;
    a.band = static_cast<uint8_t *>(Hold(a, BAND_BYTES));
    if (!a.band)
        return Fail(a, ANIMATION_NO_MEMORY);
    AnimationError palette = BuildPalette(a, maxColours);
    if (palette != ANIMATION_OK)
        return Fail(a, palette);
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
    FrameCacheOpen(a.cache, a.frameCount, a.in.fd);
    Reach(a, 0, 0, INT64_MAX);
    if (a.frameCount < 2)
        return Fail(a, ANIMATION_NOT_ANIMATED);
    return true;
}

void AnimationClose(Animation &a)
{
    CloseGifInput(a.in, a.gif);
    std::free(a.frames);
    std::free(a.input);
    std::free(a.canvas);
    std::free(a.saved);
    std::free(a.band);
    FrameCacheClose(a.cache);
    a = Animation();
}

Animation *NewAnimation(const char *path, int maxColours, AnimationError *error)
{
    Animation *animation = new (std::nothrow) Animation;
    AnimationError why = ANIMATION_NO_MEMORY;
    if (animation && AnimationOpen(*animation, path, maxColours))
        return animation;
    if (animation)
        why = animation->error;
    delete animation;
    if (error)
        *error = why;
    return nullptr;
}

void DeleteAnimation(Animation *&animation)
{
    if (!animation)
        return;
    AnimationClose(*animation);
    delete animation;
    animation = nullptr;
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
    // When the next frame cannot be read the list ends at the frame shown, and the
    // next is frame 1 of the next loop.
    while (!AnimationOver(a)) {
        long loop = a.wraps;
        int index = a.current + 1;
        if (index >= a.frameCount) {
            loop++;
            index = 0;
        }
        int count = a.frameCount;
        if (Reach(a, loop, index, INT64_MAX))
            return true;
        if (a.frameCount == count)
            break;
    }
    return false;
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
    long shownAt = AnimationDueMs(s, a, s.serial);
    bool changed = Reach(a, long(target / n), int(target % n), ANIMATION_STEP_PIXELS);
    if (a.frameCount == 0)
        return changed;
    if (a.frameCount < n) {
        // The list ended under the play: the frame on the canvas keeps its delay from
        // when it showed (now, when this call composed it), then frame 1 follows.
        AnimationStartSchedule(s, a, changed ? nowMs : shownAt);
        return changed;
    }
    s.serial = long(int64_t(a.wraps) * a.frameCount + a.current - s.startWraps * n - s.startFrame);
    return changed;
}
