#pragma once

#include "BitmapHeader.h"
#include "core/TColor.h"

#include <cstdint>
#include <span>
#include <vector>

// The pixels of an uncompressed bitmap (1, 4, 8, 16, 24 or 32 bits, bit fields included), row
// by row from the top. data starts at the header's data start and holds every row the header
// promises (BitmapHeader::UncompressedDataSize bytes); palette indexes beyond the palette read
// as black, the fourth byte of 32-bit pixels and any bits outside the colour masks are dropped.
std::vector<TColor> DecodeBitmapRows(std::span<const std::uint8_t> data, const BitmapHeader& header,
                                     const std::vector<TColor>& palette);

// Decodes the file rows firstRow ... into pixels, which hold the whole picture (width x height,
// row by row from the top): rows holds whole rows of the file from firstRow on (a multiple of
// the header's stride), so that a large file can be read and decoded a piece at a time.
void DecodeBitmapRowsInto(std::span<const std::uint8_t> rows, int firstRow, const BitmapHeader& header,
                          const std::vector<TColor>& palette, std::vector<TColor>& pixels);
