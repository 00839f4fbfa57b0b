/*
 * Sums the picture's amplitudes once, in the constructor, band after band of columns, and keeps
 * them per column along with each slot's peak, so that later questions only read stored values.
 */
#include "ColumnLoudness.h"

#include "core/TBitmap.h"
#include "core/TCanvas.h"
#include "synth/ColumnTargets.h"
#include "synth/ConversionPlan.h"
#include "synth/SlotLookup.h"

#include <algorithm>

ColumnLoudness::ColumnLoudness(const TCanvas& canvas, int width, int height, const ColorTable& table, double rangeDb)
    : m_Columns(static_cast<std::size_t>(std::max(width, 0)))
{
    // The conversion's own sums, band by band, so that the score hears what the sound holds.
    const SlotLookup slots(table);
    const std::vector<double> gains = MakeGainTable(std::max(height, 0), rangeDb);
    ColumnTargets targets(width);
    for (int first = 0; first < width; first += ColumnTargets::kBandColumns) {
        targets.SumBand(canvas.Bitmap(), width, first, gains, slots);
        // The last band may be narrower than the others, so the copy stops at the width; sums must
        // be read before the next band is summed.
        for (int x = first; x < std::min(width, first + ColumnTargets::kBandColumns); ++x) {
            const double* sums = targets.Of(x);
            for (int slot = 0; slot < kColorTableSize; ++slot) {
                m_Columns[x][slot] = sums[slot];
                m_Loudest[slot] = std::max(m_Loudest[slot], sums[slot]);
            }
        }
    }
}

double ColumnLoudness::Loudest() const
{
    // The peaks start at 0, so a picture without columns gives 0.
    return *std::max_element(m_Loudest.begin(), m_Loudest.end());
}
