// The foreground load of a 3000 x 3000 picture with 256 colours next to giflib's own
// decoding of the same file, the same load of its interlaced twin, and one redraw of
// its bottom at 1024 x 768.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "photo.h"
#include "platform/kernel/graphics.h"
#include "platform/platform.h"
#include "startup/settings.h"
#include "startup/video.h"
#include "store/images.h"
#include "store/rowstore.h"
#include "view/loader.h"
#include "view/view.h"

namespace {

constexpr int SIDE = 3000;

std::string benchFile, interlacedFile;

bool Setup()
{
    static bool done, ok;
    if (done)
        return ok;
    done = true;
    benchFile = "/tmp/lumorama-bench-" + std::to_string(getpid()) + ".gif";
    interlacedFile = "/tmp/lumorama-bench-" + std::to_string(getpid()) + "-interlaced.gif";
    PlatformUseHeadless(nullptr);
    ok = WritePhoto(benchFile, SIDE, false, 16) && WritePhoto(interlacedFile, SIDE, true, 16) && GraphicsOpenMode(4) && InitBuf(settings.storageKind) == 0;
    screenWidth = uint16_t(getmaxx() + 1);
    screenHeight = uint16_t(getmaxy() + 1);
    return ok;
}

void BM_GiflibDecode(benchmark::State &state)
{
    if (!Setup())
        return state.SkipWithError("no test picture");
    for (auto _ : state) {
        int error = 0;
        GifFileType *gif = DGifOpenFileName(benchFile.c_str(), &error);
        if (!gif || DGifSlurp(gif) != GIF_OK)
            return state.SkipWithError("giflib failed");
        benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits);
        DGifCloseFile(gif, &error);
    }
    state.SetItemsProcessed(state.iterations() * SIDE * SIDE);
}
BENCHMARK(BM_GiflibDecode)->Unit(benchmark::kMillisecond);

// The bare decoding: the same blocks of whole rows into one buffer, nothing kept.
void BM_GiflibDecodeBlocks(benchmark::State &state)
{
    if (!Setup())
        return state.SkipWithError("no test picture");
    static GifPixelType buffer[BLOCK_CAPACITY];
    int rows = BLOCK_CAPACITY / SIDE;
    for (auto _ : state) {
        int error = 0;
        GifFileType *gif = DGifOpenFileName(benchFile.c_str(), &error);
        GifRecordType type;
        if (!gif || DGifGetRecordType(gif, &type) != GIF_OK || type != IMAGE_DESC_RECORD_TYPE ||
            DGifGetImageDesc(gif) != GIF_OK)
            return state.SkipWithError("giflib failed");
        for (int y = 0; y < SIDE; y += rows)
            if (DGifGetLine(gif, buffer, std::min(rows, SIDE - y) * SIDE) != GIF_OK)
                return state.SkipWithError("giflib failed");
        benchmark::DoNotOptimize(buffer);
        DGifCloseFile(gif, &error);
    }
    state.SetItemsProcessed(state.iterations() * SIDE * SIDE);
}
BENCHMARK(BM_GiflibDecodeBlocks)->Unit(benchmark::kMillisecond);

// range(0): 1 for the interlaced twin, decoded with the interlaced setting on.
void BM_LoadGifForeground(benchmark::State &state)
{
    if (!Setup())
        return state.SkipWithError("no test picture");
    settings.interlaced = state.range(0) == 1;
    const std::string &file = settings.interlaced ? interlacedFile : benchFile;
    for (auto _ : state) {
        ImageRecord *record = LoadGif(file.c_str(), 0);
        if (!record)
            return state.SkipWithError("load failed");
        state.PauseTiming();
        ReleaseImage(record);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * SIDE * SIDE);
}
BENCHMARK(BM_LoadGifForeground)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DrawViewBottom(benchmark::State &state)
{
    if (!Setup())
        return state.SkipWithError("no test picture");
    ImageRecord *record = LoadGif(benchFile.c_str(), 0);
    if (!record)
        return state.SkipWithError("load failed");
    for (auto _ : state)
        DrawView(record, 0, SIDE);          // clamped to the last rows every time
    ReleaseImage(record);
}
BENCHMARK(BM_DrawViewBottom)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CloseBuf();
    if (!benchFile.empty()) {
        std::remove(benchFile.c_str());
        std::remove(interlacedFile.c_str());
    }
    return 0;
}
