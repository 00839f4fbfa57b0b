/*
 * Finds the two stops around a level and blends them channel by channel; levels at or beyond the
 * ends return an end stop directly.
 */
#include "SpectrumColorMap.h"

#include <array>
#include <cmath>

namespace {

// Ten evenly spaced stops of the viridis map; between them the colour is interpolated linearly.
constexpr std::array<SpectrumRgb, 10> kStops = {{
    {0x44, 0x01, 0x54},
    {0x48, 0x28, 0x78},
    {0x3E, 0x4A, 0x89},
    {0x31, 0x68, 0x8E},
    {0x26, 0x82, 0x8E},
    {0x1F, 0x9E, 0x89},
    {0x35, 0xB7, 0x79},
    {0x6D, 0xCD, 0x59},
    {0xB4, 0xDE, 0x2C},
    {0xFD, 0xE7, 0x25},
}};

std::uint8_t Mix(std::uint8_t from, std::uint8_t to, double fraction)
{
    // The difference is taken as an int, so a falling channel works as well.
    return static_cast<std::uint8_t>(std::lround(from + (to - from) * fraction));
}

} // namespace

SpectrumRgb SpectrumColor(double level)
{
    // NaN fails the comparison and lands here too.
    if (!(level > 0.0))
        return kStops.front();
    // Has to come before the lookup: level 1 would give stop 9, which has no stop above it.
    if (level >= 1.0)
        return kStops.back();
    // Level 0.5 gives 4.5, halfway between stops 4 and 5: their reds 38 and 31 mix to 34.5,
    // rounded to 35.
    const double at = level * (kStops.size() - 1);
    const auto below = static_cast<std::size_t>(at);
    const double fraction = at - below;
    const SpectrumRgb& from = kStops[below];
    const SpectrumRgb& to = kStops[below + 1];
    return {Mix(from.Red, to.Red, fraction), Mix(from.Green, to.Green, fraction), Mix(from.Blue, to.Blue, fraction)};
}
