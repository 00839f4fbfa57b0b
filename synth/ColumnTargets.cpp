#include "ColumnTargets.h"

#include "SlotLookup.h"
#include "core/TBitmap.h"

#include <algorithm>

ColumnTargets::ColumnTargets() : m_Sums(static_cast<std::size_t>(kBandColumns) * kStride) {}

void ColumnTargets::SumBand(const TBitmap& bitmap, int width, int first, const std::vector<double>& gains,
                            const SlotLookup& slots)
{
    m_nFirst = first;
    std::fill(m_Sums.begin(), m_Sums.end(), 0.0);
    const int readable = std::min(width, bitmap.Width()) - first;
    const int columns = std::min(kBandColumns, readable);
    const int rows = std::min(static_cast<int>(gains.size()), bitmap.Height());
    if (columns <= 0)
        return;
    for (int y = 0; y < rows; ++y) {
        const TColor* pixels = bitmap.Row(y) + first;
        const double gain = gains[y];
        double* sums = m_Sums.data();
        for (int column = 0; column < columns; ++column, sums += kStride)
            sums[slots.SlotOf(pixels[column])] += gain;
    }
}
