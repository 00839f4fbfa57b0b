/*
 * Adds up the gains of a band's rows into one flat array, with one run of kStride sums per column.
 * Each SumBand call clears and refills that array and records the band's first column, which Of
 * subtracts to find a column's run. Targets read through Of therefore last only until the next
 * SumBand.
 */
#include "ColumnTargets.h"

#include "SlotLookup.h"
#include "core/TBitmap.h"

#include "core/ParallelWork.h"

#include <algorithm>
#include <cassert>

ColumnTargets::ColumnTargets(int width)
    : m_nColumns(std::clamp(width, 1, kBandColumns)), m_Sums(static_cast<std::size_t>(m_nColumns) * kStride)
{
}

// Each thread sums whole columns of the band, every one from the top row down.
void ColumnTargets::SumBand(const TBitmap& bitmap, int width, int first, const std::vector<double>& gains,
                            const SlotLookup& slots, int threads)
{
    m_nFirst = first;
    // Negative when the band starts beyond the bitmap's right edge; the clamp below turns that
    // into 0 columns to read.
    const int readable = std::min(width, bitmap.Width()) - first;
    assert(readable <= m_nColumns || m_nColumns == kBandColumns);
    const int columns = std::clamp(readable, 0, m_nColumns);
    const int rows = std::min(static_cast<int>(gains.size()), bitmap.Height());
    const long long pixels = static_cast<long long>(columns) * std::max(rows, 0);
    // For example, 2048 columns of 1080 rows are 2,211,840 pixels, enough for 8 parts of 262,144.
    // threads must be at least 1, or the clamp's bounds would cross.
    const int parts = static_cast<int>(std::clamp<long long>(pixels / kFewestPixelsPerThread, 1, threads));
    RunInParallel(parts, [&](int part) {
        // Shares out all the columns of the room, not just the readable ones, so that sums left
        // from an earlier band are cleared beyond the bitmap too. Parts never share a column, so
        // they need no lock.
        const PartRange range = RangeOfPart(m_nColumns, part, parts, kColumnsPerGrain);
        const int firstColumn = static_cast<int>(range.First);
        const int endColumn = static_cast<int>(range.End);
        std::fill(m_Sums.begin() + firstColumn * kStride, m_Sums.begin() + endColumn * kStride, 0.0);
        const int summed = std::min(endColumn, columns);
        for (int y = 0; y < rows && firstColumn < summed; ++y) {
            const TColor* pixels = bitmap.Row(y) + first;
            const double gain = gains[y];
            double* sums = m_Sums.data() + firstColumn * kStride;
            for (int column = firstColumn; column < summed; ++column, sums += kStride)
                sums[slots.SlotOf(pixels[column])] += gain;
        }
    });
}
