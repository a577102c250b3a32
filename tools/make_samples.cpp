// Writes a few sample GIF images for trying the viewer: make_samples DIR
#include <gif_lib.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

typedef int (*PixelFunction)(int x, int y, int w, int h);

static int Rings(int x, int y, int w, int h)
{
    double dx = x - w / 2.0, dy = y - h / 2.0;
    return int(std::sqrt(dx * dx + dy * dy) / 3) % 256;
}

static int Plasma(int x, int y, int, int)
{
    double v = std::sin(x / 23.0) + std::sin(y / 17.0) + std::sin((x + y) / 31.0);
    return int((v + 3) * 42.5) % 256;
}

static int Checks(int x, int y, int, int)
{
    return ((x / 40) + (y / 40)) % 16;
}

static bool Write(const std::string &path, int w, int h, int bits, PixelFunction f,
                  int (*colour)(int i, int channel))
{
    int error = 0;
    GifFileType *gif = EGifOpenFileName(path.c_str(), false, &error);
    if (!gif)
        return false;
    EGifSetGifVersion(gif, false);
    int n = 1 << bits;
    ColorMapObject *map = GifMakeMapObject(n, nullptr);
    for (int i = 0; i < n; i++) {
        map->Colors[i].Red = GifByteType(colour(i * 256 / n, 0));
        map->Colors[i].Green = GifByteType(colour(i * 256 / n, 1));
        map->Colors[i].Blue = GifByteType(colour(i * 256 / n, 2));
    }
    bool ok = EGifPutScreenDesc(gif, w, h, bits, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> row(w);
    for (int y = 0; ok && y < h; y++) {
        for (int x = 0; x < w; x++)
            row[x] = GifPixelType(f(x, y, w, h) % n);
        ok = EGifPutLine(gif, row.data(), w) == GIF_OK;
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return ok;
}

static int Warm(int i, int c) { return c == 0 ? i : c == 1 ? (i * i) / 255 : 255 - i; }
static int Sea(int i, int c) { return c == 0 ? i / 4 : c == 1 ? (128 + i / 2) : 255 - i / 3; }
static int Bold(int i, int c) { return ((i / 16 + c * 5) % 16) * 17; }

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_samples DIR\n");
        return 1;
    }
    std::string dir = argv[1];
    bool ok = Write(dir + "/rings.gif", 640, 480, 8, Rings, Warm) &&
              Write(dir + "/plasma.gif", 800, 600, 8, Plasma, Sea) &&
              Write(dir + "/checks.gif", 320, 200, 4, Checks, Bold);
    if (!ok)
        std::fprintf(stderr, "make_samples: cannot write into %s\n", dir.c_str());
    return ok ? 0 : 1;
}
