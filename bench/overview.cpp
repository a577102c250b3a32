// The overview with 1,000 names. A makes the first screenful of thumbnails (30 at
// 640 x 480) from the files, as the overview's idle work does (shown in the cube as
// they come), and with shared_palette also the screen's own palette that follows; B decodes the same 30 files with giflib alone (DGifSlurp). Appear is the
// overview drawn with its placeholders, before any thumbnail is made. PaletteError
// compares the two palettes the thumbnails may share, the fixed cube and the screen's
// own median cut, by the mean squared error (per channel, 8-bit) of the thumbnails of
// seven of the test pictures (tests/data/gifs) as shown against their true colours.
//   bench_overview
// LUMORAMA_BENCH_PAIRS sets the number of pairs.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/reset.h"
#include "base/screen.h"
#include "base/settings.h"
#include "commands/overview.h"
#include "commands/thumbnails.h"
#include "pairs.h"
#include "photo.h"
#include "pictures.h"
#include "platform/devices/devices.h"
#include "platform/kernel/graphics.h"
#include "platform/platform.h"
#include "store/images.h"
#include "view/colour.h"
#include "workdir.h"

namespace {

constexpr int NAMES = 1000, FILES = 30;
std::string workDir;
std::vector<std::string> names;
std::vector<char *> texts;

bool Setup()
{
    static bool done, ok;
    if (!FirstSetUp(done, ok, workDir))
        return ok;
    ok = true;
    // Thirty photo-like pictures of 640 x 640 and 800 x 800 and plasma of 1000 x 1000,
    // the other names links to them.
    for (int i = 0; i < FILES && ok; i++) {
        std::string path = workDir + "/p" + std::to_string(i) + ".gif";
        ok = i % 3 == 2 ? WritePicture(path, 1000, PICTURE_PLASMA, TABLE_DISTINCT)
                        : WritePhoto(path, i % 3 ? 800 : 640, false, 0);
    }
    for (int i = 0; i < NAMES && ok; i++) {
        std::string path = workDir + "/n" + std::to_string(i) + ".gif";
        std::string target = workDir + "/p" + std::to_string(i % FILES) + ".gif";
        ok = link(target.c_str(), path.c_str()) == 0;
        names.push_back(path);
    }
    PlatformUseHeadless(nullptr);
    return ok;
}

bool OpenWith1000Names()
{
    ResetAllState();
    PlatformUseHeadless(nullptr);
    if (!GraphicsOpenMode(2))
        return false;
    screenWidth = uint16_t(getmaxx() + 1);
    screenHeight = uint16_t(getmaxy() + 1);
    settings.fileLimit = NAMES;
    ResetImageTable();
    for (char *t : texts)
        free(t);
    texts.clear();
    for (const std::string &n : names) {
        texts.push_back(strdup(n.c_str()));
        AddImage(texts.back(), nullptr);
    }
    return imageTable.count == NAMES;
}

void OverviewFirstScreen(benchmark::State &state)
{
    if (!Setup() || !OpenWith1000Names())
        return state.SkipWithError("no files or no mode");
    bool withPalette = state.range(0) != 0;
    OverviewGrid g = OverviewLayout();
    int screen = g.columns * g.rows;
    bool ok = true;
    for (auto _ : state) {
        PairMedians m = TimePairs(
            PairsOr(7),
            [&] {
                Thumb thumbs[64];
                for (int i = 0; i < screen; i++)
                    ok = (thumbs[i] = MakeThumb(names[size_t(i)].c_str())).state == THUMB_READY && ok;
                uint8_t palette[256][3];
                if (withPalette)
                    ok = SharedPalette(thumbs, screen, OVERVIEW_REGISTERS, palette) > 0 && ok;
            },
            [&] {
                for (int i = 0; i < screen; i++) {
                    int error = 0;
                    GifFileType *gif = DGifOpenFileName(names[size_t(i)].c_str(), &error);
                    ok = gif && DGifSlurp(gif) == GIF_OK && ok;
                    if (gif)
                        DGifCloseFile(gif, &error);
                }
            },
            [] { ResetThumbs(); });
        ReportPair(state, m);
    }
    state.counters["thumbnails"] = screen;
    if (!ok)
        state.SkipWithError("a thumbnail or a decoding failed");
}

// The overview drawn at once over 1,000 names: placeholders only, then Escape.
void OverviewAppears(benchmark::State &state)
{
    if (!Setup() || !OpenWith1000Names())
        return state.SkipWithError("no files or no mode");
    for (auto _ : state) {
        ResetThumbs();
        PlatformQueueKey(27, 1);
        double start = ThreadSeconds();
        benchmark::DoNotOptimize(RunOverview());
        state.SetIterationTime(ThreadSeconds() - start);
    }
}

double ShownError(const Thumb *thumbs, int count, uint8_t palette[][3], int n)
{
    double sum = 0;
    long pixels = 0;
    for (int k = 0; k < count; k++)
        for (int i = 0; i < thumbs[k].width * thumbs[k].height; i++) {
            const uint8_t *p = thumbs[k].rgb + size_t(i) * 3;
            long best = -1;
            int at = 0;
            for (int j = 0; j < n; j++) {
                long d = 0;
                for (int c = 0; c < 3; c++)
                    d += long(palette[j][c] - p[c]) * (palette[j][c] - p[c]);
                if (best < 0 || d < best)
                    best = d, at = j;
            }
            for (int c = 0; c < 3; c++) {
                double shown = To6Bit(palette[at][c]) * 255.0 / 63;
                sum += (shown - p[c]) * (shown - p[c]);
            }
            pixels++;
        }
    return pixels ? sum / (pixels * 3.0) : 0;
}

void PaletteError(benchmark::State &state)
{
    std::string folder = std::string(__FILE__);
    folder = folder.substr(0, folder.rfind('/')) + "/../tests/data/gifs/";
    const char *files[] = {"bricks-dither.gif", "bricks-nodither.gif", "harvesters.gif", "hat.gif",
                           "hibiscus.regular.gif", "hippopotamus.regular.gif", "tk-logo-large.gif"};
    ResetAllState();
    PlatformUseHeadless(nullptr);
    Thumb thumbs[8];
    int n = 0;
    for (const char *f : files) {
        Thumb t = MakeThumb((folder + f).c_str());
        if (t.state == THUMB_READY)
            thumbs[n++] = t;
    }
    if (n == 0)
        return state.SkipWithError("no sample files");
    uint8_t cube[256][3], shared[256][3];
    int cubeCount = CubePalette(cube), sharedCount = 0;
    for (auto _ : state)
        sharedCount = SharedPalette(thumbs, n, OVERVIEW_REGISTERS, shared);
    state.counters["files"] = n;
    state.counters["cube_mse"] = ShownError(thumbs, n, cube, cubeCount);
    state.counters["shared_mse"] = ShownError(thumbs, n, shared, sharedCount);
}

}  // namespace

BENCHMARK(OverviewFirstScreen)->ArgName("shared_palette")->DenseRange(0, 1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(OverviewAppears)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PaletteError)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    PinToOneCore();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ResetThumbs();
    RemoveBenchDir(workDir);
    return 0;
}
