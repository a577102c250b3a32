// Copying runs of rows: the view's columns of a picture's rows into the screen, where
// the runs are a few hundred bytes each. memcpy picks its way by the size on every call,
// which costs a picture of 768 rows a quarter of its copy; a loop of whole vector
// registers with a masked last one needs no such choice.
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define COPY_ROWS_AVX512 1
#else
#define COPY_ROWS_AVX512 0
#endif

#include "platform/os/os.h"

static void CopyRowsByCall(uint8_t *destination, size_t pitch, const uint8_t *source,
                           size_t stride, size_t count, size_t rows)
{
    for (size_t r = 0; r < rows; r++, destination += pitch, source += stride)
        std::memcpy(destination, source, count);
}

#if COPY_ROWS_AVX512
__attribute__((target("avx512f,avx512bw"))) static void CopyRowsAvx512(
    uint8_t *destination, size_t pitch, const uint8_t *source, size_t stride, size_t count,
    size_t rows)
{
    size_t whole = count / 64 * 64;
    __mmask64 last = count % 64 ? ~0ULL >> (64 - count % 64) : 0;
    for (size_t r = 0; r < rows; r++, destination += pitch, source += stride) {
        size_t i = 0;
        for (; i < whole; i += 64)
            _mm512_storeu_si512(destination + i, _mm512_loadu_si512(source + i));
        if (last)
            _mm512_mask_storeu_epi8(destination + i, last,
                                    _mm512_maskz_loadu_epi8(last, source + i));
    }
}
#endif

void PlatformCopyRows(uint8_t *destination, size_t pitch, const uint8_t *source, size_t stride,
                      size_t count, size_t rows)
{
#if COPY_ROWS_AVX512
    static const bool avx512 = __builtin_cpu_supports("avx512f") &&
                               __builtin_cpu_supports("avx512bw");
    // One long run is memcpy's own case.
    if (avx512 && rows > 1)
        return CopyRowsAvx512(destination, pitch, source, stride, count, rows);
#endif
    CopyRowsByCall(destination, pitch, source, stride, count, rows);
}
