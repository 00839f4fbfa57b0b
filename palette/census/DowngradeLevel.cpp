#include "DowngradeLevel.h"

#include "PackedColor.h"
#include "core/HugePages.h"
#include "palette/ColorTable.h"

#include <algorithm>
#include <cstdint>
#include <utility>

using namespace PackedColor;

namespace {

// Beyond this many bits per channel a table of every masked value grows past 256 KiB; a level
// that fine is only chosen for at most 32 * 8 * 8 colours, which sorting handles at once.
constexpr int kMostBitsForDenseLookup = 5;

// The distinct values of one bit per channel less, from the distinct values at `bits`
// (at 8 bits a colour is its own packed value).
template <class Value> std::vector<std::uint32_t> CoarserValues(const std::vector<Value>& values, int bits)
{
    const std::size_t range = std::size_t{1} << (3 * (bits - 1));
    std::vector<std::uint64_t> seen((range + 63) / 64);
    std::vector<std::uint32_t> coarser;
    const std::size_t most = std::min(values.size(), range);
    coarser.reserve(most);
    AdviseHugePages(coarser.data(), most * sizeof(std::uint32_t));
    for (Value value : values) {
        const std::uint32_t c = Coarser(static_cast<std::uint32_t>(value), bits);
        std::uint64_t& word = seen[c / 64];
        const std::uint64_t bit = std::uint64_t{1} << (c % 64);
        if ((word & bit) == 0) {
            word |= bit;
            coarser.push_back(c);
        }
    }
    return coarser;
}

// Coarse levels: one sum for every packed value, walked in order.
ColorCounts SumsInTable(const ColorCounts& census, int bits)
{
    std::vector<std::int64_t> sums(std::size_t{1} << (3 * bits));
    for (std::size_t i = 0; i < census.Colors.size(); ++i)
        sums[Pack(census.Colors[i], bits)] += census.Counts[i];
    return CountsFromPackedSums(sums, bits);
}

// Fine levels, chosen only for a few thousand colours: the packed values sorted and merged.
ColorCounts SumsBySorting(const ColorCounts& census, int bits)
{
    std::vector<std::pair<std::uint32_t, std::int64_t>> packed;
    for (std::size_t i = 0; i < census.Colors.size(); ++i) {
        const std::uint32_t value = Pack(census.Colors[i], bits);
        if (value != 0)
            packed.emplace_back(value, census.Counts[i]);
    }
    std::sort(packed.begin(), packed.end());
    ColorCounts masked;
    for (std::size_t i = 0; i < packed.size();) {
        std::int64_t sum = 0;
        const std::uint32_t value = packed[i].first;
        for (; i < packed.size() && packed[i].first == value; ++i)
            sum += packed[i].second;
        masked.Colors.push_back(Unpack(value, bits));
        masked.Counts.push_back(static_cast<std::int32_t>(sum));
    }
    return masked;
}

} // namespace

ColorCounts CountsFromPackedSums(const std::vector<std::int64_t>& sums, int bits)
{
    ColorCounts masked;
    // Packed value 0 is black, which is not counted.
    for (std::uint32_t packed = 1; packed < sums.size(); ++packed) {
        if (sums[packed] != 0) {
            masked.Colors.push_back(Unpack(packed, bits));
            masked.Counts.push_back(static_cast<std::int32_t>(sums[packed]));
        }
    }
    return masked;
}

int DowngradeLevel(const std::vector<TColor>& colors)
{
    if (colors.size() <= static_cast<std::size_t>(kColorTableSize))
        return LevelOf(kFullBits);
    // Masking first at 8 bits and then one bit coarser is the same as masking at once, so
    // each level needs only the distinct values of the one before.
    std::vector<std::uint32_t> values = CoarserValues(colors, kFullBits);
    int bits = kFullBits - 1;
    // One bit per channel leaves at most 8 values, so the loop ends there at the latest.
    for (; values.size() > static_cast<std::size_t>(kColorTableSize) && bits > 1; --bits)
        values = CoarserValues(values, bits);
    return LevelOf(bits);
}

ColorCounts MaskedCounts(const ColorCounts& census, int level)
{
    const int bits = BitsOf(level);
    if (bits == kFullBits)
        return census;
    return bits <= kMostBitsForDenseLookup ? SumsInTable(census, bits) : SumsBySorting(census, bits);
}
