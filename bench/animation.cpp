// The animation engine next to giflib's bare decoding of the same frames.
//
// Compose: A composes every frame of one loop (AnimationNextFrame, frames a second in
// the fps counter), B decodes the same frames with DGifGetLine into a band of rows and
// keeps nothing, so A/B is what composition adds to the decoding. Open: A is
// AnimationOpen (the reading without decoding, the colour count, the palette and frame
// 1), B one decoding of the whole file. OneFrame: A composes one whole frame of the
// 1000 x 1000 file from the one before it (AnimationNextFrame), B decodes that frame
// alone with giflib, from a file of that image only (the same table and pixels). The files: moving plasma frames of side x side,
// each with a local table of its own (so the palette is built and every frame goes
// through a lookup), every fourth frame a smaller one at an offset with a transparent
// index and a disposal. Run it as it is, e.g.
//   bench_animation --benchmark_filter=Compose/side:500
// LUMORAMA_BENCH_PAIRS sets the number of pairs.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pairs.h"
#include "pictures.h"
#include "view/animation.h"
#include "workdir.h"

namespace {

std::string workDir;

std::string AnimationFile(int side, int frames)
{
    return workDir + "/anim-" + std::to_string(side) + "-" + std::to_string(frames) + ".gif";
}

bool PutLoop(GifFileType *out)
{
    const GifByteType forever[3] = {1, 0, 0};
    return EGifPutExtensionLeader(out, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(out, 11, "NETSCAPE2.0") == GIF_OK &&
           EGifPutExtensionBlock(out, 3, forever) == GIF_OK &&
           EGifPutExtensionTrailer(out) == GIF_OK;
}

bool WriteAnimationFile(const std::string &path, int side, int frames)
{
    int error = 0;
    GifFileType *out = EGifOpenFileName(path.c_str(), false, &error);
    if (!out)
        return false;
    EGifSetGifVersion(out, true);
    bool ok = EGifPutScreenDesc(out, side, side, 8, 0, nullptr) == GIF_OK && PutLoop(out);
    std::vector<GifPixelType> row(size_t(side) * 2);
    ColorMapObject *map = GifMakeMapObject(256, nullptr);
    for (int k = 0; k < frames && ok; k++) {
        for (int i = 0; i < 256; i++)
            map->Colors[i] = GifColorType{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7 + k * 11)};
        bool part = k % 4 == 3;
        int left = part ? side / 4 : 0, w = part ? side / 2 : side;
        GraphicsControlBlock gcb{part ? 2 : 1, false, 4, part ? 0 : NO_TRANSPARENT_COLOR};
        GifByteType control[4];
        EGifGCBToExtension(&gcb, control);
        ok = EGifPutExtension(out, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK &&
             EGifPutImageDesc(out, left, left, w, w, false, map) == GIF_OK;
        for (int y = 0; y < w && ok; y++) {
            PictureRow(PICTURE_PLASMA, side * 2, y + k * 3, row);
            ok = EGifPutLine(out, row.data() + k * 5 % side, w) == GIF_OK;
        }
    }
    GifFreeMapObject(map);
    return EGifCloseFile(out, &error) == GIF_OK && ok;
}

bool Setup()
{
    static bool done, ok;
    if (!FirstSetUp(done, ok, workDir))
        return ok;
    ok = WriteAnimationFile(AnimationFile(500, 100), 500, 100) &&
         WriteAnimationFile(AnimationFile(1000, 20), 1000, 20);
    return ok;
}

// Every frame of the file, decoded and dropped.
bool DecodeWithGiflib(const std::string &file)
{
    static GifPixelType band[32 * 1024];
    int error = 0;
    GifFileType *gif = DGifOpenFileName(file.c_str(), &error);
    bool ok = gif != nullptr;
    for (GifRecordType type = UNDEFINED_RECORD_TYPE; ok && type != TERMINATE_RECORD_TYPE;) {
        ok = DGifGetRecordType(gif, &type) == GIF_OK;
        if (ok && type == EXTENSION_RECORD_TYPE) {
            int code;
            GifByteType *data;
            ok = DGifGetExtension(gif, &code, &data) == GIF_OK;
            while (ok && data)
                ok = DGifGetExtensionNext(gif, &data) == GIF_OK;
        } else if (ok && type == IMAGE_DESC_RECORD_TYPE) {
            ok = DGifGetImageDesc(gif) == GIF_OK;
            int w = gif->Image.Width, rows = int(sizeof band) / w;
            for (int y = 0; ok && y < gif->Image.Height; y += rows)
                ok = DGifGetLine(gif, band, std::min(rows, gif->Image.Height - y) * w) == GIF_OK;
        }
    }
    benchmark::DoNotOptimize(band);
    if (gif)
        DGifCloseFile(gif, &error);
    return ok;
}

int Pairs()
{
    return PairsOr(15);
}

void Compose(benchmark::State &state)
{
    int side = int(state.range(0)), frames = side == 500 ? 100 : 20;
    if (!Setup())
        return state.SkipWithError("no files");
    std::string file = AnimationFile(side, frames);
    Animation a;
    if (!AnimationOpen(a, file.c_str(), 250))
        return state.SkipWithError("the file did not open");
    bool ok = true;
    for (auto _ : state) {
        PairMedians m = TimePairs(
            Pairs(),
            [&] {
                for (int k = 0; k < frames; k++)
                    ok = AnimationNextFrame(a) && ok;
            },
            [&] { ok = DecodeWithGiflib(file) && ok; });
        ReportPair(state, m);
        state.counters["fps"] = frames / m.a;
    }
    state.counters["palette"] = a.paletteCount;
    AnimationClose(a);
    if (!ok)
        state.SkipWithError("a frame failed");
}
BENCHMARK(Compose)
    ->ArgNames({"side"})
    ->Arg(500)
    ->Arg(1000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void Open(benchmark::State &state)
{
    int side = int(state.range(0)), frames = side == 500 ? 100 : 20;
    if (!Setup())
        return state.SkipWithError("no files");
    std::string file = AnimationFile(side, frames);
    Animation a;
    bool ok = true;
    for (auto _ : state) {
        PairMedians m = TimePairs(
            Pairs(), [&] { ok = AnimationOpen(a, file.c_str(), 250) && ok; },
            [&] { ok = DecodeWithGiflib(file) && ok; }, [&] { AnimationClose(a); });
        ReportPair(state, m);
    }
    AnimationClose(a);
    if (!ok)
        state.SkipWithError("an open failed");
}
BENCHMARK(Open)
    ->ArgNames({"side"})
    ->Arg(500)
    ->Arg(1000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Image k of the animation written alone as a file of one image.
bool WriteFrameAlone(const std::string &from, int k, const std::string &to)
{
    int error = 0;
    GifFileType *in = DGifOpenFileName(from.c_str(), &error);
    if (!in || DGifSlurp(in) != GIF_OK || k >= in->ImageCount) {
        if (in)
            DGifCloseFile(in, &error);
        return false;
    }
    const SavedImage &image = in->SavedImages[k];
    const GifImageDesc &d = image.ImageDesc;
    GifFileType *out = EGifOpenFileName(to.c_str(), false, &error);
    bool ok = out && EGifPutScreenDesc(out, in->SWidth, in->SHeight, 8, 0, nullptr) == GIF_OK &&
              EGifPutImageDesc(out, 0, 0, d.Width, d.Height, false, d.ColorMap) == GIF_OK &&
              EGifPutLine(out, image.RasterBits, d.Width * d.Height) == GIF_OK;
    if (out)
        ok = EGifCloseFile(out, &error) == GIF_OK && ok;
    DGifCloseFile(in, &error);
    return ok;
}

void OneFrame(benchmark::State &state)
{
    const int side = 1000, frames = 20, k = 5;  // frame 6: the whole canvas, its own table
    if (!Setup())
        return state.SkipWithError("no files");
    std::string file = AnimationFile(side, frames), alone = workDir + "/alone.gif";
    if (!WriteFrameAlone(file, k, alone))
        return state.SkipWithError("could not write the frame alone");
    Animation a;
    if (!AnimationOpen(a, file.c_str(), 250) || !AnimationShowFrame(a, k - 1))
        return state.SkipWithError("the file did not open");
    bool ok = true;
    for (auto _ : state) {
        PairMedians m = TimePairs(
            Pairs(), [&] { ok = AnimationNextFrame(a) && a.current == k && ok; },
            [&] { ok = DecodeWithGiflib(alone) && ok; },
            [&] { ok = AnimationShowFrame(a, k - 1) && ok; });
        ReportPair(state, m);
    }
    AnimationClose(a);
    if (!ok)
        state.SkipWithError("a frame failed");
}
BENCHMARK(OneFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    PinToOneCore();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RemoveBenchDir(workDir);
    return 0;
}
