#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Decodes run-length compressed 8-bit or 4-bit pixel data into palette indexes, one byte a
// pixel, rows from the top. Pixels the stream skips (an early end of line or of the picture,
// a move) keep index 0; runs and moves past the end of a row or of the picture are cut off,
// the stream staying in step. Returns false when the data ends before the picture does: no
// end-of-picture mark, and fewer ends of line than rows (a truncated file).
bool DecodeRle(std::span<const std::uint8_t> data, bool fourBit, int width, int height,
               std::vector<std::uint8_t>& indexes);
