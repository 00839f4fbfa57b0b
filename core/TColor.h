#pragma once

#include <cstdint>

// A colour as a pixel holds it: red in the lowest byte, green in the next, blue in the
// third, top byte 0. Signed, because colours are ordered as signed 32-bit integers.
using TColor = std::int32_t;

constexpr TColor kBlack = 0x000000;
constexpr TColor kWhite = 0xFFFFFF;
constexpr TColor kGray = 0x808080;
constexpr TColor kBlue = 0xFF0000;

constexpr TColor MakeColor(int red, int green, int blue)
{
    return static_cast<TColor>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}

constexpr int RedOf(TColor c) { return c & 0xFF; }
constexpr int GreenOf(TColor c) { return (c >> 8) & 0xFF; }
constexpr int BlueOf(TColor c) { return (c >> 16) & 0xFF; }
