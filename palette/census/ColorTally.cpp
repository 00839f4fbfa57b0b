/*
 * Counts a region's colours in two stages and answers queries from whichever stage held the
 * result. Each part of the rows fills its own small table; if all of them reach their end and can
 * be merged, the merged list is kept. Otherwise their counts move into one dense table, which then
 * counts the pixels left over. A set m_pTable is what sends a query to the table instead of the
 * list.
 */
#include "ColorTally.h"

#include "DenseColorTable.h"
#include "SmallTally.h"
#include "DowngradeLevel.h"
#include "core/ParallelWork.h"
#include "core/TBitmap.h"
#include "core/WorkerThreads.h"

#include <algorithm>
#include <array>

namespace {

// Pictures of a million pixels or more are counted by several threads, rows of their own each.
constexpr long long kFewestPixelsPerThread = 1 << 20;

} // namespace

std::optional<ColorTally> ColorTally::Count(const TBitmap& bitmap, int columns, int rows)
{
    const long long pixels = static_cast<long long>(columns) * rows;
    const int parts = static_cast<int>(std::clamp<long long>(pixels / kFewestPixelsPerThread, 1, WorkerThreads()));
    // At 64 KiB a small table is too large for a stack to take lightly.
    std::vector<std::unique_ptr<SmallTally>> smalls(static_cast<std::size_t>(parts));
    std::vector<ScanPosition> stops(static_cast<std::size_t>(parts));
    std::vector<PartRange> ranges(static_cast<std::size_t>(parts));
    for (int part = 0; part < parts; ++part) {
        smalls[part] = std::make_unique<SmallTally>();
        ranges[part] = RangeOfPart(rows, part, parts);
    }
    RunInParallel(parts, [&](int part) {
        stops[part] = smalls[part]->Scan(bitmap, columns, static_cast<int>(ranges[part].First),
                                         static_cast<int>(ranges[part].End));
    });
    bool allScanned = true;
    for (int part = 0; part < parts; ++part) {
        if (smalls[part]->SawTopByte())
            return std::nullopt;
        allScanned = allScanned && stops[part].y == ranges[part].End;
    }
    ColorTally tally;
    if (allScanned) {
        if (std::optional<ColorCounts> merged = MergeSmallTallies(smalls)) {
            tally.m_List = std::move(*merged);
            return tally;
        }
    }

    auto table = std::make_unique<DenseColorTable>();
    if (!table->Ok())
        return std::nullopt;
    // These additions are plain reads and writes of the counters, so they must be done before
    // CountRuns starts its threads.
    for (const auto& small : smalls)
        small->ForEach([&](TColor color, std::int32_t count) { table->Add(color, count); });
    smalls.clear();
    // Each part's rest, on its own thread again: the rest of the row its small table stopped
    // in, then its remaining rows.
    std::vector<DenseColorTable::RowRun> rests;
    // A part with rows 0 to 9 that stopped at y 5, x 300 leaves the run {5, 300, 10}: row 5 from
    // column 300 on, then rows 6 to 9.
    for (int part = 0; part < parts; ++part) {
        if (stops[part].y < ranges[part].End)
            rests.push_back({stops[part].y, stops[part].x, static_cast<int>(ranges[part].End)});
    }
    if (!rests.empty())
        table->CountRuns(bitmap, columns, rests);
    if (table->SawTopByte())
        return std::nullopt;
    // The dense table counts black like other colours; left in, it would add one to ColorCount and
    // come first in Lowest.
    table->Finish();
    tally.m_pTable = std::move(table);
    return tally;
}

std::vector<TColor> ColorCounts::Lowest(int count) const
{
    // A negative count becomes 0 here; cast directly to size_t it would turn huge and return the
    // whole list.
    const std::size_t n = std::min(Colors.size(), static_cast<std::size_t>(std::max(count, 0)));
    return std::vector<TColor>(Colors.begin(), Colors.begin() + static_cast<std::ptrdiff_t>(n));
}

ColorTally::ColorTally(ColorCounts counts) : m_List(std::move(counts)) {}

// unique_ptr needs the complete DenseColorTable to destroy it, and the header only declares that
// class, so these are defaulted here.
ColorTally::ColorTally(ColorTally&&) noexcept = default;
ColorTally& ColorTally::operator=(ColorTally&&) noexcept = default;
ColorTally::~ColorTally() = default;

int ColorTally::ColorCount() const
{
    return m_pTable ? m_pTable->ColorCount() : static_cast<int>(m_List.Colors.size());
}

std::vector<TColor> ColorTally::Lowest(int count) const
{
    return m_pTable ? m_pTable->Lowest(count) : m_List.Lowest(count);
}

ColorCounts ColorTally::All() const
{
    return m_pTable ? m_pTable->All() : m_List;
}

int ColorTally::DowngradeLevel() const
{
    return m_pTable ? m_pTable->DowngradeLevel() : ::DowngradeLevel(m_List.Colors);
}

ColorCounts ColorTally::MaskedCounts(int level) const
{
    return m_pTable ? m_pTable->MaskedCounts(level) : ::MaskedCounts(m_List, level);
}
