#pragma once

#include "DecodeResult.h"

#include <cstdint>
#include <span>

namespace fotodec {

// Decodes a PNG of any colour type and bit depth, interlaced or not, with the colours as the
// file stores them: no gamma or colour-space conversion, whatever gAMA, cHRM, sRGB or iCCP
// chunks say. 16-bit samples are rounded to 8 bits; transparency is composited over black.
// A damaged or cut file, a palette index beyond the palette, or a size beyond maxPixels is
// refused.
DecodeResult DecodePng(std::span<const std::uint8_t> bytes, long long maxPixels = kMaxPicturePixels);

} // namespace fotodec
