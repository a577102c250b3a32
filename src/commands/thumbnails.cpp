#include "commands/thumbnails.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/screen.h"
#include "base/settings.h"
#include "commands/workfile.h"
#include "platform/platform.h"
#include "view/fit.h"
#include "view/gifinput.h"

constexpr int THUMB_BYTES = THUMB_MAX_WIDTH * THUMB_MAX_HEIGHT * 3;

void ThumbSize(int *width, int *height)
{
    *width = std::clamp(THUMB_WIDTH_640 * screenWidth / 640, 16, THUMB_MAX_WIDTH);
    *height = std::clamp(THUMB_HEIGHT_480 * screenHeight / 480, 12, THUMB_MAX_HEIGHT);
}

// --- The reduction ---

constexpr int LINE_LIMIT = 65536;           // a GIF's widest row

struct Decode {
    uint32_t sums[THUMB_MAX_WIDTH * THUMB_MAX_HEIGHT][4];  // red, green, blue, count
    uint16_t runStart[THUMB_MAX_WIDTH + 1];   // the first frame column of each cell's run
    uint64_t packed[256];
    GifPixelType line[LINE_LIMIT];
    uint8_t input[16384];
};

static Decode decode;

static void SumRow(const GifPixelType *line, uint32_t (*row)[4], int cells)
{
    for (int k = 0; k < cells; k++) {
        uint64_t sum = 0;
        for (int x = decode.runStart[k]; x < decode.runStart[k + 1]; x++)
            sum += decode.packed[line[x]];
        uint32_t *s = row[k];
        s[0] += uint32_t(sum & 0x1FFFFF);
        s[1] += uint32_t(sum >> 21 & 0x1FFFFF);
        s[2] += uint32_t(sum >> 42);
        s[3] += uint32_t(decode.runStart[k + 1] - decode.runStart[k]);
    }
}

// The first picture's rows summed into the cells of a cw x ch grid over the canvas.
static ThumbState SumFirstPicture(GifFileType *gif, int cw, int ch)
{
    int canvasW = gif->SWidth, canvasH = gif->SHeight;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) != GIF_OK)
            return THUMB_BROKEN;
        if (type == EXTENSION_RECORD_TYPE) {
            if (!SkipExtension(gif))
                return THUMB_BROKEN;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif) != GIF_OK)
            return THUMB_BROKEN;
        break;
    }
    const GifImageDesc &d = gif->Image;
    if (d.Interlace && !settings.interlaced)
        return THUMB_REFUSED;
    const ColorMapObject *map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!map || d.Width <= 0 || d.Height <= 0 || d.Width > LINE_LIMIT || d.Left >= canvasW)
        return THUMB_BROKEN;
    // The frame's columns on the canvas, and the first of each cell's run of them.
    int width = std::max(0, std::min(d.Width, canvasW - d.Left));
    int firstCell = int(long(d.Left) * cw / canvasW);
    int cells = 0;
    for (int x = 0; x < width; x++) {
        int cell = int(long(d.Left + x) * cw / canvasW);
        if (x == 0 || cell != firstCell + cells - 1)
            decode.runStart[cells++] = uint16_t(x);
    }
    decode.runStart[cells] = uint16_t(width);
    // Red, green and blue in fields of 21 bits: a run's pixels summed in one add each.
    for (int i = 0; i < 256; i++) {
        const GifColorType &c = map->Colors[i < map->ColorCount ? i : 0];
        decode.packed[i] = uint64_t(c.Red) | uint64_t(c.Green) << 21 | uint64_t(c.Blue) << 42;
    }
    // Cells of eight rows and more take every other row: the mean of half their rows is
    // as good, and the sums cost less than the decoding then.
    int rowStep = canvasH / ch >= 8 ? 2 : 1;
    // Many rows a call when they fit the buffer: giflib decodes them in one run.
    int perCall = std::max(1, LINE_LIMIT / d.Width);
    for (int i = 0; i < d.Height; i += perCall) {
        int rows = std::min(perCall, d.Height - i);
        if (DGifGetLine(gif, decode.line, d.Width * rows) != GIF_OK)
            return THUMB_BROKEN;
        for (int j = 0; j < rows; j++) {
            long y = d.Top + (d.Interlace ? InterlacedRow(i + j, d.Height) : i + j);
            if (y < canvasH && y % rowStep == 0)
                SumRow(decode.line + size_t(j) * size_t(d.Width), decode.sums + y * ch / canvasH * cw + firstCell, cells);
        }
    }
    return THUMB_READY;
}

// The means of the cells, each enlarged factor times; cells the first picture left
// empty take the canvas's background colour.
static void WriteMeans(GifFileType *gif, int cw, int ch, int factor, uint8_t *rgb)
{
    uint8_t ground[3] = {0, 0, 0};
    if (const ColorMapObject *m = gif->SColorMap; m && gif->SBackGroundColor < m->ColorCount) {
        const GifColorType &c = m->Colors[gif->SBackGroundColor];
        ground[0] = c.Red, ground[1] = c.Green, ground[2] = c.Blue;
    }
    int width = cw * factor;
    for (int y = 0; y < ch * factor; y++)
        for (int x = 0; x < width; x++) {
            const uint32_t *s = decode.sums[y / factor * cw + x / factor];
            uint8_t *out = rgb + (size_t(y) * width + x) * 3;
            for (int c = 0; c < 3; c++)
                out[c] = s[3] ? uint8_t((s[c] + s[3] / 2) / s[3]) : ground[c];
        }
}

ThumbState DecodeThumb(const char *path, int maxWidth, int maxHeight, uint8_t *rgb,
                       int *width, int *height)
{
    GifInput in;
    GifFileType *gif = OpenGifInput(in, path, decode.input, int(sizeof decode.input));
    if (!gif)
        return THUMB_BROKEN;
    ThumbState state = THUMB_BROKEN;
    if (gif->SWidth > 0 && gif->SHeight > 0) {
        FitSize s = FitSizeFor(gif->SWidth, gif->SHeight, std::min(maxWidth, THUMB_MAX_WIDTH),
                               std::min(maxHeight, THUMB_MAX_HEIGHT));
        int factor = std::max(s.factor, 1);
        int cw = s.width / factor, ch = s.height / factor;
        std::memset(decode.sums, 0, sizeof(decode.sums[0]) * size_t(cw * ch));
        state = SumFirstPicture(gif, cw, ch);
        if (state == THUMB_READY) {
            WriteMeans(gif, cw, ch, factor, rgb);
            *width = cw * factor;
            *height = ch * factor;
        }
    }
    CloseGifInput(in, gif);
    return state;
}

// --- The cache ---

struct Slot {
    uint64_t key;                           // 0: free
    uint32_t used;                          // the stamp of the last look-up
    ThumbState state;
    uint16_t width, height;
    uint8_t *rgb;                           // THUMB_BYTES, allocated once
};

static Slot slots[THUMB_CACHE_SLOTS];
static uint32_t stamp;

// FNV-1a over the bytes given, on from an earlier hash.
static uint64_t Hash(const void *bytes, size_t count, uint64_t h = 14695981039346656037ull)
{
    const uint8_t *p = static_cast<const uint8_t *>(bytes);
    for (size_t i = 0; i < count; i++)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// A file is known by its name, the thumbnail size of the mode and whether interlaced
// files are shown (a refusal holds only without the setting).
static uint64_t KeyOf(const char *path)
{
    int facts[3] = {0, 0, settings.interlaced};
    ThumbSize(&facts[0], &facts[1]);
    uint64_t h = Hash(facts, sizeof facts, Hash(path, std::strlen(path)));
    return h ? h : 1;
}

static Thumb ThumbOf(Slot &s)
{
    s.used = ++stamp;
    return {s.state, s.width, s.height, s.rgb};
}

void ForgetThumb(const char *path)
{
    uint64_t key = KeyOf(path);
    for (Slot &s : slots)
        if (s.key == key)
            s.key = 0;
}

Thumb FindThumb(const char *path)
{
    uint64_t key = KeyOf(path);
    for (Slot &s : slots)
        if (s.key == key)
            return ThumbOf(s);
    return {THUMB_NONE, 0, 0, nullptr};
}

// A free slot, else the one used longest ago; none without memory.
static Slot *TakeSlot()
{
    Slot *oldest = &slots[0];
    for (Slot &s : slots) {
        if (s.key == 0) {
            oldest = &s;
            break;
        }
        if (s.used < oldest->used)
            oldest = &s;
    }
    if (!oldest->rgb)
        oldest->rgb = static_cast<uint8_t *>(std::malloc(THUMB_BYTES));
    oldest->key = 0;
    return oldest->rgb ? oldest : nullptr;
}

// --- The folder of thumbnails ---

// "thumbcache/HASH.thumb", the hash of the name, the size and the time of the file, the
// thumbnail size and the interlaced setting: a file changed since has another name.
// False when it is not at hand.
static bool CacheName(const char *path, std::string &name)
{
    if (settings.thumbCache.empty())
        return false;
    struct stat st;
    if (stat(path, &st) != 0)
        return false;
    int size[2];
    ThumbSize(&size[0], &size[1]);
    int64_t facts[5] = {int64_t(st.st_size), int64_t(st.st_mtim.tv_sec),
                        int64_t(st.st_mtim.tv_nsec), int64_t(size[0]) << 16 | size[1],
                        int64_t(settings.interlaced)};
    uint64_t h = Hash(facts, sizeof facts, Hash(path, std::strlen(path)));
    char text[40];
    std::snprintf(text, sizeof text, "/%016llx.thumb", static_cast<unsigned long long>(h));
    name = settings.thumbCache + text;
    return true;
}

// The file: "LTH1", the state, the width and height as two bytes each (low first),
// then the pixels.
static bool ReadCached(const std::string &name, Slot &s)
{
    int fd = PlatformOpenRegular(name.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    uint8_t head[9] = {};
    bool ok = ReadAll(fd, head, sizeof head) && std::memcmp(head, "LTH1", 4) == 0;
    int w = head[5] | head[6] << 8, h = head[7] | head[8] << 8;
    ok = ok && head[4] >= THUMB_READY && head[4] <= THUMB_REFUSED && w <= THUMB_MAX_WIDTH &&
         h <= THUMB_MAX_HEIGHT;
    if (ok && head[4] == THUMB_READY)
        ok = w > 0 && h > 0 && ReadAll(fd, s.rgb, size_t(w * h * 3));
    close(fd);
    if (ok) {
        s.state = ThumbState(head[4]);
        s.width = uint16_t(w);
        s.height = uint16_t(h);
    }
    return ok;
}

// Written as saves are: a new file under a name of its own, renamed over the name once
// whole, with the mode of any file the user makes. A failure leaves nothing behind.
static void WriteCached(const std::string &name, const Slot &s)
{
    WorkFile file;
    size_t slash = name.rfind('/');
    std::string stem = name.substr(slash + 1, name.size() - slash - 7);
    if (!CreateWorkFile(file, settings.thumbCache, stem.c_str(), "new"))
        return;
    uint8_t head[9] = {'L', 'T', 'H', '1', uint8_t(s.state), uint8_t(s.width),
                       uint8_t(s.width >> 8), uint8_t(s.height), uint8_t(s.height >> 8)};
    size_t pixels = s.state == THUMB_READY ? size_t(s.width) * s.height * 3 : 0;
    if (!WriteAll(file.fd, head, sizeof head) || !WriteAll(file.fd, s.rgb, pixels) ||
        !CommitWorkFile(file, name))
        RemoveWorkFile(file);
}

Thumb MakeThumb(const char *path)
{
    Slot *s = TakeSlot();
    if (!s)
        return {THUMB_BROKEN, 0, 0, nullptr};
    std::string cached;
    bool named = CacheName(path, cached);
    if (!named || !ReadCached(cached, *s)) {
        int maxW, maxH, w = 0, h = 0;
        ThumbSize(&maxW, &maxH);
        s->state = DecodeThumb(path, maxW, maxH, s->rgb, &w, &h);
        s->width = uint16_t(w);
        s->height = uint16_t(h);
        // A file that cannot be read now may be readable later: only what it holds is kept.
        if (named && s->state != THUMB_BROKEN)
            WriteCached(cached, *s);
    }
    s->key = KeyOf(path);
    return ThumbOf(*s);
}

void ResetThumbs()
{
    for (Slot &s : slots) {
        std::free(s.rgb);
        s = Slot();
    }
    stamp = 0;
}

int ThumbsCached()
{
    int n = 0;
    for (const Slot &s : slots)
        n += s.key != 0;
    return n;
}
