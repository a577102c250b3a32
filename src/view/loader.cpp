#include "view/loader.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// Where the compiler can build code for AVX-512 VBMI, pixels are mapped with its byte
// lookups on processors that have it.
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define LOADER_VBMI 1
#else
#define LOADER_VBMI 0
#endif

#include "platform/kernel/graphics.h"
#include "platform/platform.h"
#include "base/errors.h"
#include "base/settings.h"
#include "store/images.h"
#include "store/rowstore.h"
#include "ui/beep.h"
#include "ui/message.h"
#include "view/animation.h"
#include "view/colour.h"
#include "view/fit.h"
#include "view/gifinput.h"
#include "view/view.h"

// One load at a time; a background load keeps this between calls.
struct LoaderState {
    bool idle = true;
    bool background = false;                // started in the background: draws nothing
    GifFileType *gif = nullptr;
    ImageRecord *record = nullptr;
    int rowsDone = 0;                       // rows decoded, in the file's order
    int screenRow = 0;
    int steps = 0;                          // blocks' worth of rows decoded so far
    bool storedAsRead = true;               // pixelMap is the identity: nothing to map
    uint8_t pixelMap[256];                  // file pixel -> the register stored for it
    // A multi-image file is stored as its composed first frame: the rows come from the
    // animation's canvas, in the animation's one palette. The first image is decoded
    // as a still, and only when another image follows it is the animation opened, so
    // that a still is read once.
    bool compose = false;                   // look for more images (the animate setting)
    bool keep = false;                      // the animation goes on to the playback
    Animation *animation = nullptr;
};

static LoaderState loader;

// The animation of the last load that kept one, and the record it was made for.
static Animation *kept;
static const ImageRecord *keptFor;

int AnimationColourLimit()
{
    // A compressed table goes to the top registers; the six below stay the interface's.
    return settings.compressColourTable ? 256 - 6 : 256;
}

Animation *LoaderTakeAnimation(const ImageRecord *record)
{
    if (!kept || keptFor != record || !record)
        return nullptr;
    Animation *animation = kept;
    kept = nullptr;
    keptFor = nullptr;
    return animation;
}

static uint8_t lineBuffer[BLOCK_CAPACITY];

bool LoaderIdle()
{
    return loader.idle;
}

bool LoaderInBackground()
{
    return loader.background;
}

static GifInput input;
static uint8_t inputBuffer[64 * 1024];

static GifFileType *OpenGif(const char *name)
{
    return OpenGifInput(input, name, inputBuffer, sizeof inputBuffer);
}

static void CloseGif()
{
    CloseGifInput(input, loader.gif);
}

// Nothing of a failed load stays behind: its blocks, colour map and record go.
static ImageRecord *Fail(uint8_t code, bool fromGiflib)
{
    if (fromGiflib && loader.gif)
        std::fprintf(stderr, "\nGIF-LIB error: %s.\n", GifErrorString(loader.gif->Error));
    lastError = code;
    CloseGif();
    DeleteAnimation(loader.animation);
    if (loader.record)
        ReleaseImage(loader.record);
    loader = LoaderState();
    return nullptr;
}

int interlacedRefusals;

void ResetLoader()
{
    interlacedRefusals = 0;
    CloseGif();
    DeleteAnimation(loader.animation);
    DeleteAnimation(kept);
    keptFor = nullptr;
    if (loader.record)
        ReleaseImage(loader.record);
    loader = LoaderState();
}

// The image's own table when it has one, else the global one.
static const ColorMapObject *ImageColours(const GifFileType *gif)
{
    return gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
}

// What each pixel value of the file is stored as: its register after the colour table
// was compressed, else the value itself. A pixel past the table is shown black, as
// other decoders show it: register 0 (the interface's black, below a compressed
// table's registers), or where the table stays in place, the image's darkest colour.
// A table of 256 entries that stays in place maps every pixel to itself, and then the
// blocks go to the store as they were decoded.
static void MakePixelMap(const ImageRecord *record, int tableSize)
{
    uint8_t outside = record->compressed ? 0 : record->darkest;
    loader.storedAsRead = true;
    for (int p = 0; p < 256; p++) {
        uint8_t stored = p >= tableSize        ? outside
                         : record->compressed ? colourTranslation[p]
                                              : uint8_t(p);
        loader.pixelMap[p] = stored;
        loader.storedAsRead = loader.storedAsRead && stored == p;
    }
}

enum HeaderResult { HEADER_READY, HEADER_FAILED, HEADER_REFUSED };

// Prepares the colours of the record, whose colour map and size are in place, and in
// the foreground its view; the rows follow.
static void StartRows(const char *name, ImageRecord *record)
{
    int colours = record->colours;
    record->name = name;
    PrepareColourTable(record);
    MakePixelMap(record, colours);
    if (loader.animation) {
        // Clear pixels show as the screen around the view, register 0.
        uint8_t behind = loader.animation->behind;
        if (behind >= colours) {
            loader.pixelMap[behind] = 0;
            loader.storedAsRead = loader.storedAsRead && behind == 0;
        }
    }
    if (!loader.background) {
        cleardevice();
        DrawViewFrame(record->width, record->height, name, record);
    }
    loader.idle = false;
    loader.rowsDone = 0;
    loader.screenRow = 0;
    loader.steps = 0;
}

// Reads the records after the first image up to the next image: true when there is one.
static bool AnotherImageFollows()
{
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(loader.gif, &type) != GIF_OK)
            return false;
        if (type == IMAGE_DESC_RECORD_TYPE)
            return true;
        if (type != EXTENSION_RECORD_TYPE || !SkipExtension(loader.gif))
            return false;
    }
}

// A file of more than one image becomes the animation's canvas and palette: the first
// frame composed at the canvas size, stored over again instead of the first image.
// On failure the first image stays.
static AnimationError TakeAnimation(const char *name)
{
    AnimationError error = ANIMATION_OK;
    Animation *animation = NewAnimation(name, AnimationColourLimit(), &error);
    if (!animation)
        return error;
    CloseGif();
    loader.animation = animation;
    ImageRecord *record = loader.record;
    for (int k = 0; k < record->blockCount; k++)
        FreeBuf(record->blocks[k]);
    std::memset(record->blocks, 0, sizeof record->blocks);
    record->blockCount = 0;
    record->compressed = 0;
    record->paletteBase = 0;
    std::memset(record->colourMap, 0, sizeof(ColourMap));
    for (int i = 0; i < animation->paletteCount; i++)
        std::memcpy(record->colourMap->rgb[i], animation->palette[i], 3);
    record->colours = uint16_t(animation->paletteCount);
    record->width = uint16_t(animation->width);
    record->height = uint16_t(animation->height);
    record->darkest = animation->blackIndex;
    StartRows(name, record);
    return ANIMATION_OK;
}

// Fills the record from the image descriptor just read and prepares its colours.
static HeaderResult TakeImage(const char *name)
{
    GifFileType *gif = loader.gif;
    ImageRecord *record = loader.record;
    const GifImageDesc &desc = gif->Image;
    if (desc.Interlace && !settings.interlaced) {
        CloseGif();
        ReleaseImage(record);
        loader = LoaderState();
        interlacedRefusals++;
        Beep(BEEP_ERROR);
        ShowMessage("Interlaced!");
        PlatformDelay(3000);
        return HEADER_REFUSED;
    }
    if (desc.Width > MAX_IMAGE_SIDE || desc.Height > MAX_IMAGE_SIDE) {
        Fail(ERR_TOO_LARGE, false);
        return HEADER_FAILED;
    }
    const ColorMapObject *map = ImageColours(gif);
    if (desc.Width <= 0 || desc.Height <= 0 || !map || map->ColorCount < 1) {
        Fail(ERR_MISC, false);
        return HEADER_FAILED;
    }
    record->colourMap = static_cast<ColourMap *>(std::calloc(1, sizeof(ColourMap)));
    if (!record->colourMap) {
        Fail(ERR_OUT_OF_MEMORY, false);
        return HEADER_FAILED;
    }
    int colours = std::min(map->ColorCount, 256);
    for (int i = 0; i < colours; i++) {
        record->colourMap->rgb[i][0] = map->Colors[i].Red;
        record->colourMap->rgb[i][1] = map->Colors[i].Green;
        record->colourMap->rgb[i][2] = map->Colors[i].Blue;
    }
    record->colours = uint16_t(colours);
    record->width = uint16_t(desc.Width);
    record->height = uint16_t(desc.Height);
    record->darkest = uint8_t(gif->SBackGroundColor & 0xFF);
    StartRows(name, record);
    return HEADER_READY;
}

// Reads records up to the first image descriptor.
static HeaderResult ReadHeader(const char *name)
{
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(loader.gif, &type) != GIF_OK) {
            Fail(ERR_MISC, true);
            return HEADER_FAILED;
        }
        if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(loader.gif) != GIF_OK) {
                Fail(ERR_MISC, true);
                return HEADER_FAILED;
            }
            return TakeImage(name);
        }
        if (type == EXTENSION_RECORD_TYPE) {
            if (!SkipExtension(loader.gif)) {
                Fail(ERR_MISC, true);
                return HEADER_FAILED;
            }
            continue;
        }
        Fail(ERR_MISC, false);              // the terminator came before any image
        return HEADER_FAILED;
    }
}

// The rows of an interlaced file land all over the image, so its blocks are all
// taken from the row store before the first row is decoded.
static bool AllocateAllBlocks(ImageRecord *record)
{
    int count = BlockCount(record->width, record->height);
    if (count > MAX_BLOCKS)
        return false;
    for (int k = 0; k < count; k++) {
        int bytes = RowsInBlock(record->width, record->height, k) * record->width;
        int handle = AllocBuf(unsigned(bytes), settings.storageKind);
        if (handle <= 0)
            return false;
        record->blocks[record->blockCount++] = int16_t(handle);
    }
    return true;
}

static void MapPixelsByTable(const uint8_t *map, uint8_t *pixels, int count)
{
    uint8_t table[256];                     // its own copy: no store to pixels can change it
    std::memcpy(table, map, sizeof table);
    for (int i = 0; i < count; i++)
        pixels[i] = table[pixels[i]];
}

#if LOADER_VBMI
// 64 pixels a step: a lookup in each half of the table (128 entries in two registers),
// and the pixel's top bit chooses between the two. A twentieth of the time of the table
// walk above, which costs a large picture some 4 per cent of its load.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) static void MapPixelsVbmi(
    const uint8_t *map, uint8_t *pixels, int count)
{
    __m512i low0 = _mm512_loadu_si512(map), low1 = _mm512_loadu_si512(map + 64);
    __m512i high0 = _mm512_loadu_si512(map + 128), high1 = _mm512_loadu_si512(map + 192);
    int i = 0;
    for (; i + 64 <= count; i += 64) {
        __m512i p = _mm512_loadu_si512(pixels + i);
        __m512i low = _mm512_permutex2var_epi8(low0, p, low1);
        __m512i high = _mm512_permutex2var_epi8(high0, p, high1);
        _mm512_storeu_si512(pixels + i, _mm512_mask_blend_epi8(_mm512_movepi8_mask(p), low, high));
    }
    MapPixelsByTable(map, pixels + i, count - i);
}
#endif

static void MapPixels(uint8_t *pixels, int count)
{
    if (loader.storedAsRead)
        return;
#if LOADER_VBMI
    static const bool vbmi = __builtin_cpu_supports("avx512f") &&
                             __builtin_cpu_supports("avx512bw") &&
                             __builtin_cpu_supports("avx512vbmi");
    if (vbmi)
        return MapPixelsVbmi(loader.pixelMap, pixels, count);
#endif
    MapPixelsByTable(loader.pixelMap, pixels, count);
}

// One block's worth of rows of an interlaced file: each row goes to its place in its
// block and, in the foreground, to its row of the view.
static bool InterlacedStep()
{
    ImageRecord *record = loader.record;
    if (loader.steps == 0 && !AllocateAllBlocks(record)) {
        Fail(ERR_ALLOC, false);
        return false;
    }
    int width = record->width, perBlock = RowsPerBlock(width, record->height);
    int rows = RowsInBlock(width, record->height, loader.steps);
    if (DGifGetLine(loader.gif, lineBuffer, rows * width) != GIF_OK) {
        Fail(ERR_MISC, true);
        return false;
    }
    MapPixels(lineBuffer, rows * width);
    for (int i = 0; i < rows; i++) {
        uint8_t *row = lineBuffer + i * width;
        int y = InterlacedRow(loader.rowsDone + i, record->height);
        if (WriteBuf(record->blocks[y / perBlock], row, uint32_t(y % perBlock) * width,
                     unsigned(width)) != width) {
            diskFull = true;
            Fail(ERR_WRITE, false);
            return false;
        }
        if (!loader.background && y <= viewLastRow)
            DrawPixelRow(viewLeft, viewTop + y, row, viewWidth);
    }
    loader.rowsDone += rows;
    loader.steps++;
    return true;
}

static void DrawBlock(int rows, int width)
{
    for (int i = 0; i < rows && loader.screenRow <= viewLastRow; i++, loader.screenRow++)
        DrawPixelRow(viewLeft, viewTop + loader.screenRow, lineBuffer + i * width, viewWidth);
}

// Decodes, translates, stores and (in the foreground) draws the next block.
static bool BlockStep()
{
    ImageRecord *record = loader.record;
    int width = record->width;
    int rows = RowsInBlock(width, record->height, record->blockCount);
    int bytes = rows * width;
    if (loader.animation) {
        const uint8_t *canvas = AnimationCanvas(*loader.animation);
        std::memcpy(lineBuffer, canvas + size_t(loader.rowsDone) * width, size_t(bytes));
    } else if (DGifGetLine(loader.gif, lineBuffer, bytes) != GIF_OK) {
        Fail(ERR_MISC, true);
        return false;
    }
    int handle = record->blockCount < MAX_BLOCKS ? AllocBuf(unsigned(bytes), settings.storageKind)
                                                 : -1;
    if (handle <= 0) {
        Fail(ERR_ALLOC, false);
        return false;
    }
    record->blocks[record->blockCount++] = int16_t(handle);
    MapPixels(lineBuffer, bytes);
    if (WriteBuf(handle, lineBuffer, 0, unsigned(bytes)) != bytes) {
        diskFull = true;
        Fail(ERR_WRITE, false);
        return false;
    }
    if (!loader.background)
        DrawBlock(rows, width);
    loader.rowsDone += rows;
    return true;
}

// The picture drawn as decoded at magnification 1 gives way to the fitted view.
static void RedrawFitted(ImageRecord *record)
{
    uint8_t clear = clearView;
    clearView = 1;
    DrawView(record, 0, 0);
    clearView = clear;
}

// A file with more images keeps the first: the rest of the file is not read, unless
// the animation was looked for. A load in the foreground hands its animation on to the
// playback of the picture it shows.
static ImageRecord *Finish(bool still)
{
    ImageRecord *record = loader.record;
    CloseGif();
    record->still = still;
    if (loader.animation && loader.keep) {
        DeleteAnimation(kept);
        kept = loader.animation;
        keptFor = record;
    } else {
        DeleteAnimation(loader.animation);
    }
    bool shown = !loader.background;
    loader = LoaderState();
    pictureChanged = true;
    if (shown && Fitting())                 // drawn as it came in, now whole
        RedrawFitted(record);
    return record;
}

// The last row of the first image: with the animate setting, a file that goes on with
// another image is stored again as its composed first frame (the load goes on), and
// one that does not is known to be still.
static ImageRecord *ContinueLoad(int background)
{
    do {
        bool interlaced = !loader.animation && loader.gif->Image.Interlace;
        if (!(interlaced ? InterlacedStep() : BlockStep()))
            return nullptr;
        if (loader.rowsDone < loader.record->height)
            continue;
        if (!loader.compose || loader.animation)
            return Finish(false);
        if (!AnotherImageFollows())
            return Finish(true);
        AnimationError error = TakeAnimation(loader.record->name);
        if (error != ANIMATION_OK)
            // Known still when the file plays no animation; a failure to read it again
            // or to hold it is no such knowledge.
            return Finish(error == ANIMATION_NOT_ANIMATED || error == ANIMATION_TOO_LARGE);
    } while (!background);
    return nullptr;
}

static ImageRecord *StartLoad(const char *name, int background, bool compose, bool keep)
{
    if (!background)
        zoomFactor = 1.0f;
    ResetScroll();
    loader.gif = OpenGif(name);
    if (!loader.gif) {
        lastError = ERR_OPEN;
        return nullptr;
    }
    loader.background = background != 0;
    loader.compose = compose;
    loader.keep = keep;
    loader.record = static_cast<ImageRecord *>(std::calloc(1, sizeof(ImageRecord)));
    if (!loader.record)
        return Fail(ERR_OUT_OF_MEMORY, false);
    if (ReadHeader(name) != HEADER_READY || background)
        return nullptr;
    return ContinueLoad(0);
}

ImageRecord *LoadGif(const char *name, int background)
{
    if (!loader.idle)
        return ContinueLoad(background);
    return StartLoad(name, background, settings.animate, !background);
}

ImageRecord *LoadComposedFrame(const char *name)
{
    if (!loader.idle)
        return nullptr;
    int16_t x = scrollX, y = scrollY;
    ImageRecord *record = StartLoad(name, 1, true, true);
    while (!record && !loader.idle)
        record = ContinueLoad(1);
    scrollX = x;
    scrollY = y;
    return record;
}
