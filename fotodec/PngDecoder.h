#pragma once

#include "platform/FotodecBitmap.h"

#include <cstdint>
#include <vector>

namespace fotodec {

// Decodes a PNG of any colour type and bit depth, interlaced or not, into a new record.
// Transparency is composited over black. Null for a damaged file or a size beyond the
// picture limit.
HBITMAP DecodePng(const std::vector<std::uint8_t>& bytes);

} // namespace fotodec
