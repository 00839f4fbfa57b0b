#include "BitmapHeader.h"

#include "core/PictureLimits.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

constexpr int kCoreHeaderSize = 12;
constexpr int kInfoHeaderSize = 40;
constexpr int kOs2HeaderSize = 64;
constexpr int kV4HeaderSize = 108;
constexpr int kV5HeaderSize = 124;
constexpr int kMaskBytes = 12;
constexpr int kMaxPaletteEntries = 256;

// The fields as the file states them, before any check.
struct RawHeader {
    std::uint32_t DataOffset = 0;
    int InfoSize = 0;
    long long Width = 0;
    long long Height = 0;
    int Planes = 0;
    int BitCount = 0;
    std::uint32_t Compression = 0;
    std::uint32_t ColorsUsed = 0;
};

std::uint32_t ReadU16(std::span<const std::uint8_t> b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8);
}

std::uint32_t ReadU32(std::span<const std::uint8_t> b, std::size_t at)
{
    return ReadU16(b, at) | (ReadU16(b, at + 2) << 16);
}

BitmapHeaderResult Invalid(const std::string& reason)
{
    return {{}, std::string(kInvalidBitmapMessage) + ": " + reason};
}

bool IsKnownInfoSize(int size)
{
    return size == kCoreHeaderSize || size == kInfoHeaderSize || size == kOs2HeaderSize || size == kV4HeaderSize ||
           size == kV5HeaderSize;
}

// The old 12-byte header holds 16-bit sizes, which the image reader takes as signed.
void ReadCoreHeader(std::span<const std::uint8_t> head, RawHeader& raw)
{
    constexpr std::size_t at = BitmapHeader::kFileHeaderSize;
    raw.Width = static_cast<std::int16_t>(ReadU16(head, at + 4));
    raw.Height = static_cast<std::int16_t>(ReadU16(head, at + 6));
    raw.Planes = static_cast<int>(ReadU16(head, at + 8));
    raw.BitCount = static_cast<int>(ReadU16(head, at + 10));
}

void ReadInfoHeader(std::span<const std::uint8_t> head, RawHeader& raw)
{
    constexpr std::size_t at = BitmapHeader::kFileHeaderSize;
    raw.Width = static_cast<std::int32_t>(ReadU32(head, at + 4));
    raw.Height = static_cast<std::int32_t>(ReadU32(head, at + 8));
    raw.Planes = static_cast<int>(ReadU16(head, at + 12));
    raw.BitCount = static_cast<int>(ReadU16(head, at + 14));
    raw.Compression = ReadU32(head, at + 16);
    raw.ColorsUsed = ReadU32(head, kColorsUsedOffset);
}

std::string CheckKind(const RawHeader& raw)
{
    const int bits = raw.BitCount;
    if (raw.Planes != 1)
        return "the plane count is " + std::to_string(raw.Planes) + ", not 1";
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return std::to_string(bits) + " bits per pixel are not supported";
    const auto c = raw.Compression;
    const bool known = c == BitmapHeader::Rgb || (c == BitmapHeader::Rle8 && bits == 8) ||
                       (c == BitmapHeader::Rle4 && bits == 4) ||
                       (c == BitmapHeader::BitFields && (bits == 16 || bits == 32));
    if (!known)
        return "compression " + std::to_string(c) + " is not supported with " + std::to_string(bits) +
               " bits per pixel";
    return {};
}

std::string CheckSize(const RawHeader& raw)
{
    if (raw.Width <= 0 || raw.Height == 0)
        return "the picture is " + std::to_string(raw.Width) + " x " + std::to_string(raw.Height) +
               " pixels; the width must be positive and the height not 0";
    return {};
}

bool IsTooLarge(const RawHeader& raw)
{
    return raw.Width * std::llabs(raw.Height) > kMaxPicturePixels;
}

std::string TooLargeMessage(const RawHeader& raw)
{
    return "Bitmap image is too large: " + std::to_string(raw.Width) + " x " + std::to_string(std::llabs(raw.Height)) +
           " pixels (at most " + std::to_string(kMaxPicturePixels) + " pixels are supported)";
}

// Where the header, and the colour masks that follow some of them, end.
std::uint64_t MasksEnd(const RawHeader& raw)
{
    const std::uint64_t infoEnd = BitmapHeader::kFileHeaderSize + raw.InfoSize;
    const bool separateMasks = raw.Compression == BitmapHeader::BitFields && raw.InfoSize < kV4HeaderSize;
    return separateMasks ? infoEnd + kMaskBytes : infoEnd;
}

// The image reader reads as many palette entries as the header declares and takes the pixels
// from the data offset, or from the end of the palette when the offset points before it. A
// declared palette that overlaps the pixels is cut to what fits, so that the colours and the
// pixels both come from where the file has them.
void LocatePalette(const RawHeader& raw, BitmapHeader& header)
{
    const std::uint64_t start = MasksEnd(raw);
    const bool core = raw.InfoSize == kCoreHeaderSize;
    const std::uint64_t entrySize = core ? 3 : 4;
    const std::uint64_t declared = (!core && raw.ColorsUsed != 0) ? raw.ColorsUsed : (1u << raw.BitCount);
    std::uint64_t entries = std::min<std::uint64_t>(declared, kMaxPaletteEntries);
    if (!core && raw.DataOffset > start)
        entries = std::min<std::uint64_t>(entries, (raw.DataOffset - start) / entrySize);
    if (entries != declared)
        header.PatchedColorsUsed = static_cast<std::uint32_t>(entries);
    header.PaletteStart = start;
    header.PaletteEntrySize = static_cast<int>(entrySize);
    header.PaletteEntries = static_cast<int>(entries);
    header.DataStart = std::max<std::uint64_t>(raw.DataOffset, start + entries * entrySize);
}

BitmapHeader MakeHeader(const RawHeader& raw)
{
    BitmapHeader header;
    header.Width = static_cast<int>(raw.Width);
    header.Height = static_cast<int>(std::llabs(raw.Height));
    header.TopDown = raw.Height < 0;
    header.BitCount = raw.BitCount;
    header.Compression = static_cast<int>(raw.Compression);
    header.InfoSize = raw.InfoSize;
    if (raw.BitCount <= 8)
        LocatePalette(raw, header);
    else
        header.DataStart = std::max<std::uint64_t>(raw.DataOffset, MasksEnd(raw));
    return header;
}

} // namespace

std::uint64_t BitmapHeader::Stride() const
{
    return (static_cast<std::uint64_t>(Width) * static_cast<std::uint64_t>(BitCount) + 31) / 32 * 4;
}

std::uint64_t BitmapHeader::MaxRleStreamSize() const
{
    return 4 * (static_cast<std::uint64_t>(Pixels()) + static_cast<std::uint64_t>(Height)) + 2;
}

BitmapHeaderResult ParseBitmapHeader(std::span<const std::uint8_t> head, std::uint64_t fileSize)
{
    if (fileSize == 0)
        return Invalid("the file is empty");
    if (head.size() < BitmapHeader::kFileHeaderSize + 4)
        return Invalid("the file is too short for a bitmap header");
    if (head[0] != 'B' || head[1] != 'M')
        return Invalid("the file does not start with \"BM\"");

    RawHeader raw;
    raw.DataOffset = ReadU32(head, 10);
    raw.InfoSize = static_cast<int>(std::min<std::uint32_t>(ReadU32(head, 14), std::numeric_limits<int>::max()));
    if (!IsKnownInfoSize(raw.InfoSize))
        return Invalid("an info header of " + std::to_string(raw.InfoSize) + " bytes is not supported");
    if (head.size() < static_cast<std::size_t>(BitmapHeader::kFileHeaderSize + raw.InfoSize))
        return Invalid("the file ends inside its header");
    if (raw.InfoSize == kCoreHeaderSize)
        ReadCoreHeader(head, raw);
    else
        ReadInfoHeader(head, raw);

    if (std::string reason = CheckKind(raw); !reason.empty())
        return Invalid(reason);
    if (std::string reason = CheckSize(raw); !reason.empty())
        return Invalid(reason);
    if (IsTooLarge(raw))
        return {{}, TooLargeMessage(raw)};
    if (raw.Height < 0 && raw.Compression != BitmapHeader::Rgb && raw.Compression != BitmapHeader::BitFields)
        return Invalid("a run-length encoded bitmap cannot be stored top-down");
    if (MasksEnd(raw) > fileSize)
        return Invalid("the file ends inside its header");

    BitmapHeader header = MakeHeader(raw);
    if (header.BitCount <= 8 && header.PaletteEntries == 0)
        return Invalid("the palette does not fit before the pixel data");
    if (!header.IsRle() && header.DataStart + header.UncompressedDataSize() > fileSize)
        return Invalid("the file ends before its pixel data does");
    if (header.IsRle() && header.DataStart >= fileSize)
        return Invalid("the file ends before its pixel data does");
    return {header, {}};
}
