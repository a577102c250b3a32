// Writes an animated GIF for the playback benchmarks: FRAMES frames of SIDE x SIDE (or
// WIDTHxHEIGHT), each the whole canvas, a ring pattern moving on, DELAY hundredths of a
// second apart, looping for ever; with "local" every frame has a colour table of its own
// (the colours turn a little from frame to frame), else all share the global table. With
// "photo" the frames are smooth shading with noise, like a dithered photo, which the
// format compresses as little as it compresses photos.
//
//   write_animation OUT SIDE|WxH FRAMES DELAY [local] [photo]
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
        std::fprintf(stderr, "usage: write_animation OUT SIDE|WxH FRAMES DELAY [local] [photo]\n");
        return 2;
    }
    int width = std::atoi(argv[2]), height = width, frames = std::atoi(argv[3]),
        delay = std::atoi(argv[4]);
    if (const char *x = std::strchr(argv[2], 'x'))
        height = std::atoi(x + 1);
    bool local = false, photo = false;
    for (int i = 5; i < argc; i++) {
        local = local || std::strcmp(argv[i], "local") == 0;
        photo = photo || std::strcmp(argv[i], "photo") == 0;
    }
    if (width < 1 || width > 3000 || height < 1 || height > 3000 || frames < 1 || delay < 0) {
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
    bool ok = EGifPutScreenDesc(out, width, height, 8, 0, map) == GIF_OK;
    const GifByteType forever[3] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(out, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(out, 11, "NETSCAPE2.0") == GIF_OK &&
         EGifPutExtensionBlock(out, 3, forever) == GIF_OK && EGifPutExtensionTrailer(out) == GIF_OK;
    std::vector<GifPixelType> row(static_cast<size_t>(width));
    double cx = width / 2.0, cy = height / 2.0;
    uint32_t seed = 1;
    for (int k = 0; k < frames && ok; k++) {
        GraphicsControlBlock gcb{1, false, delay, NO_TRANSPARENT_COLOR};
        GifByteType control[4];
        EGifGCBToExtension(&gcb, control);
        if (local)
            Table(map, k * 3);
        ok = EGifPutExtension(out, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK &&
             EGifPutImageDesc(out, 0, 0, width, height, false, local ? map : nullptr) == GIF_OK;
        for (int y = 0; y < height && ok; y++) {
            for (int x = 0; x < width; x++) {
                double r = std::hypot(x - cx - 0.3 * k, y - cy);
                int v = int(r * 2 + k * 5 + (x ^ y) / 32);
                if (photo) {
                    seed = seed * 1103515245u + 12345u;
                    v = int(r * 0.2 + x * 0.05 + k * 3) + int(seed >> 16) % 24;
                }
                row[size_t(x)] = GifPixelType(v & 255);
            }
            ok = EGifPutLine(out, row.data(), width) == GIF_OK;
        }
    }
    GifFreeMapObject(map);
    ok = EGifCloseFile(out, &error) == GIF_OK && ok;
    if (!ok)
        std::fprintf(stderr, "write_animation: writing %s failed\n", argv[1]);
    return ok ? 0 : 1;
}
