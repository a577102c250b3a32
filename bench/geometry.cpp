// The quarter turn, the two flips, the resize and the save of a 3000 x 3000 picture
// held in expanded memory and in the buffer file, next to a plain in-memory transpose
// of the same 9 MB and giflib encoding the same pixels. bench/geometry.sh runs this
// beside gifsicle on the same file.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/video.h"
#include "base/settings.h"
#include "commands/flips.h"
#include "commands/resize.h"
#include "commands/save.h"
#include "photo.h"
#include "platform/devices/devices.h"
#include "platform/kernel/graphics.h"
#include "platform/platform.h"
#include "store/emsaccess.h"
#include "store/images.h"
#include "store/rowstore.h"
#include "ui/menu.h"
#include "view/loader.h"
#include "workdir.h"

namespace {

// Side of the square test picture in pixels. WritePhoto, the plain transpose, giflib's encoding
// and the byte counts all use it, so one iteration stands for 3000 * 3000 = 9,000,000 bytes
// throughout.
constexpr int SIDE = 3000;

std::string workDir, benchFile, outFile;

// Runs its body once and hands later callers the stored result. The paths are empty until then, so
// a benchmark that needs the picture calls this before LoadInto.
bool Setup()
{
    static bool done, ok;
    if (!FirstSetUp(done, ok, workDir))
        return ok;
    const char *kept = std::getenv("LUMORAMA_BENCH_GIF");
    // A path in the environment variable, if not empty, replaces the one in the work folder. The
    // picture is written there as well, and main then leaves it in place.
    benchFile = kept && *kept ? kept : workDir + "/picture.gif";
    outFile = workDir + "/out.gif";
    PlatformUseHeadless(nullptr);
    ok = WritePhoto(benchFile, SIDE, false, 0) && GraphicsOpenMode(2);
    screenWidth = 640;
    screenHeight = 480;
    LayoutPanel();
    settings.bufferDirectory = workDir;
    return ok;
}

// A fresh row store of the kind with the picture loaded into it.
ImageRecord *LoadInto(int kind)
{
    // The old store is closed before the expanded memory under it is reset, and InitBuf comes last
    // because it builds on both the fresh memory and the storage kind. The file kind gets 0 pages.
    CloseBuf();
    ResetEmsAccess();
    ResetEmm(kind == STORE_EMS ? 16384 : 0);
    settings.storageKind = uint8_t(kind);
    if (InitBuf(kind) != 0)
        return nullptr;
    return LoadGif(benchFile.c_str(), 0);
}

// Times change on one record loaded beforehand, so each iteration works on the result of the one
// before: four quarter turns or two flips bring the picture back. The picture is square, so a turn
// keeps its dimensions. These functions return 1 for success, unlike ResizeGif and SaveGif, which
// return 0.
void Change(benchmark::State &state, int (*change)(ImageRecord *))
{
    if (!Setup())
        return state.SkipWithError("no test picture");
    ImageRecord *record = LoadInto(int(state.range(0)));
    if (!record)
        return state.SkipWithError("load failed");
    for (auto _ : state)
        if (change(record) != 1)
            return state.SkipWithError("the change failed");
    // iterations() is 64 bits wide and comes first, so the product does not overflow an int: 300
    // iterations already make 2,700,000,000.
    state.SetBytesProcessed(state.iterations() * SIDE * SIDE);
    ReleaseImage(record);
    CloseBuf();
}

void BM_Rotate90(benchmark::State &state) { Change(state, Rotate90); }
void BM_HorzFlip(benchmark::State &state) { Change(state, HorzFlip); }
void BM_VertFlip(benchmark::State &state) { Change(state, VertFlip); }
BENCHMARK(BM_Rotate90)->Arg(STORE_EMS)->Arg(STORE_FILE)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HorzFlip)->Arg(STORE_EMS)->Arg(STORE_FILE)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VertFlip)->Arg(STORE_EMS)->Arg(STORE_FILE)->Unit(benchmark::kMillisecond);

// The plain counter-clockwise transpose of 9 MB in memory, for scale.
void BM_PlainTranspose(benchmark::State &state)
{
    std::vector<uint8_t> in(size_t(SIDE) * SIDE), out(in.size());
    for (size_t i = 0; i < in.size(); i++)
        in[i] = uint8_t(i * 31);
    for (auto _ : state) {
        // Reads along rows and writes down columns, each write 3000 bytes before the last. The top
        // right pixel (x 2999, y 0) lands at index 0, the top left one at 2999 * 3000 = 8,997,000.
        for (int y = 0; y < SIDE; y++)
            for (int x = 0; x < SIDE; x++)
                out[size_t(SIDE - 1 - x) * SIDE + y] = in[size_t(y) * SIDE + x];
        // Together these two calls keep the compiler from dropping the writes to a buffer that
        // nothing reads.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * SIDE * SIDE);
}
BENCHMARK(BM_PlainTranspose)->Unit(benchmark::kMillisecond);

// 3000 x 3000 to 1500 x 1500 with SPEED (0) and PRECISION (1), expanded memory.
void BM_Resize(benchmark::State &state)
{
    if (!Setup())
        return state.SkipWithError("no test picture");
    ImageRecord *record = LoadInto(STORE_EMS);
    if (!record)
        return state.SkipWithError("load failed");
    // The table borrows the string's buffer, so benchFile must not be reassigned while this entry
    // is in use.
    imageTable.names[0] = const_cast<char *>(benchFile.c_str());
    char option = state.range(0) ? 'p' : 's';
    for (auto _ : state)
        if (ResizeGif(benchFile.c_str(), outFile.c_str(), record, 1500, 1500, option) != 0)
            return state.SkipWithError("the resize failed");
    ReleaseImage(record);
    CloseBuf();
}
BENCHMARK(BM_Resize)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State &state)
{
    if (!Setup())
        return state.SkipWithError("no test picture");
    ImageRecord *record = LoadInto(STORE_EMS);
    if (!record)
        return state.SkipWithError("load failed");
    for (auto _ : state)
        if (SaveGif(record, benchFile.c_str(), outFile.c_str(), MODE_SAVE) != 0)
            return state.SkipWithError("the save failed");
    state.SetBytesProcessed(state.iterations() * SIDE * SIDE);
    ReleaseImage(record);
    CloseBuf();
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

// giflib alone: the same pixels, block by block as the save passes them.
void BM_GiflibEncode(benchmark::State &state)
{
    if (!Setup())
        return state.SkipWithError("no test picture");
    int error = 0;
    GifFileType *in = DGifOpenFileName(benchFile.c_str(), &error);
    if (!in || DGifSlurp(in) != GIF_OK)
        return state.SkipWithError("giflib failed");
    // Copied out because DGifCloseFile frees the raster. The decoding stays outside the timing.
    std::vector<uint8_t> pixels(in->SavedImages[0].RasterBits,
                                in->SavedImages[0].RasterBits + size_t(SIDE) * SIDE);
    DGifCloseFile(in, &error);
    // The colours stay zero, which does not matter here: the encoder compresses the indices, not
    // the colours.
    ColorMapObject *map = GifMakeMapObject(256, nullptr);
    // Whole rows only. BLOCK_CAPACITY must be at least SIDE, or rows is 0 and the loop below never
    // advances.
    int rows = BLOCK_CAPACITY / SIDE;
    for (auto _ : state) {
        int error = 0;
        GifFileType *out = EGifOpenFileName(outFile.c_str(), false, &error);
        // Selects GIF87a, and has to precede the screen descriptor, which writes the header.
        EGifSetGifVersion(out, false);
        bool ok = EGifPutScreenDesc(out, SIDE, SIDE, 8, 0, map) == GIF_OK &&
                  EGifPutImageDesc(out, 0, 0, SIDE, SIDE, false, nullptr) == GIF_OK;
        // The last block is cut to the rows left: with 7 rows a block, the final call would pass 4
        // rows, 12,000 pixels.
        for (int y = 0; ok && y < SIDE; y += rows)
            ok = EGifPutLine(out, &pixels[size_t(y) * SIDE], std::min(rows, SIDE - y) * SIDE) == GIF_OK;
        // The close stands first in the condition so that it also runs after a failed write.
        if (EGifCloseFile(out, &error) != GIF_OK || !ok)
            return state.SkipWithError("giflib failed");
    }
    GifFreeMapObject(map);
    state.SetBytesProcessed(state.iterations() * SIDE * SIDE);
}
BENCHMARK(BM_GiflibEncode)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The buffer file lives in the work folder, so the store is closed before rmdir, which removes
    // only an empty folder.
    CloseBuf();
    // Still empty when no benchmark that ran called Setup, for instance with a filter for
    // BM_PlainTranspose alone.
    if (!workDir.empty()) {
        std::remove(outFile.c_str());
        // True only if the path begins with the work folder, which spares a picture kept
        // elsewhere.
        if (benchFile.rfind(workDir, 0) == 0)
            std::remove(benchFile.c_str());
        rmdir(workDir.c_str());
    }
    return 0;
}
