// The fitted view of a 3000 x 3000 picture next to the picture's decoding: A draws the
// view fitted (the reduction reads every block of the row store once, averages and
// maps the means onto the picture's registers, and puts the result on the screen), B
// decodes the same file with giflib alone (DGifSlurp), and Load is the viewer's own
// foreground load for comparison. The cases: the view of 640 x 480 or 1024 x 768; a
// plasma-like picture, noise, or a photo-like one; expanded memory or the buffer file.
//   bench_fit --benchmark_filter=Fit
// LUMORAMA_BENCH_PAIRS sets the number of pairs.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <string>

#include "pairs.h"
#include "photo.h"
#include "pictures.h"
#include "platform/devices/devices.h"
#include "platform/kernel/graphics.h"
#include "platform/platform.h"
#include "base/settings.h"
#include "app/video.h"
#include "store/emsaccess.h"
#include "store/images.h"
#include "store/rowstore.h"
#include "view/fit.h"
#include "view/loader.h"
#include "view/view.h"
#include "workdir.h"

namespace {

std::string workDir;
enum { PLASMA, NOISE, PHOTO };

std::string PictureFile(int picture)
{
    const char *names[] = {"plasma", "noise", "photo"};
    return workDir + "/" + names[picture] + "-3000.gif";
}

bool Setup()
{
    static bool done, ok;
    if (!FirstSetUp(done, ok, workDir))
        return ok;
    ok = WritePicture(PictureFile(PLASMA), 3000, PICTURE_PLASMA, TABLE_DISTINCT) &&
         WritePicture(PictureFile(NOISE), 3000, PICTURE_NOISE, TABLE_DISTINCT) &&
         WritePhoto(PictureFile(PHOTO), 3000, false, 0);
    PlatformUseHeadless(nullptr);
    settings.bufferDirectory = workDir;
    return ok;
}

bool UseMode(int mode)
{
    if (!GraphicsOpenMode(mode))
        return false;
    screenWidth = uint16_t(getmaxx() + 1);
    screenHeight = uint16_t(getmaxy() + 1);
    return true;
}

bool UseStore(int kind)
{
    CloseBuf();
    ResetEmsAccess();
    ResetEmm(EMM_DEFAULT_PAGES);
    settings.storageKind = uint8_t(kind);
    return InitBuf(kind) == 0;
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

// A: DrawView fitted; B: DGifSlurp of the file, or with load, LoadGif in the foreground.
void FitPair(benchmark::State &state, bool load)
{
    int mode = int(state.range(0)), picture = int(state.range(1)), kind = int(state.range(2));
    if (!Setup() || !UseMode(mode) || !UseStore(kind))
        return state.SkipWithError("no pictures, mode or store");
    std::string file = PictureFile(picture);
    SetFitting(false);
    ImageRecord *record = LoadGif(file.c_str(), 0);
    if (!record)
        return state.SkipWithError("load failed");
    SetFitting(true);
    ImageRecord *loaded = nullptr;
    bool ok = true;
    for (auto _ : state) {
        PairMedians m = TimePairs(
            PairsOr(21), [&] { ok = DrawView(record, 0, 0) == 0 && ok; },
            [&] {
                if (!load) {
                    ok = SlurpWithGiflib(file) && ok;
                    return;
                }
                SetFitting(false);
                ok = (loaded = LoadGif(file.c_str(), 0)) != nullptr && ok;
                SetFitting(true);
            },
            [&] {
                if (loaded)
                    ReleaseImage(loaded);
                loaded = nullptr;
            });
        ReportPair(state, m);
    }
    DrawView(record, 0, 0);
    state.counters["view_width"] = viewWidth;
    state.counters["view_rows"] = viewLastRow + 1;
    if (!ok)
        state.SkipWithError("a drawing or a decoding failed");
    ReleaseImage(record);
    SetFitting(false);
}

void FitOverDecoding(benchmark::State &state) { FitPair(state, false); }
void FitOverLoad(benchmark::State &state) { FitPair(state, true); }

BENCHMARK(FitOverDecoding)
    ->ArgNames({"mode", "picture", "store"})
    ->ArgsProduct({{2, 4}, {PLASMA, NOISE, PHOTO}, {STORE_EMS, STORE_FILE}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(FitOverLoad)
    ->ArgNames({"mode", "picture", "store"})
    ->ArgsProduct({{2}, {PLASMA, PHOTO}, {STORE_EMS}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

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
