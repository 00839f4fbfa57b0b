#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Decodes run-length compressed 8-bit or 4-bit pixel data into palette indexes, one byte a
// pixel, rows from the top. Pixels the stream skips keep index 0; runs past the end of a row
// are cut off. Returns false when the data ends before the stream's end-of-picture mark
// (a truncated file).
bool DecodeRle(const std::uint8_t* data, std::size_t size, bool fourBit, int width, int height,
               std::vector<std::uint8_t>& indexes);
