// Puzzle moves and random swaps over a full 1024 x 768 view with 6 tiles a side, bare
// and with the input polls of the effects' loops (headless, virtual clock).
#include <benchmark/benchmark.h>

#include "app/video.h"
#include "effects/puzzle.h"
#include "effects/tiles.h"
#include "platform/kernel/graphics.h"
#include "platform/platform.h"
#include "view/view.h"

namespace {

// The view of a picture as large as the screen allows at 1024 x 768.
void OpenScreen()
{
    ResetGraphics();
    PlatformUseHeadless(nullptr);
    ResetPlatform();
    GraphicsOpenMode(4);
    screenWidth = 1024;
    screenHeight = 768;
    viewLeft = 3;
    viewTop = 29;
    viewWidth = 819;
    viewLastRow = 736;
    ResetTiles();
    std::vector<uint8_t> row(4 + 1024);
    SetBlockHeader(row.data(), 1024, 1);
    for (int y = 0; y < 768; y++) {
        for (int x = 0; x < 1024; x++)
            row[4 + x] = uint8_t(x * 7 + y * 13);
        putimage(0, y, row.data(), COPY_PUT);
    }
}

// The hole goes right and back: every turn is a move of a 136 x 122 tile.
void BM_PuzzleMove(benchmark::State &state)
{
    OpenScreen();
    TileGrid grid = TileSize();
    int column = 2, row = 2, d = 1;
    for (auto _ : state) {
        PuzzleMove(grid, d, &column, &row);
        d = 1 - d;
    }
    state.counters["moves/s"] = benchmark::Counter(double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
    closegraph();
}
BENCHMARK(BM_PuzzleMove);

void BM_RandomSwap(benchmark::State &state)
{
    OpenScreen();
    TileGrid grid = TileSize();
    for (auto _ : state)
        SwapTiles(grid, PlatformRand() % 6, PlatformRand() % 6, PlatformRand() % 6,
                  PlatformRand() % 6);
    state.counters["swaps/s"] = benchmark::Counter(double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
    closegraph();
}
BENCHMARK(BM_RandomSwap);

// The effects' own loops: 250 turns a run, each polling the buttons and the keys.
void Loop(benchmark::State &state, void (*run)(), const char *name)
{
    OpenScreen();
    const int turns = 250;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < turns; i++)
            PlatformQueueKey('x', 45);
        PlatformQueueKey(27, 1);
        state.ResumeTiming();
        run();
    }
    state.counters[name] = benchmark::Counter(double(state.iterations()) * turns,
                                              benchmark::Counter::kIsRate);
    closegraph();
}

void BM_RunPuzzle(benchmark::State &state) { Loop(state, RunPuzzle, "turns/s"); }
void BM_RunRandomSwaps(benchmark::State &state) { Loop(state, RunRandomSwaps, "swaps/s"); }
BENCHMARK(BM_RunPuzzle);
BENCHMARK(BM_RunRandomSwaps);

} // namespace

BENCHMARK_MAIN();
