/*
 * Takes a picture's colour census, optionally coarsens its pixels until the colours fit the table,
 * and fills the colour table from the result. Both CountColors overloads go through TakeCensus,
 * which counts first and masks afterwards. The level and the final counts come from the tally, so
 * the rewritten pixels are not counted again. When no tally can be had, the reference census does
 * the whole job instead.
 */
#include "FastCensus.h"

#include "ColorCensus.h"
#include "ColorMaskPass.h"
#include "RowCensus.h"
#include "core/TBitmap.h"
#include "core/TCanvas.h"

#include <algorithm>

namespace {

CensusOutcome FromReference(const ReferenceCensus& reference)
{
    ColorCounts census;
    for (const auto& [color, count] : reference.Census) {
        census.Colors.push_back(color);
        census.Counts.push_back(count);
    }
    return CensusOutcome(reference.Level, std::move(census));
}

// The masked pixels are written through the canvas, which drops what falls outside its clip
// rectangle; the rewrite does the same.
TRect RewrittenArea(const TCanvas& canvas, int columns, int rows)
{
    return Intersect(TRect{0, 0, columns, rows}, canvas.ClipRect());
}

} // namespace

CensusOutcome::CensusOutcome(int level, ColorTally tally) : m_nLevel(level), m_Tally(std::move(tally)) {}

CensusOutcome::CensusOutcome(int level, ColorCounts downgraded)
    : CensusOutcome(level, ColorTally(std::move(downgraded)))
{
}

CensusOutcome TakeCensus(TCanvas& canvas, int width, int height, bool downgrade, RowCensus* counted)
{
    TBitmap& bitmap = canvas.Bitmap();
    // Pixels outside the bitmap read as black, which is not counted.
    const int columns = std::clamp(width, 0, bitmap.Width());
    // A negative size becomes 0, and 5000 rows asked of a 4000-row bitmap become 4000.
    const int rows = std::clamp(height, 0, bitmap.Height());
    // Finish reuses rows counted during decoding only if this area is the whole bitmap. It also
    // joins the worker threads, which read the pixels, so it must come before any masking.
    std::optional<ColorTally> tally =
        counted ? counted->Finish(bitmap, columns, rows) : ColorTally::Count(bitmap, columns, rows);
    // No pixel has been changed yet, so the reference can still count from the start.
    if (!tally)
        return FromReference(TakeCensusReference(canvas, width, height, downgrade));
    if (!downgrade)
        return CensusOutcome(0, std::move(*tally));

    const int level = tally->DowngradeLevel();
    const TColor mask = ColorMask(level);
    // The full level's mask changes no pixel.
    if (mask != ColorMask(0xFF))
        ApplyMaskToPixels(bitmap, RewrittenArea(canvas, columns, rows), mask);
    // At level 0xFE, for example, red values 2 and 3 merge into 2 with their counts added, while a
    // colour of red 1 alone becomes black and drops out.
    return CensusOutcome(level, tally->MaskedCounts(level));
}

std::string CountColors(const std::string& fileName, TCanvas& canvas, int width, int height, bool downgrade,
                        ColorTable& table, RowCensus& counted)
{
    const CensusOutcome outcome = TakeCensus(canvas, width, height, downgrade, &counted);
    // The count can exceed the table's size when there is no downgrade; only the lowest colours
    // are passed on.
    return FillColorTable(fileName, outcome.ColorCount(), outcome.Lowest(kColorTableSize), table);
}

std::string CountColors(const std::string& fileName, TCanvas& canvas, int width, int height, bool downgrade,
                        ColorTable& table)
{
    const CensusOutcome outcome = TakeCensus(canvas, width, height, downgrade);
    return FillColorTable(fileName, outcome.ColorCount(), outcome.Lowest(kColorTableSize), table);
}
