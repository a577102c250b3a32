// Moving whole 32736-byte blocks through the row store, in expanded memory and in the
// buffer file, next to a plain memory copy of the same bytes. One iteration writes and
// reads back every block of a 1024 x 768 picture (25 blocks of 31 rows).
//
// ReadBlocks times reading alone the way DrawView reads, every block in turn into one
// block buffer, in turn with memcpy of the same blocks into one buffer (A B A B on one
// processor); its B/A is the read's speed as a share of memcpy's.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/settings.h"
#include "pairs.h"
#include "platform/devices/devices.h"
#include "store/emsaccess.h"
#include "store/rowstore.h"
#include "workdir.h"

constexpr int BLOCKS = 25;

static std::vector<uint8_t> Picture(int blocks = BLOCKS)
{
    std::vector<uint8_t> bytes(size_t(blocks) * BUF_CAPACITY);
    uint32_t x = 1;
    for (uint8_t &b : bytes) {
        x = x * 1103515245u + 12345u;
        b = uint8_t(x >> 16);
    }
    return bytes;
}

static void Count(benchmark::State &state)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * 2 * BLOCKS * BUF_CAPACITY);
}

static void PlainCopy(benchmark::State &state)
{
    std::vector<uint8_t> source = Picture(), kept(source.size()), back(source.size());
    for (auto _ : state) {
        for (int k = 0; k < BLOCKS; k++)
            std::memcpy(&kept[size_t(k) * BUF_CAPACITY], &source[size_t(k) * BUF_CAPACITY],
                        BUF_CAPACITY);
        for (int k = 0; k < BLOCKS; k++)
            std::memcpy(&back[size_t(k) * BUF_CAPACITY], &kept[size_t(k) * BUF_CAPACITY],
                        BUF_CAPACITY);
        benchmark::DoNotOptimize(back.data());
        benchmark::ClobberMemory();
    }
    Count(state);
}

static void ThroughStore(benchmark::State &state, int kind)
{
    std::vector<uint8_t> source = Picture(), back(source.size());
    int handles[BLOCKS];
    for (int &handle : handles)
        handle = AllocBuf(BUF_CAPACITY, kind);
    if (BufferPlaceOf(handles[0]) != kind) {
        state.SkipWithError("the store did not place the buffers where asked");
        return;
    }
    for (auto _ : state) {
        for (int k = 0; k < BLOCKS; k++)
            if (WriteBuf(handles[k], &source[size_t(k) * BUF_CAPACITY], 0, BUF_CAPACITY) < 0)
                state.SkipWithError("WriteBuf failed");
        for (int k = 0; k < BLOCKS; k++)
            if (ReadBuf(handles[k], &back[size_t(k) * BUF_CAPACITY], 0, BUF_CAPACITY) < 0)
                state.SkipWithError("ReadBuf failed");
        benchmark::DoNotOptimize(back.data());
        benchmark::ClobberMemory();
    }
    if (back != source)
        state.SkipWithError("the blocks came back changed");
    Count(state);
}

static void ExpandedMemory(benchmark::State &state)
{
    CloseBuf();
    ResetEmsAccess();
    ResetEmm(4096);
    InitBuf(STORE_EMS);
    ThroughStore(state, STORE_EMS);
    CloseBuf();
}

static void BufferFile(benchmark::State &state)
{
    std::string dir = MakeBenchDir();
    if (dir.empty()) {
        state.SkipWithError("no temporary directory");
        return;
    }
    CloseBuf();
    settings.bufferDirectory = dir;
    InitBuf(STORE_FILE);
    ThroughStore(state, STORE_FILE);
    CloseBuf();
    RemoveBenchDir(dir);
}

// One block written and read again and again: the mapping stays, nothing is copied
// but the caller's bytes.
static void ExpandedMemorySameBlock(benchmark::State &state)
{
    CloseBuf();
    ResetEmsAccess();
    ResetEmm(4096);
    InitBuf(STORE_EMS);
    std::vector<uint8_t> source = Picture(), back(BUF_CAPACITY);
    int handle = AllocBuf(BUF_CAPACITY, STORE_EMS);
    for (auto _ : state) {
        for (int k = 0; k < BLOCKS; k++) {
            WriteBuf(handle, &source[size_t(k) * BUF_CAPACITY], 0, BUF_CAPACITY);
            ReadBuf(handle, back.data(), 0, BUF_CAPACITY);
        }
        benchmark::DoNotOptimize(back.data());
        benchmark::ClobberMemory();
    }
    Count(state);
    CloseBuf();
}

// A: ReadBuf of every block into one block buffer; B: memcpy of the same bytes from
// blocks of their own into one buffer. range(0): the store kind; range(1): the blocks,
// 25 (a 1024 x 768 picture, all in the processor's second-level cache) or 300 (a
// 3000 x 3000 one, which is not).
static void ReadBlocks(benchmark::State &state)
{
    int kind = int(state.range(0)), blocks = int(state.range(1));
    std::string dir = MakeBenchDir();
    CloseBuf();
    ResetEmsAccess();
    ResetEmm(4096);
    settings.bufferDirectory = dir.empty() ? "." : dir;
    InitBuf(kind);
    std::vector<uint8_t> source = Picture(blocks), block(BUF_CAPACITY), copy(BUF_CAPACITY);
    std::vector<int> handles(static_cast<size_t>(blocks));
    bool ok = true;
    for (int k = 0; k < blocks; k++) {
        handles[k] = AllocBuf(BUF_CAPACITY, kind);
        ok = ok && WriteBuf(handles[k], &source[size_t(k) * BUF_CAPACITY], 0, BUF_CAPACITY) ==
                       BUF_CAPACITY;
    }
    if (!ok || BufferPlaceOf(handles[0]) != kind)
        state.SkipWithError("the store did not take the blocks where asked");
    for (auto _ : state) {
        PairMedians m = TimePairs(
            blocks > 100 ? 401 : 4001,
            [&] {
                for (int k = 0; k < blocks; k++)
                    ok = ReadBuf(handles[k], block.data(), 0, BUF_CAPACITY) == BUF_CAPACITY && ok;
                benchmark::DoNotOptimize(block.data());
                benchmark::ClobberMemory();
            },
            [&] {
                for (int k = 0; k < blocks; k++)
                    std::memcpy(copy.data(), &source[size_t(k) * BUF_CAPACITY], BUF_CAPACITY);
                benchmark::DoNotOptimize(copy.data());
                benchmark::ClobberMemory();
            });
        ReportPair(state, m, true, true);
    }
    if (std::memcmp(block.data(), &source[size_t(blocks - 1) * BUF_CAPACITY], BUF_CAPACITY) != 0)
        state.SkipWithError("the last block came back changed");
    CloseBuf();
    RemoveBenchDir(dir);
}

BENCHMARK(PlainCopy);
BENCHMARK(ExpandedMemory);
BENCHMARK(BufferFile);
BENCHMARK(ExpandedMemorySameBlock);
BENCHMARK(ReadBlocks)
    ->ArgNames({"store", "blocks"})
    ->ArgsProduct({{STORE_EMS, STORE_FILE}, {BLOCKS, 300}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    PinToOneCore();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
