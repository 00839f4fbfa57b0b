#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// What the headers of a Windows bitmap file say, as far as checking the file needs it.
struct BitmapHeader {
    std::uint32_t PixelOffset = 0; // where the pixel data starts
    std::uint32_t InfoSize = 0;    // 12 for the old core header, 40 and up otherwise
    std::int32_t Width = 0;
    std::int32_t Height = 0;       // negative: rows stored top-down
    int BitsPerPixel = 0;
    std::uint32_t Compression = 0;
    std::uint32_t ImageSize = 0;
    std::uint32_t ColorsUsed = 0;

    static constexpr std::uint32_t kUncompressed = 0;
    static constexpr std::uint32_t kRle8 = 1;
    static constexpr std::uint32_t kRle4 = 2;
    static constexpr std::uint32_t kBitFields = 3;
    static constexpr std::uint32_t kAlphaBitFields = 6;

    int Rows() const { return Height < 0 ? -Height : Height; }
    bool TopDown() const { return Height < 0; }
    bool IsRle() const { return Compression == kRle8 || Compression == kRle4; }
    // Bytes of one stored row of uncompressed pixels, padded to 4 bytes.
    std::uint64_t Stride() const;
    std::size_t PaletteOffset() const;
    int PaletteEntrySize() const { return InfoSize == 12 ? 3 : 4; }
};

// Reads the file and info headers from the start of a file; nothing when they are no
// bitmap headers.
std::optional<BitmapHeader> ParseBitmapHeader(const std::vector<std::uint8_t>& head);

// Whether a file of fileSize bytes holds everything its header promises, at a size the
// program accepts.
bool IsCompleteBitmap(const BitmapHeader& header, std::uint64_t fileSize);
