/*
 * Writes small GIF files through giflib from a TestGif description and reads pictures back for
 * tests to compare. WriteTestGif builds the colour tables, then sends the screen, the image header
 * and the rows in file order; WritePixelGif only fills in a TestGif and hands it on. The two
 * readers fill the caller's struct and return false on failure.
 */
#include "support/fixtures.h"

#include <gif_lib.h>

#include <cstring>
#include <sstream>

static ColorMapObject *MakeMap(const std::vector<uint8_t> &rgb, int bits)
{
    int n = 1 << bits;
    ColorMapObject *map = GifMakeMapObject(n, nullptr);
    for (int i = 0; i < n; i++) {
        // With 4 bits n is 16, so entry 1 is 255 / 15 = 17 and entry 15 is 255. A table of one
        // entry would divide by zero, hence the test.
        int grey = n > 1 ? i * 255 / (n - 1) : 0;
        // A colour counts only when its whole triple is there: 7 bytes give two colours and entry
        // 2 turns grey.
        bool have = size_t(i * 3 + 2) < rgb.size();
        map->Colors[i].Red = have ? rgb[i * 3] : grey;
        map->Colors[i].Green = have ? rgb[i * 3 + 1] : grey;
        map->Colors[i].Blue = have ? rgb[i * 3 + 2] : grey;
    }
    return map;
}

// The rows in the order the file holds them: an interlaced file by its four passes.
static std::vector<int> RowOrder(int height, bool interlaced)
{
    std::vector<int> rows;
    const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    // Ten interlaced rows come out as 0 8, 4, 2 6, 1 3 5 7 9.
    for (int pass = 0; pass < (interlaced ? 4 : 1); pass++)
        for (int y = interlaced ? start[pass] : 0; y < height; y += interlaced ? step[pass] : 1)
            rows.push_back(y);
    return rows;
}

bool WriteTestGif(const std::string &path, const TestGif &gif)
{
    int error = 0;
    // false lets an existing file be overwritten.
    GifFileType *out = EGifOpenFileName(path.c_str(), false, &error);
    if (!out)
        return false;
    ColorMapObject *global = gif.globalTable ? MakeMap(gif.colours, gif.bitsPerPixel) : nullptr;
    ColorMapObject *local = gif.localColours.empty() ? nullptr
                                                     : MakeMap(gif.localColours, gif.bitsPerPixel);
    bool ok = EGifPutScreenDesc(out, gif.width, gif.height, gif.bitsPerPixel, 0, global) == GIF_OK;
    if (ok && gif.comment)
        ok = EGifPutComment(out, "made for a test") == GIF_OK;
    ok = ok && EGifPutImageDesc(out, 0, 0, gif.width, gif.height, gif.interlaced, local) == GIF_OK;
    int n = 1 << gif.bitsPerPixel;
    std::vector<GifPixelType> row(gif.width);
    // giflib stores lines as they are handed over, so interlacing is done here; y stays the row in
    // the picture.
    for (int y : RowOrder(gif.height, gif.interlaced)) {
        if (!ok)
            break;
        for (int x = 0; x < gif.width; x++)
            row[x] = GifPixelType((gif.pixel ? gif.pixel(x, y) : x + y) % n);
        ok = EGifPutLine(out, row.data(), gif.width) == GIF_OK;
    }
    if (ok && gif.comment)
        ok = EGifPutComment(out, "and after it") == GIF_OK;
    EGifCloseFile(out, &error);
    // giflib keeps its own copies of both maps, and freeing a null one does nothing.
    GifFreeMapObject(global);
    GifFreeMapObject(local);
    return ok;
}

bool WritePixelGif(const std::string &path, int width, int height,
                   const std::function<int(int x, int y)> &pixel)
{
    TestGif gif;
    gif.width = width;
    gif.height = height;
    gif.bitsPerPixel = 8;
    gif.pixel = pixel;
    return WriteTestGif(path, gif);
}

bool ReadGifPicture(const std::string &path, Picture &picture)
{
    int error = 0;
    GifFileType *in = DGifOpenFileName(path.c_str(), &error);
    if (!in)
        return false;
    if (DGifSlurp(in) != GIF_OK || in->ImageCount < 1) {
        DGifCloseFile(in, &error);
        return false;
    }
    SavedImage &image = in->SavedImages[0];
    picture.width = image.ImageDesc.Width;
    picture.height = image.ImageDesc.Height;
    // Copied out because closing the file frees the raster.
    picture.pixels.assign(image.RasterBits, image.RasterBits + picture.width * picture.height);
    picture.palette.assign(768, 0);
    // The image's own table wins over the global one; entries neither supplies stay black.
    ColorMapObject *map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : in->SColorMap;
    for (int i = 0; map && i < map->ColorCount && i < 256; i++) {
        picture.palette[i * 3] = map->Colors[i].Red;
        picture.palette[i * 3 + 1] = map->Colors[i].Green;
        picture.palette[i * 3 + 2] = map->Colors[i].Blue;
    }
    DGifCloseFile(in, &error);
    return true;
}

bool ReadPpm(const std::string &text, Rgb &image)
{
    std::istringstream in(text);
    std::string magic;
    int maximum = 0;
    in >> magic >> image.width >> image.height >> maximum;
    // Takes exactly one separator byte, since the next may be a pixel that looks like white space.
    in.get();
    if (magic != "P6" || maximum != 255)
        return false;
    image.data.resize(size_t(image.width) * image.height * 3);
    in.read(reinterpret_cast<char *>(image.data.data()), std::streamsize(image.data.size()));
    // A short read sets the fail bit, so truncated data gives false.
    return bool(in);
}
