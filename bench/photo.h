// The benchmarks' picture: smooth shading with noise in 256 colours, like a dithered
// photo, written as a GIF of side x side.
#pragma once
#include <gif_lib.h>

#include <string>
#include <vector>

// The rows in the file's order: an interlaced file by its four passes.
inline std::vector<int> PhotoRows(int side, bool interlaced)
{
    std::vector<int> rows;
    const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < (interlaced ? 4 : 1); pass++)
        for (int y = interlaced ? start[pass] : 0; y < side; y += interlaced ? step[pass] : 1)
            rows.push_back(y);
    return rows;
}

// A side x side GIF of 256 colours (c, 255 - c, 7c), whose last `repeats` entries repeat
// the first ones, so that a loader compresses the colour table and translates every
// pixel; makeRow(y, row) gives the pixels of row y, and the rows go in the file's order.
template <class MakeRow>
bool WriteBenchGif(const std::string &path, int side, bool interlaced, int repeats,
                   MakeRow makeRow)
{
    int error = 0;
    GifFileType *out = EGifOpenFileName(path.c_str(), false, &error);
    if (!out)
        return false;
    ColorMapObject *map = GifMakeMapObject(256, nullptr);
    for (int i = 0; i < 256; i++) {
        int c = i < 256 - repeats ? i : i - (256 - repeats);
        map->Colors[i] = GifColorType{uint8_t(c), uint8_t(255 - c), uint8_t(c * 7)};
    }
    bool ok = EGifPutScreenDesc(out, side, side, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(out, 0, 0, side, side, interlaced, nullptr) == GIF_OK;
    std::vector<GifPixelType> row(static_cast<size_t>(side));
    for (int y : PhotoRows(side, interlaced)) {
        if (!ok)
            break;
        makeRow(y, row);
        ok = EGifPutLine(out, row.data(), side) == GIF_OK;
    }
    EGifCloseFile(out, &error);
    GifFreeMapObject(map);
    return ok;
}

// Each row's noise has a seed of its own, so an interlaced file holds the same pixels as
// the plain one.
inline bool WritePhoto(const std::string &path, int side, bool interlaced, int repeats)
{
    return WriteBenchGif(path, side, interlaced, repeats,
                         [side](int y, std::vector<GifPixelType> &row) {
                             unsigned seed = 12345u + unsigned(y);
                             for (int x = 0; x < side; x++) {
                                 seed = seed * 1103515245u + 12345u;
                                 row[size_t(x)] =
                                     GifPixelType((x / 12 + y / 12 + (seed >> 16) % 6) % 256);
                             }
                         });
}
