#pragma once

#include "DecodeResult.h"

#include <cstdint>
#include <span>

namespace fotodec {

// Decodes the primary picture of a HEIF file (HEIC, and AVIF where libheif has a decoder for it),
// turned and cropped as the file says; alpha is composited over black.
DecodeResult DecodeHeif(std::span<const std::uint8_t> bytes, long long maxPixels = kMaxPicturePixels);

} // namespace fotodec
