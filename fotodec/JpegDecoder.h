#pragma once

#include "platform/FotodecBitmap.h"

#include <cstdint>
#include <vector>

namespace fotodec {

// Decodes a baseline or progressive JPEG, greyscale, colour or CMYK, into a new record. A file
// that libjpeg-turbo decodes only with a warning (truncated or damaged) counts as not decoded:
// null, as for a size beyond the picture limit.
HBITMAP DecodeJpeg(const std::vector<std::uint8_t>& bytes);

} // namespace fotodec
