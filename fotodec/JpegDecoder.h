#pragma once

#include "DecodeResult.h"

#include <cstdint>
#include <span>

namespace fotodec {

// Decodes a JPEG of 8-bit samples, baseline, extended, progressive or arithmetic-coded, with any
// sampling factors libjpeg decodes; greyscale, colour, CMYK or YCCK. The picture is turned as its
// EXIF orientation says. Warnings that leave the picture whole (stray bytes before a marker, an
// unknown JFIF revision) are let pass; a file that ends early or holds damaged data is refused.
DecodeResult DecodeJpeg(std::span<const std::uint8_t> bytes, long long maxPixels = kMaxPicturePixels);

} // namespace fotodec
