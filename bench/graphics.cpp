// The kernel's hot paths: drawing image rows, clearing the screen, and the menu text.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/kernel/graphics.h"
#include "platform/platform.h"

namespace {

// Starts each benchmark from a reset kernel on the headless platform. The caller ends with
// closegraph.
void OpenScreen()
{
    ResetGraphics();
    PlatformUseHeadless(nullptr);
    GraphicsOpenMode(4);                        // 1024x768
}

// Builds an image for putimage: width - 1 and height - 1 as 16-bit numbers, low byte first, then
// one byte a pixel. For 819 x 31 the header is 818 and 30, that is 0x32, 0x03, 0x1E, 0x00.
std::vector<uint8_t> Block(int width, int height)
{
    std::vector<uint8_t> block(4 + size_t(width) * height);
    block[0] = uint8_t(width - 1), block[1] = uint8_t((width - 1) >> 8);
    block[2] = uint8_t(height - 1), block[3] = uint8_t((height - 1) >> 8);
    for (size_t i = 4; i < block.size(); ++i)
        block[i] = uint8_t(i * 31);
    return block;
}

void PutImage(benchmark::State &state, int width, int height, int op)
{
    OpenScreen();
    std::vector<uint8_t> block = Block(width, height);
    for (auto _ : state) {
        // At (100, 40) the largest block used, 819 x 31, ends at column 918 and row 70, inside the
        // 1024 x 768 screen. With XOR_PUT every second draw restores what was there before.
        putimage(100, 40, block.data(), op);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * width * height);
    closegraph();
}

void BM_PutImageCopy819x31(benchmark::State &state)
{
    PutImage(state, 819, 31, COPY_PUT);
}
BENCHMARK(BM_PutImageCopy819x31);

void BM_PutImageCopy512x51(benchmark::State &state)
{
    PutImage(state, 512, 51, COPY_PUT);
}
BENCHMARK(BM_PutImageCopy512x51);

void BM_PutImageXor819x31(benchmark::State &state)
{
    PutImage(state, 819, 31, XOR_PUT);
}
BENCHMARK(BM_PutImageXor819x31);

void BM_ClearDevice(benchmark::State &state)
{
    OpenScreen();
    for (auto _ : state) {
        cleardevice();
        benchmark::ClobberMemory();
    }
    // One byte for each pixel of the mode that OpenScreen sets; a change of mode there needs these
    // numbers changed too.
    state.SetBytesProcessed(int64_t(state.iterations()) * 1024 * 768);
    closegraph();
}
BENCHMARK(BM_ClearDevice);

void BM_TextWidthLabel(benchmark::State &state)
{
    OpenScreen();
    settextstyle(SMALL_FONT, HORIZ_DIR, 6);
    for (auto _ : state)
        benchmark::DoNotOptimize(textwidth("1024x768"));
    closegraph();
}
BENCHMARK(BM_TextWidthLabel);

void BM_OutTextLabel(benchmark::State &state)
{
    OpenScreen();
    settextstyle(SMALL_FONT, HORIZ_DIR, 6);
    setcolor(15);
    for (auto _ : state) {
        outtextxy(850, 100, "1024x768");
        benchmark::ClobberMemory();
    }
    closegraph();
}
BENCHMARK(BM_OutTextLabel);

} // namespace

BENCHMARK_MAIN();
