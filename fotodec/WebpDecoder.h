#pragma once

#include "DecodeResult.h"

#include <cstdint>
#include <span>

namespace fotodec {

// Decodes a still WebP picture, lossy or lossless, with or without alpha; transparency is composited
// over black. Animated files are refused, as are damaged or cut ones and sizes beyond maxPixels.
DecodeResult DecodeWebp(std::span<const std::uint8_t> bytes, long long maxPixels = kMaxPicturePixels);

} // namespace fotodec
