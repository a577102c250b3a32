// The foreground load with its progressive drawing next to giflib's own decoding of the
// same file (DGifSlurp), and the redraw of the bottom of a 3000 x 3000 picture at
// 1024 x 768 next to one memory copy of the view's bytes (and the copy of the view's
// rows alone next to that memcpy).
//
// Every case times its two sides in turn, A B A B ..., pinned to one processor, and
// reports the medians and their ratio (A/B): run it as it is, e.g.
//   bench_loader --benchmark_filter=Load/side:3000
// The cases of the load: side 3000 or 500; store 2 (expanded memory) or 3 (the buffer
// file); a plasma-like picture or noise; a table of distinct colours (stored as they
// are) or one with repeated entries (compressed and translated). LoadOverDecoding
// sets the same load beside giflib's bare decoding of the same blocks: what the store
// and the drawing cost. LUMORAMA_BENCH_PAIRS sets the number of pairs.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/video.h"
#include "base/settings.h"
#include "pairs.h"
#include "photo.h"
#include "pictures.h"
#include "platform/devices/devices.h"
#include "platform/kernel/graphics.h"
#include "platform/platform.h"
#include "store/emsaccess.h"
#include "store/images.h"
#include "store/rowstore.h"
#include "view/loader.h"
#include "view/view.h"
#include "workdir.h"

namespace {

std::string workDir;

std::string PictureFile(int side, int pattern, int table)
{
    return workDir + "/" + PatternName(pattern) + "-" + TableName(table) + "-" +
           std::to_string(side) + ".gif";
}

std::string InterlacedFile()
{
    return workDir + "/interlaced-3000.gif";
}

bool Setup()
{
    static bool done, ok;
    if (!FirstSetUp(done, ok, workDir))
        return ok;
    ok = true;
    for (int side : {3000, 500})
        for (int picture : {PICTURE_PLASMA, PICTURE_NOISE})
            for (int table : {TABLE_DISTINCT, TABLE_REPEATS})
                ok = ok && WritePicture(PictureFile(side, picture, table), side, picture, table);
    ok = ok && WritePhoto(InterlacedFile(), 3000, true, 16);
    PlatformUseHeadless(nullptr);
    ok = ok && GraphicsOpenMode(4);
    screenWidth = uint16_t(getmaxx() + 1);
    screenHeight = uint16_t(getmaxy() + 1);
    settings.bufferDirectory = workDir;
    return ok;
}

// A fresh, empty row store of the kind; loads pass that kind too.
bool UseStore(int kind)
{
    CloseBuf();
    ResetEmsAccess();
    ResetEmm(EMM_DEFAULT_PAGES);
    settings.storageKind = uint8_t(kind);
    return InitBuf(kind) == 0;
}

int Pairs(int side)
{
    return PairsOr(side >= 3000 ? 31 : 301);
}

bool SlurpWithGiflib(const std::string &file)
{
    int error = 0;
    GifFileType *gif = DGifOpenFileName(file.c_str(), &error);
    bool ok = gif && DGifSlurp(gif) == GIF_OK;
    if (gif) {
        benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits);
        DGifCloseFile(gif, &error);
    }
    return ok;
}

// The bare decoding: blocks of whole rows into one buffer, as the loader asks for them,
// nothing kept.
bool DecodeBlocksWithGiflib(const std::string &file)
{
    static GifPixelType buffer[BLOCK_CAPACITY];
    int error = 0;
    GifFileType *gif = DGifOpenFileName(file.c_str(), &error);
    GifRecordType type;
    bool ok = gif && DGifGetRecordType(gif, &type) == GIF_OK && type == IMAGE_DESC_RECORD_TYPE &&
              DGifGetImageDesc(gif) == GIF_OK;
    int width = ok ? gif->Image.Width : 1, height = ok ? gif->Image.Height : 0;
    int rows = RowsPerBlock(width, height);
    for (int y = 0; ok && y < height; y += rows)
        ok = DGifGetLine(gif, buffer, std::min(rows, height - y) * width) == GIF_OK;
    benchmark::DoNotOptimize(buffer);
    if (gif)
        DGifCloseFile(gif, &error);
    return ok;
}

// A: LoadGif in the foreground (released after the timing); B: DGifSlurp, or with
// bare, the bare decoding (what the store and the drawing add to it).
void LoadPair(benchmark::State &state, const std::string &file, int kind, int pairs,
              bool bare = false)
{
    if (!Setup() || !UseStore(kind))
        return state.SkipWithError("no pictures or no store");
    ImageRecord *record = nullptr;
    bool ok = true;
    for (auto _ : state) {
        PairMedians m = TimePairs(
            pairs, [&] { ok = (record = LoadGif(file.c_str(), 0)) != nullptr && ok; },
            [&] { ok = (bare ? DecodeBlocksWithGiflib(file) : SlurpWithGiflib(file)) && ok; },
            [&] {
                if (record)
                    ReleaseImage(record);
                record = nullptr;
            });
        ReportPair(state, m);
    }
    if (!ok)
        state.SkipWithError("a load failed");
    settings.interlaced = false;
}

void Load(benchmark::State &state)
{
    Setup();                                // the pictures' folder
    int side = int(state.range(0));
    std::string file = PictureFile(side, int(state.range(2)), int(state.range(3)));
    LoadPair(state, file, int(state.range(1)), Pairs(side));
}
BENCHMARK(Load)
    ->ArgNames({"side", "store", "noise", "repeats"})
    ->ArgsProduct({{3000, 500}, {STORE_EMS, STORE_FILE}, {0, 1}, {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The load next to the bare decoding of the same blocks.
void LoadOverDecoding(benchmark::State &state)
{
    Setup();
    int side = int(state.range(0));
    std::string file = PictureFile(side, int(state.range(2)), int(state.range(3)));
    LoadPair(state, file, int(state.range(1)), Pairs(side), true);
}
BENCHMARK(LoadOverDecoding)
    ->ArgNames({"side", "store", "noise", "repeats"})
    ->ArgsProduct({{3000}, {STORE_EMS, STORE_FILE}, {0, 1}, {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The interlaced twin of a photo-like picture, decoded with the interlaced setting on.
void LoadInterlaced(benchmark::State &state)
{
    Setup();
    settings.interlaced = true;
    LoadPair(state, InterlacedFile(), int(state.range(0)), Pairs(3000));
}
BENCHMARK(LoadInterlaced)
    ->ArgNames({"store"})
    ->Arg(STORE_EMS)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A: DrawView of a 1024 x 768 view of 3000 x 3000 at the bottom; B: one memcpy of the
// view's bytes (view width x view rows), or with rows:1, of the whole rows in view
// (image width x view rows), which a store of whole rows holds them in. The headless
// screen presents nothing, so the present costs nothing here.
void DrawViewBottom(benchmark::State &state)
{
    int kind = int(state.range(0));
    bool wholeRows = state.range(1) != 0;
    if (!Setup() || !UseStore(kind))
        return state.SkipWithError("no pictures or no store");
    ImageRecord *record = LoadGif(PictureFile(3000, PICTURE_PLASMA, TABLE_REPEATS).c_str(), 0);
    if (!record || BufferPlaceOf(record->blocks[0]) != kind)
        return state.SkipWithError("load failed");
    zoomFactor = 1.0f;
    DrawView(record, 0, 3000);              // clamped to the last rows every time
    size_t bytes = size_t(wholeRows ? record->width : viewWidth) * (viewLastRow + 1);
    std::vector<uint8_t> source(bytes, 7), target(bytes);
    bool ok = true;
    for (auto _ : state) {
        PairMedians m = TimePairs(
            2001, [&] { ok = DrawView(record, 0, 3000) == 0 && ok; },
            [&] {
                std::memcpy(target.data(), source.data(), bytes);
                benchmark::DoNotOptimize(target.data());
                benchmark::ClobberMemory();
            });
        ReportPair(state, m, true);
    }
    state.counters["bytes"] = double(bytes);
    if (!ok)
        state.SkipWithError("DrawView failed");
    ReleaseImage(record);
}
BENCHMARK(DrawViewBottom)
    ->ArgNames({"store", "rows"})
    ->ArgsProduct({{STORE_EMS, STORE_FILE}, {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The floor under DrawViewBottom: A copies the same view's rows (819 of every 3000 bytes,
// 737 rows) from a picture in one piece of memory into rows 1024 apart, as the view
// does; B is the same one memcpy of the view's bytes.
void ViewRowsCopy(benchmark::State &state)
{
    const size_t side = 3000, columns = 819, rows = 737, pitch = 1024;
    std::vector<uint8_t> picture(side * side, 7), screen(pitch * 768), target(columns * rows);
    const uint8_t *bottom = picture.data() + (side - rows) * side;
    for (auto _ : state) {
        PairMedians m = TimePairs(
            2001,
            [&] {
                PlatformCopyRows(screen.data() + 3, pitch, bottom, side, columns, rows);
                benchmark::DoNotOptimize(screen.data());
                benchmark::ClobberMemory();
            },
            [&] {
                std::memcpy(target.data(), picture.data(), target.size());
                benchmark::DoNotOptimize(target.data());
                benchmark::ClobberMemory();
            });
        ReportPair(state, m, true);
    }
}
BENCHMARK(ViewRowsCopy)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    PinToOneCore();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CloseBuf();
    RemoveBenchDir(workDir);
    return 0;
}
