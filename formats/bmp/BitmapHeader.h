#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The class library's message for a file that is no bitmap it can read; the readers add the
// reason after a colon.
inline constexpr const char* kInvalidBitmapMessage = "Bitmap image is not valid";

// What the headers at the start of a Windows bitmap file say, checked for sense: a kind the
// reader knows, a size within kMaxPicturePixels, a palette that fits before the pixels.
struct BitmapHeader {
    static constexpr int kFileHeaderSize = 14;
    // Enough bytes to hold the largest info header and the three colour masks after it.
    static constexpr int kMaxHeadBytes = kFileHeaderSize + 124 + 12;

    enum CompressionKind { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, Jpeg = 4, Png = 5 };
    enum Channel { Red = 0, Green = 1, Blue = 2 };

    int Width = 0;
    int Height = 0; // rows, always positive; TopDown tells the order in the file
    bool TopDown = false;
    int BitCount = 0;
    int Compression = Rgb;
    int InfoSize = 0;
    // The palette of 1-, 4- and 8-bit pictures: the entries declared, as far as they fit
    // before the pixel data.
    std::uint64_t PaletteStart = 0;
    int PaletteEntrySize = 4; // 3 in the old core header
    int PaletteEntries = 0;
    // The bits of a 16-, 24- or 32-bit pixel value that hold red, green and blue: from the
    // file for bit fields, else the fixed layout of the bit count. Each is one run of bits.
    std::array<std::uint32_t, 3> Masks{};
    // Where the pixel data starts: the data offset, or the end of the headers and palette when
    // the offset points before it.
    std::uint64_t DataStart = 0;

    bool IsRle() const { return Compression == Rle8 || Compression == Rle4; }
    long long Pixels() const { return static_cast<long long>(Width) * Height; }
    // Bytes of one uncompressed row, padded to 4 bytes.
    std::uint64_t Stride() const;
    // Bytes an uncompressed picture needs from the data start on.
    std::uint64_t UncompressedDataSize() const { return Stride() * static_cast<std::uint64_t>(Height); }
    // An RLE stream longer than this is no sensible encoding of the picture: even a 4-byte
    // move for every pixel and an end of line for every row fit in it.
    std::uint64_t MaxRleStreamSize() const;
};

struct BitmapHeaderResult {
    BitmapHeader Header;
    std::optional<std::string> Error; // the message, when the header is not sound
    bool Ok() const { return !Error; }
};

// Reads the headers from the first bytes of a file (up to kMaxHeadBytes of them) of fileSize
// bytes in all.
BitmapHeaderResult ParseBitmapHeader(std::span<const std::uint8_t> head, std::uint64_t fileSize);
