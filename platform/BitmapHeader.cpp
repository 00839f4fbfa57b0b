/*
 * Turns the first bytes of a Windows bitmap file into a BitmapHeader and checks it in two stages.
 * ParseBitmapHeader rejects headers that contradict themselves; IsCompleteBitmap then weighs the
 * accepted header against the picture limits and the file's length. Stride and PaletteOffset
 * supply the sizes for that second stage.
 */
#include "BitmapHeader.h"

#include "PictureLimits.h"

namespace {

std::uint32_t U16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8);
}

std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    // The top byte is widened first, since as an int a value of 128 or more would be shifted into
    // the sign bit.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

bool IsKnownInfoSize(std::uint32_t size)
{
    return size == 12 || size == 40 || size == 52 || size == 56 || size == 64 || size == 108 || size == 124;
}

bool IsKnownDepth(int bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

bool IsConsistentCompression(const BitmapHeader& h)
{
    switch (h.Compression) {
    case BitmapHeader::kUncompressed:
        return true;
    case BitmapHeader::kRle8:
        return h.BitsPerPixel == 8 && !h.TopDown();
    case BitmapHeader::kRle4:
        return h.BitsPerPixel == 4 && !h.TopDown();
    case BitmapHeader::kBitFields:
    case BitmapHeader::kAlphaBitFields:
        return h.BitsPerPixel == 16 || h.BitsPerPixel == 32;
    default:
        return false;
    }
}

} // namespace

std::uint64_t BitmapHeader::Stride() const
{
    // Rounds up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // words, 16 bytes.
    return ((static_cast<std::uint64_t>(Width) * static_cast<std::uint64_t>(BitsPerPixel) + 31) / 32) * 4;
}

std::size_t BitmapHeader::PaletteOffset() const
{
    std::size_t offset = 14 + InfoSize;
    if (InfoSize == 40 && Compression == kBitFields)
        offset += 12; // the three colour masks follow the short info header
    if (InfoSize == 40 && Compression == kAlphaBitFields)
        offset += 16;
    return offset;
}

std::optional<BitmapHeader> ParseBitmapHeader(const std::vector<std::uint8_t>& head)
{
    // 26 bytes cover the 14-byte file header and the smallest info header of 12, so the reads
    // before the next size check stay in range.
    if (head.size() < 26 || head[0] != 'B' || head[1] != 'M')
        return std::nullopt;
    BitmapHeader h;
    h.PixelOffset = U32(head, 10);
    h.InfoSize = U32(head, 14);
    if (!IsKnownInfoSize(h.InfoSize) || head.size() < 14 + h.InfoSize)
        return std::nullopt;
    // The 12-byte header has 16-bit dimensions and no compression field, so Compression stays
    // kUncompressed.
    if (h.InfoSize == 12) {
        h.Width = static_cast<std::int32_t>(U16(head, 18));
        h.Height = static_cast<std::int32_t>(U16(head, 20));
        h.BitsPerPixel = static_cast<int>(U16(head, 24));
    } else {
        h.Width = static_cast<std::int32_t>(U32(head, 18));
        h.Height = static_cast<std::int32_t>(U32(head, 22));
        h.BitsPerPixel = static_cast<int>(U16(head, 28));
        h.Compression = U32(head, 30);
        h.ImageSize = U32(head, 34);
        h.ColorsUsed = U32(head, 46);
    }
    // INT32_MIN has no positive counterpart, so Rows() could not negate it.
    if (h.Height == INT32_MIN || !IsKnownDepth(h.BitsPerPixel) || !IsConsistentCompression(h))
        return std::nullopt;
    return h;
}

bool IsCompleteBitmap(const BitmapHeader& h, std::uint64_t fileSize)
{
    // Must come first: Stride() casts Width to unsigned, so a negative width would become huge.
    if (!IsAcceptablePictureSize(h.Width, h.Rows()))
        return false;
    if (h.PixelOffset < h.PaletteOffset() || h.PixelOffset > fileSize)
        return false;
    if (h.IsRle())
        return true; // the run-length reader checks its stream itself
    return h.PixelOffset + h.Stride() * static_cast<std::uint64_t>(h.Rows()) <= fileSize;
}
