#include "ColorTally.h"

#include "DenseColorTable.h"
#include "DowngradeLevel.h"
#include "core/ParallelWork.h"
#include "core/TBitmap.h"
#include "core/WorkerThreads.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::uint32_t kTopByte = 0xFF000000u;

// Where the row-by-row scan stands: row y, column x.
struct ScanPosition {
    int y = 0;
    int x = 0;
};

// A few thousand colours in an open-addressing table that stays in the first-level cache;
// black (0) marks an empty entry, as black is never counted.
class SmallTally {
public:
    // Counts rows firstRow ... endRow-1 until they end or the table holds its most colours;
    // returns where it stopped.
    ScanPosition Scan(const TBitmap& bitmap, int columns, int firstRow, int endRow)
    {
        ScanPosition at{firstRow, 0};
        for (; at.y < endRow; ++at.y) {
            const TColor* row = bitmap.Row(at.y);
            for (at.x = 0; at.x < columns; ++at.x) {
                if (!Add(row[at.x]))
                    return at;
            }
        }
        return at;
    }

    bool SawTopByte() const { return (m_TopBits & kTopByte) != 0; }

    template <class Visit> void ForEach(Visit visit) const
    {
        for (const Entry& entry : m_Entries) {
            if (entry.color != kBlack)
                visit(entry.color, entry.count);
        }
    }

    ColorCounts Sorted() const
    {
        std::vector<Entry> entries;
        ForEach([&](TColor color, std::int32_t count) { entries.push_back({color, count}); });
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.color < b.color; });
        ColorCounts counts;
        for (const Entry& entry : entries) {
            counts.Colors.push_back(entry.color);
            counts.Counts.push_back(entry.count);
        }
        return counts;
    }

    static constexpr int kIndexBits = 13;
    static constexpr int kMostColors = (1 << kIndexBits) / 2;

private:

    struct Entry {
        TColor color = kBlack;
        std::int32_t count = 0;
    };

    // False, without counting, when the colour would be one too many.
    bool Add(TColor color)
    {
        if (color == kBlack)
            return true;
        m_TopBits |= static_cast<std::uint32_t>(color);
        std::uint32_t index = (static_cast<std::uint32_t>(color) * 0x9E3779B1u) >> (32 - kIndexBits);
        while (m_Entries[index].color != color) {
            if (m_Entries[index].color == kBlack) {
                if (m_nColors == kMostColors)
                    return false;
                m_Entries[index].color = color;
                ++m_nColors;
                break;
            }
            index = (index + 1) & ((1u << kIndexBits) - 1);
        }
        ++m_Entries[index].count;
        return true;
    }

    std::array<Entry, (1 << kIndexBits)> m_Entries{};
    int m_nColors = 0;
    std::uint32_t m_TopBits = 0;
};

// Pictures of a million pixels or more are counted by several threads, rows of their own each.
constexpr long long kFewestPixelsPerThread = 1 << 20;

// The colours of several small tables with their counts added up, in ascending order; nothing
// when together they are more than a small table holds, which the dense table then counts.
std::optional<ColorCounts> Merged(const std::vector<std::unique_ptr<SmallTally>>& smalls)
{
    if (smalls.size() == 1)
        return smalls.front()->Sorted();
    std::vector<std::pair<TColor, std::int32_t>> entries;
    for (const auto& small : smalls)
        small->ForEach([&](TColor color, std::int32_t count) { entries.emplace_back(color, count); });
    std::sort(entries.begin(), entries.end());
    ColorCounts counts;
    for (const auto& [color, count] : entries) {
        if (!counts.Colors.empty() && counts.Colors.back() == color) {
            counts.Counts.back() += count;
            continue;
        }
        if (static_cast<int>(counts.Colors.size()) == SmallTally::kMostColors)
            return std::nullopt;
        counts.Colors.push_back(color);
        counts.Counts.push_back(count);
    }
    return counts;
}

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
        if (std::optional<ColorCounts> merged = Merged(smalls)) {
            tally.m_List = std::move(*merged);
            return tally;
        }
    }

    auto table = std::make_unique<DenseColorTable>();
    if (!table->Ok())
        return std::nullopt;
    for (const auto& small : smalls)
        small->ForEach([&](TColor color, std::int32_t count) { table->Add(color, count); });
    smalls.clear();
    // Each part's rest, on its own thread again: the rest of the row its small table stopped
    // in, then its remaining rows.
    std::vector<DenseColorTable::RowRun> rests;
    for (int part = 0; part < parts; ++part) {
        if (stops[part].y < ranges[part].End)
            rests.push_back({stops[part].y, stops[part].x, static_cast<int>(ranges[part].End)});
    }
    if (!rests.empty())
        table->CountRuns(bitmap, columns, rests);
    if (table->SawTopByte())
        return std::nullopt;
    table->Finish();
    tally.m_pTable = std::move(table);
    return tally;
}

std::vector<TColor> ColorCounts::Lowest(int count) const
{
    const std::size_t n = std::min(Colors.size(), static_cast<std::size_t>(std::max(count, 0)));
    return std::vector<TColor>(Colors.begin(), Colors.begin() + static_cast<std::ptrdiff_t>(n));
}

ColorTally::ColorTally(ColorCounts counts) : m_List(std::move(counts)) {}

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
