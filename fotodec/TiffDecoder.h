#pragma once

#include "DecodeResult.h"

#include <cstdint>
#include <span>

namespace fotodec {

// Decodes the first page of a TIFF through libtiff's RGBA reader: grey, palette, RGB, YCbCr, CMYK
// and the like at 8 or 16 bits (16 rounded to 8), any compression libtiff has, rows from the top
// as libtiff orients them. Alpha is composited over black.
DecodeResult DecodeTiff(std::span<const std::uint8_t> bytes, long long maxPixels = kMaxPicturePixels);

} // namespace fotodec
