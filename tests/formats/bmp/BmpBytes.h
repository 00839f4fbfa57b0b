#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Builds Windows bitmap files byte by byte, so that every kind and every broken header can be
// made exactly.
struct BmpBytes {
    int Width = 2;
    int Height = 2;             // negative for top-down rows
    int Bits = 24;
    std::uint32_t Compression = 0;
    std::uint32_t InfoSize = 40;    // 12, 16, 40, 52, 56, 64, 108 or 124
    std::vector<std::uint32_t> Palette; // 0x00RRGGBB entries
    std::vector<std::uint32_t> Masks;   // red, green, blue (and alpha) for bit fields
    std::vector<std::uint8_t> Pixels;   // the stored pixel data, rows as the file holds them

    std::vector<std::uint8_t> Build() const;
};

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
