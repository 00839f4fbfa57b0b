#pragma once

#include "ColorTally.h"
#include "core/TBitmap.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The census's first table, shared by the whole-picture count (ColorTally::Count) and the count
// of rows as they are decoded (RowCensus).

constexpr std::uint32_t kPixelTopByte = 0xFF000000u;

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
    // returns where it stopped. Masked, each pixel is counted without its top byte, as the
    // bitmap will hold it once a decoder's rows are cleared (SawTopByte then stays false).
    template <bool kMasked = false> ScanPosition Scan(const TBitmap& bitmap, int columns, int firstRow, int endRow)
    {
        ScanPosition at{firstRow, 0};
        for (; at.y < endRow; ++at.y) {
            const TColor* row = bitmap.Row(at.y);
            for (at.x = 0; at.x < columns; ++at.x) {
                const TColor color = kMasked ? static_cast<TColor>(static_cast<std::uint32_t>(row[at.x]) & ~kPixelTopByte) : row[at.x];
                if (!Add(color))
                    return at;
            }
        }
        return at;
    }

    bool SawTopByte() const { return (m_TopBits & kPixelTopByte) != 0; }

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

// The colours of several small tables with their counts added up, in ascending order; nothing
// when together they are more than a small table holds, which the dense table then counts.
std::optional<ColorCounts> MergeSmallTallies(const std::vector<std::unique_ptr<SmallTally>>& smalls);
