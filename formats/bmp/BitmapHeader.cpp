#include "BitmapHeader.h"

#include "core/LittleEndian.h"
#include "core/PictureLimits.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// The info headers by size: the old core header of OS/2 1.x, the short form of the OS/2 2.x
// header and its full form, and the Windows headers (version 2 and 3 add the colour masks and
// the alpha mask to the first one).
constexpr int kCoreHeaderSize = 12;
constexpr int kOs2ShortHeaderSize = 16;
constexpr int kInfoHeaderSize = 40;
constexpr int kV2HeaderSize = 52;
constexpr int kV3HeaderSize = 56;
constexpr int kOs2HeaderSize = 64;
constexpr int kV4HeaderSize = 108;
constexpr int kV5HeaderSize = 124;
constexpr int kMaskBytes = 12;
// The Windows headers from version 2 on hold the colour masks right after their first 40 bytes.
constexpr std::size_t kMasksInHeaderAt = BitmapHeader::kFileHeaderSize + kInfoHeaderSize;
constexpr int kMaxPaletteEntries = 256;
constexpr int kColorsUsedOffset = BitmapHeader::kFileHeaderSize + 32;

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

BitmapHeaderResult Invalid(const std::string& reason)
{
    return {{}, std::string(kInvalidBitmapMessage) + ": " + reason};
}

bool IsKnownInfoSize(int size)
{
    return size == kCoreHeaderSize || size == kOs2ShortHeaderSize || size == kInfoHeaderSize || size == kV2HeaderSize ||
           size == kV3HeaderSize || size == kOs2HeaderSize || size == kV4HeaderSize || size == kV5HeaderSize;
}

// The OS/2 headers number their compressions differently from 4 on.
bool IsWindowsHeader(int size)
{
    return size != kCoreHeaderSize && size != kOs2ShortHeaderSize && size != kOs2HeaderSize;
}

// The old 12-byte header holds 16-bit sizes, taken as signed as bitmap readers always have.
void ReadCoreHeader(std::span<const std::uint8_t> head, RawHeader& raw)
{
    constexpr std::size_t at = BitmapHeader::kFileHeaderSize;
    raw.Width = static_cast<std::int16_t>(LittleEndian16At(head.data() + at + 4));
    raw.Height = static_cast<std::int16_t>(LittleEndian16At(head.data() + at + 6));
    raw.Planes = static_cast<int>(LittleEndian16At(head.data() + at + 8));
    raw.BitCount = static_cast<int>(LittleEndian16At(head.data() + at + 10));
}

// The short OS/2 2.x header stops after the bit count: no compression, a full palette.
void ReadShortOs2Header(std::span<const std::uint8_t> head, RawHeader& raw)
{
    constexpr std::size_t at = BitmapHeader::kFileHeaderSize;
    raw.Width = static_cast<std::int32_t>(LittleEndian32At(head.data() + at + 4));
    raw.Height = static_cast<std::int32_t>(LittleEndian32At(head.data() + at + 8));
    raw.Planes = static_cast<int>(LittleEndian16At(head.data() + at + 12));
    raw.BitCount = static_cast<int>(LittleEndian16At(head.data() + at + 14));
}

void ReadInfoHeader(std::span<const std::uint8_t> head, RawHeader& raw)
{
    constexpr std::size_t at = BitmapHeader::kFileHeaderSize;
    raw.Width = static_cast<std::int32_t>(LittleEndian32At(head.data() + at + 4));
    raw.Height = static_cast<std::int32_t>(LittleEndian32At(head.data() + at + 8));
    raw.Planes = static_cast<int>(LittleEndian16At(head.data() + at + 12));
    raw.BitCount = static_cast<int>(LittleEndian16At(head.data() + at + 14));
    raw.Compression = LittleEndian32At(head.data() + at + 16);
    raw.ColorsUsed = LittleEndian32At(head.data() + kColorsUsedOffset);
}

std::string CheckKind(const RawHeader& raw)
{
    const int bits = raw.BitCount;
    if (raw.Planes != 1)
        return "the plane count is " + std::to_string(raw.Planes) + ", not 1";
    if (IsWindowsHeader(raw.InfoSize) && raw.Compression == BitmapHeader::Jpeg)
        return "a bitmap holding a JPEG picture is not supported";
    if (IsWindowsHeader(raw.InfoSize) && raw.Compression == BitmapHeader::Png)
        return "a bitmap holding a PNG picture is not supported";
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

std::uint64_t InfoEnd(const RawHeader& raw)
{
    return BitmapHeader::kFileHeaderSize + raw.InfoSize;
}

// The 40-byte header is followed by the colour masks; so, by the same reading, is the 64-byte one.
bool HasSeparateMasks(const RawHeader& raw)
{
    return raw.Compression == BitmapHeader::BitFields &&
           (raw.InfoSize == kInfoHeaderSize || raw.InfoSize == kOs2HeaderSize);
}

// Where the header, and the colour masks that follow some of them, end.
std::uint64_t MasksEnd(const RawHeader& raw)
{
    return HasSeparateMasks(raw) ? InfoEnd(raw) + kMaskBytes : InfoEnd(raw);
}

// As many palette entries as the header declares (all that the bit count can index when it
// declares none, or has no field for it), cut to those that fit before the data offset, so that
// the colours and the pixels both come from where the file has them. The old core header's
// palette is often shorter than 256 entries: its data offset tells where it ends.
void LocatePalette(const RawHeader& raw, BitmapHeader& header)
{
    const std::uint64_t start = MasksEnd(raw);
    const bool core = raw.InfoSize == kCoreHeaderSize;
    const std::uint64_t entrySize = core ? 3 : 4;
    const std::uint64_t declared = raw.ColorsUsed != 0 ? raw.ColorsUsed : (1u << raw.BitCount);
    std::uint64_t entries = std::min<std::uint64_t>(declared, kMaxPaletteEntries);
    if (raw.DataOffset > start)
        entries = std::min<std::uint64_t>(entries, (raw.DataOffset - start) / entrySize);
    header.PaletteStart = start;
    header.PaletteEntrySize = static_cast<int>(entrySize);
    header.PaletteEntries = static_cast<int>(entries);
    header.DataStart = std::max<std::uint64_t>(raw.DataOffset, start + entries * entrySize);
}

std::array<std::uint32_t, 3> FixedMasks(int bitCount)
{
    if (bitCount == 16)
        return {0x7C00, 0x03E0, 0x001F}; // 5-5-5
    return {0x00FF0000, 0x0000FF00, 0x000000FF};
}

std::array<std::uint32_t, 3> ReadMasks(std::span<const std::uint8_t> head, const RawHeader& raw)
{
    const std::size_t at = HasSeparateMasks(raw) ? InfoEnd(raw) : kMasksInHeaderAt;
    return {LittleEndian32At(head.data() + at), LittleEndian32At(head.data() + at + 4), LittleEndian32At(head.data() + at + 8)};
}

// A mask is one run of set bits, of any width from 1 to 32, or 0 for a channel that is absent.
bool IsOneRun(std::uint32_t mask)
{
    if (mask == 0)
        return true;
    const std::uint64_t shifted = static_cast<std::uint64_t>(mask) >> std::countr_zero(mask);
    return (shifted & (shifted + 1)) == 0;
}

std::string CheckMasks(const std::array<std::uint32_t, 3>& masks)
{
    static constexpr const char* kNames[] = {"red", "green", "blue"};
    for (int i = 0; i < 3; ++i) {
        if (!IsOneRun(masks[i])) {
            char hex[11];
            std::snprintf(hex, sizeof hex, "0x%08X", masks[i]);
            return std::string("the ") + kNames[i] + " mask " + hex + " is not one run of bits";
        }
    }
    return {};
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
    if (raw.BitCount <= 8) {
        LocatePalette(raw, header);
    } else {
        header.DataStart = std::max<std::uint64_t>(raw.DataOffset, MasksEnd(raw));
        header.Masks = FixedMasks(raw.BitCount);
    }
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
    raw.DataOffset = LittleEndian32At(head.data() + 10);
    raw.InfoSize = static_cast<int>(std::min<std::uint32_t>(LittleEndian32At(head.data() + 14), std::numeric_limits<int>::max()));
    if (!IsKnownInfoSize(raw.InfoSize))
        return Invalid("an info header of " + std::to_string(raw.InfoSize) + " bytes is not supported");
    if (head.size() < static_cast<std::size_t>(BitmapHeader::kFileHeaderSize + raw.InfoSize))
        return Invalid("the file ends inside its header");
    if (raw.InfoSize == kCoreHeaderSize)
        ReadCoreHeader(head, raw);
    else if (raw.InfoSize == kOs2ShortHeaderSize)
        ReadShortOs2Header(head, raw);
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
    if (header.Compression == BitmapHeader::BitFields) {
        header.Masks = ReadMasks(head, raw);
        if (std::string reason = CheckMasks(header.Masks); !reason.empty())
            return Invalid(reason);
    }
    return {header, {}};
}
