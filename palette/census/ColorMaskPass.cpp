#include "ColorMaskPass.h"

#include "core/Avx2Path.h"
#include "core/ParallelWork.h"
#include "core/TBitmap.h"
#include "core/WorkerThreads.h"

#include <algorithm>

#if defined(SONOPIX_HAS_AVX2_PATH)
#include <immintrin.h>
#endif

namespace {

void MaskRun(TColor* pixels, int count, TColor mask)
{
    for (int i = 0; i < count; ++i) {
        const TColor masked = pixels[i] & mask;
        if (masked != kBlack)
            pixels[i] = masked;
    }
}

#if defined(SONOPIX_HAS_AVX2_PATH)

// Eight pixels at a time. A group in which some pixel masks to black is written with a masked
// store that leaves that pixel untouched; such groups are rare (only near-black pixels), so
// the ordinary store carries the pass.
SONOPIX_AVX2 void MaskRunAvx2(TColor* pixels, int count, TColor mask)
{
    const __m256i masks = _mm256_set1_epi32(mask);
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i* at = reinterpret_cast<__m256i*>(pixels + i);
        const __m256i masked = _mm256_and_si256(_mm256_loadu_si256(at), masks);
        const __m256i toBlack = _mm256_cmpeq_epi32(masked, zero);
        const int blackLanes = _mm256_movemask_ps(_mm256_castsi256_ps(toBlack));
        if (blackLanes == 0)
            _mm256_storeu_si256(at, masked);
        else if (blackLanes != 0xFF)
            _mm256_maskstore_epi32(reinterpret_cast<int*>(at), _mm256_xor_si256(toBlack, _mm256_set1_epi32(-1)),
                                   masked);
    }
    MaskRun(pixels + i, count - i, mask);
}

#endif

} // namespace

void ApplyMaskToPixels(TBitmap& bitmap, const TRect& area, TColor mask)
{
    const TRect inside = Intersect(area, TRect{0, 0, bitmap.Width(), bitmap.Height()});
    if (inside.IsEmpty())
        return;
    auto maskRun = MaskRun;
#if defined(SONOPIX_HAS_AVX2_PATH)
    if (HasAvx2())
        maskRun = MaskRunAvx2;
#endif
    // Rows of their own to each thread, a million pixels or more each.
    constexpr long long kFewestPixelsPerThread = 1 << 20;
    const long long pixels = static_cast<long long>(inside.Width()) * inside.Height();
    const int parts = static_cast<int>(std::clamp<long long>(pixels / kFewestPixelsPerThread, 1, WorkerThreads()));
    RunInParallel(parts, [&](int part) {
        const PartRange range = RangeOfPart(inside.Height(), part, parts);
        for (long long y = inside.Top + range.First; y < inside.Top + range.End; ++y)
            maskRun(bitmap.Row(static_cast<int>(y)) + inside.Left, inside.Width(), mask);
    });
}
