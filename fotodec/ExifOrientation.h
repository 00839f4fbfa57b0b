#pragma once

#include <cstdint>
#include <span>

namespace fotodec {

// The orientation (1 to 8) that an EXIF block gives its main picture (IFD0), or 1 when it
// gives none or the block cannot be read. exif is the payload of a JPEG APP1 segment
// ("Exif\0\0" and the TIFF structure behind it).
int ReadExifOrientation(std::span<const std::uint8_t> exif);

// Whether a JPEG APP1 payload is an EXIF block.
bool IsExifBlock(std::span<const std::uint8_t> payload);

} // namespace fotodec
