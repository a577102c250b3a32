// Multi-image GIF files for the tests and benchmarks that run the viewer: frames with
// their place, tables, transparency, disposal and delay, written with giflib's encoder.
#pragma once
#include <gif_lib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/e2e.h"

struct AnimatedFrame {
    int left = 0, top = 0, width = 1, height = 1;
    std::function<int(int x, int y)> pixel = [](int, int) { return 1; };    // the frame's x, y
    std::vector<uint8_t> local;             // rgb triples of a local table; none when empty
    int transparent = -1;
    int disposal = 0;                       // 0 none, 1 keep, 2 background, 3 previous
    int delayCs = 10;
    bool control = true;                    // a graphic control extension before the image
    bool interlaced = false;
    bool noSize = false;                    // written 1 x 1, then its size set to 0 x 0
};

struct AnimatedGif {
    int screenWidth = 16, screenHeight = 16;
    std::vector<uint8_t> global;            // rgb triples; none when empty
    int background = 0;
    int loop = -1;                          // NETSCAPE2.0 count; -1 no extension
    std::vector<uint8_t> loopBlock;         // the loop extension's sub-block, when given
    bool dropGlobal = false;                // written with a 256-entry table, then without
    std::vector<AnimatedFrame> frames;
};

// giflib takes tables of 2, 4, ... 256 entries: the rest is padded with black.
inline ColorMapObject *AnimatedTable(const std::vector<uint8_t> &rgb)
{
    if (rgb.empty())
        return nullptr;
    int n = int(rgb.size() / 3), size = 2;
    while (size < n)
        size *= 2;
    std::vector<GifColorType> colours(size_t(size), GifColorType{0, 0, 0});
    for (int i = 0; i < n; i++)
        colours[size_t(i)] = GifColorType{rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]};
    return GifMakeMapObject(size, colours.data());
}

// giflib writes into a string, so that a test can change what giflib will not write.
inline int PutAnimatedBytes(GifFileType *out, const GifByteType *data, int count)
{
    static_cast<std::string *>(out->UserData)->append(reinterpret_cast<const char *>(data),
                                                      size_t(count));
    return count;
}

// The image row of the n-th row stored interlaced, worked out apart from the program's
// own, so that a test of its reading checks it against something else.
inline int AnimatedFileRow(int n, int height)
{
    const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; pass++)
        for (int y = start[pass]; y < height; y += step[pass])
            if (n-- == 0)
                return y;
    return height - 1;
}

inline bool PutAnimatedFrame(GifFileType *out, const AnimatedFrame &f)
{
    bool ok = true;
    if (f.control) {
        GraphicsControlBlock gcb{f.disposal, false, f.delayCs, f.transparent};
        GifByteType control[4];
        EGifGCBToExtension(&gcb, control);
        ok = EGifPutExtension(out, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK;
    }
    ColorMapObject *local = AnimatedTable(f.local);
    ok = ok && EGifPutImageDesc(out, f.left, f.top, f.width, f.height, f.interlaced, local) ==
                   GIF_OK;
    GifFreeMapObject(local);
    std::vector<GifPixelType> row(size_t(std::max(f.width, 1)));
    for (int n = 0; n < f.height && ok; n++) {
        int y = f.interlaced ? AnimatedFileRow(n, f.height) : n;
        for (int x = 0; x < f.width; x++)
            row[size_t(x)] = GifPixelType(f.pixel(x, y));
        ok = EGifPutLine(out, row.data(), f.width) == GIF_OK;
    }
    // giflib keeps its copy of a local table until the next image that has one.
    GifFreeMapObject(out->Image.ColorMap);
    out->Image.ColorMap = nullptr;
    return ok;
}

inline bool WriteAnimatedGif(const std::string &path, const AnimatedGif &gif)
{
    std::string bytes;
    int error = 0;
    GifFileType *out = EGifOpen(&bytes, PutAnimatedBytes, &error);
    if (!out)
        return false;
    EGifSetGifVersion(out, true);
    std::vector<uint8_t> globalColours = gif.global;
    if (gif.dropGlobal)
        for (int i = 0; i < 256; i++)
            globalColours.insert(globalColours.end(), {uint8_t(i), uint8_t(i), uint8_t(i)});
    ColorMapObject *global = AnimatedTable(globalColours);
    bool ok = EGifPutScreenDesc(out, gif.screenWidth, gif.screenHeight, 8, gif.background,
                                global) == GIF_OK;
    GifFreeMapObject(global);
    if (gif.loop >= 0 || !gif.loopBlock.empty()) {
        std::vector<uint8_t> block = gif.loopBlock;
        if (block.empty())
            block = {1, uint8_t(gif.loop & 0xFF), uint8_t(gif.loop >> 8)};
        ok = ok && EGifPutExtensionLeader(out, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
             EGifPutExtensionBlock(out, 11, "NETSCAPE2.0") == GIF_OK &&
             EGifPutExtensionBlock(out, int(block.size()), block.data()) == GIF_OK &&
             EGifPutExtensionTrailer(out) == GIF_OK;
    }
    for (const AnimatedFrame &f : gif.frames) {
        size_t at = bytes.size() + (f.control ? 8 : 0);   // the image descriptor
        AnimatedFrame written = f;
        if (f.noSize)
            written.width = written.height = 1;
        ok = ok && PutAnimatedFrame(out, written);
        if (f.noSize && ok)
            std::memset(&bytes[at + 5], 0, 4);
    }
    ok = EGifCloseFile(out, &error) == GIF_OK && ok;
    if (gif.dropGlobal) {
        bytes[10] = char(bytes[10] & 0x7F);
        bytes.erase(13, 768);
    }
    WriteFile(path, bytes);
    return ok;
}

// A file of `frames` frames of side x side that each move a pattern on, in one global
// table of 64 colours, forever (loop 0) and `delayCs` apart: for the runs that only time
// the frames.
inline bool WriteMovingGif(const std::string &path, int side, int frames, int delayCs)
{
    AnimatedGif gif;
    gif.screenWidth = gif.screenHeight = side;
    gif.loop = 0;
    for (int i = 0; i < 64; i++)
        gif.global.insert(gif.global.end(), {uint8_t(i * 4), uint8_t(255 - i * 4), uint8_t(i * 16)});
    for (int k = 0; k < frames; k++) {
        AnimatedFrame f;
        f.width = f.height = side;
        f.delayCs = delayCs;
        f.pixel = [k](int x, int y) { return (x / 4 + y / 4 + k) % 64; };
        gif.frames.push_back(f);
    }
    return WriteAnimatedGif(path, gif);
}

// The file offset of frame k's first record (from 0): the size of a file of the frames
// before it, less its trailer.
inline size_t AnimatedFrameOffset(const AnimatedGif &gif, size_t k, const std::string &scratch)
{
    AnimatedGif part = gif;
    part.frames.resize(k);
    if (!WriteAnimatedGif(scratch, part))
        return 0;
    return ReadFile(scratch).size() - 1;
}

// The bytes of a file with the codes of the frame whose records start at `offset` (a
// graphic control block, then the image) turned to garbage from half-way through its
// data, its blocks whole: a reading by the block lengths passes over it, decoding it
// fails there.
inline std::string BreakFrameData(const std::string &bytes, size_t offset)
{
    std::string broken = bytes;
    // Past the graphic control block (8 bytes), the descriptor (10) and the code size.
    size_t at = offset + 8 + 10 + 1, end = at;
    while (end < bytes.size() && uint8_t(bytes[end]) > 0)
        end += 1 + uint8_t(bytes[end]);
    if (end >= bytes.size())
        return broken;
    for (size_t i = at + (end - at) / 2; i < end; i++)
        broken[i] = char(0xFF);
    for (size_t i = at; i < end; i += 1 + uint8_t(bytes[i]))
        broken[i] = bytes[i];               // the lengths stay
    return broken;
}
