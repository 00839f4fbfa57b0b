#pragma once

#include "platform/FotodecBitmap.h"

#include <cstdint>

namespace fotodec {

// A colour with its opacity (0 to 255) over black, as 0x00BBGGRR: transparent areas stay
// silent, half transparency darkens by half.
inline std::uint32_t OverBlack(unsigned red, unsigned green, unsigned blue, unsigned alpha)
{
    auto over = [alpha](unsigned channel) { return (channel * alpha + 127) / 255; };
    return over(red) | (over(green) << 8) | (over(blue) << 16);
}

// The record's pixel memory read as straight R, G, B, A bytes, each pixel replaced in place by
// its colour over black.
void CompositeRgbaOverBlack(FotodecBitmap& record);

} // namespace fotodec
