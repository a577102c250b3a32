// Costs of the platform layer: an input poll of the headless driver, a snapshot of the
// largest screen, a directory search.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/display/driver.h"
#include "platform/platform.h"
#include "workdir.h"

static void BM_HeadlessKeyPoll(benchmark::State &state)
{
    PlatformUseHeadless(nullptr);
    for (auto _ : state) {
        benchmark::DoNotOptimize(PlatformKeyAvailable());
        // This check runs inside the timed loop, so each iteration's figure includes one clock
        // reading as well as the poll.
        if (PlatformMillis() > 500000)
            ResetPlatform();            // stay clear of the no-input limit
    }
    ResetPlatform();
}
BENCHMARK(BM_HeadlessKeyPoll);

static void BM_Snapshot1024x768(benchmark::State &state)
{
    std::vector<uint8_t> pixels(1024 * 768), palette(768);
    // Column / 4 and row / 3 each span 0 to 255, so their XOR fits a byte: i = 1030 is column 6 of
    // row 1 and gives 1 ^ 0 = 1.
    for (size_t i = 0; i < pixels.size(); i++)
        pixels[i] = uint8_t((i % 1024) / 4 ^ (i / 1024) / 3);
    // 256 triples with components from 0 to 63; entry 21 starts at byte 63 and holds 63, 0, 1.
    for (size_t i = 0; i < palette.size(); i++)
        palette[i] = uint8_t(i % 64);
    std::string dir = MakeBenchDir();
    if (dir.empty())
        return;
    std::string path = dir + "/snap.gif";
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteScreenGif(path, pixels.data(), palette.data(), 1024, 768));
    RemoveBenchDir(dir);
}
BENCHMARK(BM_Snapshot1024x768)->Unit(benchmark::kMillisecond);

static void BM_FindFiles(benchmark::State &state)
{
    std::string dir = MakeBenchDir();
    if (dir.empty())
        return;
    // Odd numbers get .gif, so 500 of the 1000 empty files are candidates and the rest must be
    // passed over.
    for (int i = 0; i < 1000; i++) {
        std::string name = dir + "/picture" + std::to_string(i) +
                           (i % 2 ? ".gif" : ".txt");
        if (FILE *f = std::fopen(name.c_str(), "w"))
            std::fclose(f);
    }
    // The capitals differ from the files' .gif, so a match depends on the search ignoring case.
    std::string pattern = dir + "/*.GIF";
    for (auto _ : state) {
        // A new vector each time keeps results from piling up, and its allocations count in the
        // timing.
        std::vector<std::string> names;
        PlatformFindFiles(pattern.c_str(), names);
        benchmark::DoNotOptimize(names.data());
    }
    RemoveBenchDir(dir);
}
BENCHMARK(BM_FindFiles)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
