#pragma once

#include "palette/ColorTable.h"

#include <vector>

class TBitmap;
class SlotLookup;

// The target amplitudes of a band of neighbouring columns: for each column and slot, the sum
// of the gains of the rows where the slot's colour is. The band is read row by row, which the
// cache likes far better than column by column; each sum still adds its rows from the top
// down, so it is the same double as when the column is read on its own.
class ColumnTargets {
public:
    // Rows of up to 8 KiB are read whole, which the processor's prefetching likes best; the
    // band's sums, 540 KiB, stay in the second-level cache.
    static constexpr int kBandColumns = 2048;

    // Room for the bands of a picture `width` columns wide: kBandColumns, or its width when it
    // is narrower (the example's 320 columns take 84 KiB instead of 540 KiB, whose page faults
    // cost each job a quarter of a millisecond).
    explicit ColumnTargets(int width);

    // Sums the band of columns first ... first + kBandColumns - 1 (fewer at the right edge) of
    // a picture as wide as the room was made for, or narrower.
    // Rows and columns beyond the bitmap read as black and add nothing. Large bands are shared
    // out by columns among up to `threads` threads.
    void SumBand(const TBitmap& bitmap, int width, int first, const std::vector<double>& gains,
                 const SlotLookup& slots, int threads = 1);

    // The kColorTableSize targets of a column of the band last summed.
    const double* Of(int column) const { return m_Sums.data() + (column - m_nFirst) * kStride; }

private:
    // One more entry per column for the pixels that sound in no slot.
    static constexpr int kStride = kColorTableSize + 1;
    // A thread costs some tens of microseconds to start, what summing a quarter million
    // pixels takes; columns go to the threads in runs of a cache line of pixels.
    static constexpr long long kFewestPixelsPerThread = 1 << 18;
    static constexpr int kColumnsPerGrain = 16;

    int m_nColumns = 0;         // of the room
    std::vector<double> m_Sums; // m_nColumns x kStride
    int m_nFirst = 0;
};
