#include "SmallTally.h"

#include <algorithm>
#include <utility>

// The colours of several small tables with their counts added up, in ascending order; nothing
// when together they are more than a small table holds, which the dense table then counts.
std::optional<ColorCounts> MergeSmallTallies(const std::vector<std::unique_ptr<SmallTally>>& smalls)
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

