#pragma once

#include "DecodeResult.h"

#include <cstdint>
#include <span>

namespace fotodec {

// Decodes a picture file's bytes by the format its first bytes show.
DecodeResult DecodePicture(std::span<const std::uint8_t> bytes, long long maxPixels = kMaxPicturePixels);

// Reads and decodes the picture file at path.
DecodeResult DecodePictureFile(const char* path);

} // namespace fotodec
