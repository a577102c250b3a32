// Writes an animated GIF for the playback benchmarks: FRAMES frames of SIDE x SIDE, each
// the whole canvas, a ring pattern moving on, DELAY hundredths of a second apart, looping
// for ever; with "local" every frame has a colour table of its own (the colours turn a
// little from frame to frame), else all share the global table.
//
//   write_animation OUT SIDE FRAMES DELAY [local]
#include <gif_lib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

static void Table(ColorMapObject *map, int turn)
{
    for (int i = 0; i < 256; i++) {
        double a = (i + turn) * 6.2831853 / 256;
        map->Colors[i] = GifColorType{uint8_t(128 + 127 * std::sin(a)),
                                      uint8_t(128 + 127 * std::sin(a + 2.1)),
                                      uint8_t(128 + 127 * std::sin(a + 4.2))};
    }
}

int main(int argc, char **argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: write_animation OUT SIDE FRAMES DELAY [local]\n");
        return 2;
    }
    int side = std::atoi(argv[2]), frames = std::atoi(argv[3]), delay = std::atoi(argv[4]);
    bool local = argc > 5 && std::strcmp(argv[5], "local") == 0;
    if (side < 1 || side > 3000 || frames < 1 || delay < 0) {
        std::fprintf(stderr, "write_animation: bad size, count or delay\n");
        return 2;
    }
    int error = 0;
    GifFileType *out = EGifOpenFileName(argv[1], false, &error);
    if (!out) {
        std::fprintf(stderr, "write_animation: cannot write %s\n", argv[1]);
        return 1;
    }
    EGifSetGifVersion(out, true);
    ColorMapObject *map = GifMakeMapObject(256, nullptr);
    Table(map, 0);
    bool ok = EGifPutScreenDesc(out, side, side, 8, 0, map) == GIF_OK;
    const GifByteType forever[3] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(out, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(out, 11, "NETSCAPE2.0") == GIF_OK &&
         EGifPutExtensionBlock(out, 3, forever) == GIF_OK && EGifPutExtensionTrailer(out) == GIF_OK;
    std::vector<GifPixelType> row(static_cast<size_t>(side));
    double c = side / 2.0;
    for (int k = 0; k < frames && ok; k++) {
        GraphicsControlBlock gcb{1, false, delay, NO_TRANSPARENT_COLOR};
        GifByteType control[4];
        EGifGCBToExtension(&gcb, control);
        if (local)
            Table(map, k * 3);
        ok = EGifPutExtension(out, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK &&
             EGifPutImageDesc(out, 0, 0, side, side, false, local ? map : nullptr) == GIF_OK;
        for (int y = 0; y < side && ok; y++) {
            for (int x = 0; x < side; x++) {
                double r = std::hypot(x - c - 0.3 * k, y - c);
                row[size_t(x)] = GifPixelType(int(r * 2 + k * 5 + (x ^ y) / 32) & 255);
            }
            ok = EGifPutLine(out, row.data(), side) == GIF_OK;
        }
    }
    GifFreeMapObject(map);
    ok = EGifCloseFile(out, &error) == GIF_OK && ok;
    if (!ok)
        std::fprintf(stderr, "write_animation: writing %s failed\n", argv[1]);
    return ok ? 0 : 1;
}
