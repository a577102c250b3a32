// Moving whole 32736-byte blocks through the row store, in expanded memory and in the
// buffer file, next to a plain memory copy of the same bytes. One iteration writes and
// reads back every block of a 1024 x 768 picture (25 blocks of 31 rows).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/devices/devices.h"
#include "startup/settings.h"
#include "store/emsaccess.h"
#include "store/rowstore.h"

constexpr int BLOCKS = 25;

static std::vector<uint8_t> Picture()
{
    std::vector<uint8_t> bytes(size_t(BLOCKS) * BUF_CAPACITY);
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
    char pattern[] = "/tmp/lumorama-bench-XXXXXX";
    const char *dir = mkdtemp(pattern);
    if (!dir) {
        state.SkipWithError("no temporary directory");
        return;
    }
    CloseBuf();
    settings.bufferDirectory = dir;
    InitBuf(STORE_FILE);
    ThroughStore(state, STORE_FILE);
    CloseBuf();
    rmdir(dir);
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

BENCHMARK(PlainCopy);
BENCHMARK(ExpandedMemory);
BENCHMARK(BufferFile);
BENCHMARK(ExpandedMemorySameBlock);

BENCHMARK_MAIN();
