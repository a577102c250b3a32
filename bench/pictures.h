// The loader benchmarks' pictures: a plasma-like one, smooth bands of slowly changing
// colour that LZW packs tightly, and noise, a random colour at every pixel that it
// hardly packs at all; each with a table of 256 distinct colours (the loader stores the
// pixels as they are) or one whose last 16 entries repeat the first 16 (the loader
// compresses the table and translates every pixel).
#pragma once
#include <gif_lib.h>

#include <cmath>
#include <string>
#include <vector>

#include "photo.h"

enum PicturePattern { PICTURE_PLASMA = 0, PICTURE_NOISE = 1 };
enum PictureTable { TABLE_DISTINCT = 0, TABLE_REPEATS = 1 };

inline const char *PatternName(int pattern)
{
    return pattern == PICTURE_PLASMA ? "plasma" : "noise";
}

inline const char *TableName(int table)
{
    return table == TABLE_DISTINCT ? "distinct" : "repeats";
}

inline void PictureRow(int pattern, int side, int y, std::vector<GifPixelType> &row)
{
    uint32_t seed = 2463534242u ^ uint32_t(y) * 2654435761u;
    for (int x = 0; x < side; x++) {
        if (pattern == PICTURE_NOISE) {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            row[size_t(x)] = GifPixelType(seed >> 24);
            continue;
        }
        double dx = x - side * 0.4, dy = y - side * 0.6;
        double v = std::sin(x / 41.0) + std::sin(y / 29.0) + std::sin((x + y) / 67.0) +
                   std::sin(std::sqrt(dx * dx + dy * dy) / 23.0);
        row[size_t(x)] = GifPixelType(int((v + 4) * 32) & 0xFF);
    }
}

inline bool WritePicture(const std::string &path, int side, int pattern, int table)
{
    return WriteBenchGif(path, side, false, table == TABLE_REPEATS ? 16 : 0,
                         [side, pattern](int y, std::vector<GifPixelType> &row) {
                             PictureRow(pattern, side, y, row);
                         });
}
