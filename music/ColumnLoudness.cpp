#include "ColumnLoudness.h"

#include "core/TCanvas.h"
#include "synth/ImageToSound.h"
#include "synth/SlotLookup.h"

#include <algorithm>

ColumnLoudness::ColumnLoudness(const TCanvas& canvas, int width, int height, const ColorTable& table, double rangeDb)
    : m_Columns(static_cast<std::size_t>(std::max(width, 0)))
{
    const SlotLookup slots(table);
    std::vector<double> gains(static_cast<std::size_t>(std::max(height, 0)));
    for (int row = 0; row < height; ++row)
        gains[row] = RowGain(row, height, rangeDb);
    for (int x = 0; x < width; ++x) {
        std::array<double, kColorTableSize + 1> sums{};
        for (int y = 0; y < height; ++y)
            sums[slots.SlotOf(canvas.GetPixel(x, y))] += gains[y];
        for (int slot = 0; slot < kColorTableSize; ++slot) {
            m_Columns[x][slot] = sums[slot];
            m_Loudest[slot] = std::max(m_Loudest[slot], sums[slot]);
        }
    }
}

double ColumnLoudness::Loudest() const
{
    return *std::max_element(m_Loudest.begin(), m_Loudest.end());
}
