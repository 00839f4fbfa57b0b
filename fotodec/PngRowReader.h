#pragma once

#include "platform/FotodecBitmap.h"

#include <cstdint>
#include <vector>

namespace fotodec {

// Reads a PNG through libpng's row interface into the record's pixel memory as straight
// R, G, B, A bytes: 16-bit samples scaled to 8 bits, no gamma correction. The record must have
// the file's size. For 16-bit interlaced files only, which libpng's simplified interface
// misreads when it scales them to 8 bits (half the samples come from the wrong pixels).
bool ReadPngRowsAsRgba(const std::vector<std::uint8_t>& bytes, FotodecBitmap& record);

} // namespace fotodec
