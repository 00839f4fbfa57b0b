/*
 * Saves a picture as an uncompressed 24-bit bitmap, written through an AtomicFile. WriteBitmapFile
 * opens the file, writes the headers, then the rows in blocks from the bottom up, and finally
 * commits. Headers and WriteRows both take the padded row size from RowBytes, so the sizes
 * declared match the bytes that follow.
 */
#include "BitmapWriter.h"

#include "core/AtomicFile.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

constexpr std::uint32_t kFileHeaderBytes = 14;
constexpr std::uint32_t kInfoHeaderBytes = 40;
constexpr std::uint16_t kBitsPerPixel = 24;
// 72 dots per inch.
constexpr std::uint32_t kPixelsPerMetre = 2835;
// Rows are written in blocks of about this many bytes.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

std::string WriteError(const std::string& path, const std::string& reason)
{
    return "Cannot write file \"" + path + "\": " + reason;
}

std::string WriteError(const std::string& path, int error)
{
    return WriteError(path, std::strerror(error));
}

// Stores the lowest byte first and moves at past the value, so successive calls lay out the fields
// in order.
void PutU16(std::uint8_t*& at, std::uint16_t value)
{
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
    at += 2;
}

void PutU32(std::uint8_t*& at, std::uint32_t value)
{
    for (int byte = 0; byte < 4; ++byte)
        at[byte] = static_cast<std::uint8_t>(value >> (8 * byte));
    at += 4;
}

// Each row of blue-green-red triples, padded to a whole number of 32-bit words.
std::size_t RowBytes(int width)
{
    // Rounds up to the next multiple of 4: 5 pixels take 15 bytes and give 18 / 4 * 4 = 16, while
    // 4 pixels stay at 12.
    return (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
}

// The file header and the 40-byte info header of an uncompressed bottom-up 24-bit bitmap.
std::array<std::uint8_t, kFileHeaderBytes + kInfoHeaderBytes> Headers(int width, int height)
{
    const auto imageBytes = static_cast<std::uint32_t>(RowBytes(width) * static_cast<std::size_t>(height));
    std::array<std::uint8_t, kFileHeaderBytes + kInfoHeaderBytes> headers{};
    std::uint8_t* at = headers.data();
    *at++ = 'B';
    *at++ = 'M';
    // The size of the whole file: a 5 x 2 picture has 2 * 16 = 32 bytes of pixels, so 54 + 32 =
    // 86.
    PutU32(at, kFileHeaderBytes + kInfoHeaderBytes + imageBytes);
    PutU32(at, 0);
    // The pixels follow the headers directly, as 24-bit pictures have no palette here.
    PutU32(at, kFileHeaderBytes + kInfoHeaderBytes);
    PutU32(at, kInfoHeaderBytes);
    PutU32(at, static_cast<std::uint32_t>(width));
    // A positive height marks the rows as bottom-up, which is the order WriteRows uses.
    PutU32(at, static_cast<std::uint32_t>(height));
    PutU16(at, 1);
    PutU16(at, kBitsPerPixel);
    PutU32(at, 0); // no compression
    PutU32(at, imageBytes);
    PutU32(at, kPixelsPerMetre);
    PutU32(at, kPixelsPerMetre);
    PutU32(at, 0);
    PutU32(at, 0);
    return headers;
}

// Writes width * 3 bytes and leaves the padding after them alone.
void PutRow(std::uint8_t* at, const TColor* pixels, int width)
{
    for (int x = 0; x < width; ++x) {
        *at++ = static_cast<std::uint8_t>(BlueOf(pixels[x]));
        *at++ = static_cast<std::uint8_t>(GreenOf(pixels[x]));
        *at++ = static_cast<std::uint8_t>(RedOf(pixels[x]));
    }
}

// The rows from the bottom up, a block of them at a time.
bool WriteRows(AtomicFile& file, int width, int height, const std::vector<TColor>& pixels)
{
    const std::size_t rowBytes = RowBytes(width);
    // At least one row, even when a row is larger than a block. Rows of 30000 bytes go 1048576 /
    // 30000 = 34 to a block.
    const std::size_t rowsPerBlock = std::max<std::size_t>(1, kBlockBytes / rowBytes);
    // Starts as zeros, and each block puts its rows at the same offsets, so the padding bytes stay
    // 0 throughout.
    std::vector<std::uint8_t> block(rowsPerBlock * rowBytes);
    // The inner loop moves y on, so this one has no step of its own. The last block may be partly
    // filled, and just its used bytes are written.
    for (int y = height - 1; y >= 0;) {
        std::size_t used = 0;
        for (; y >= 0 && used < block.size(); --y, used += rowBytes)
            PutRow(block.data() + used, pixels.data() + static_cast<std::size_t>(y) * width, width);
        if (file.Write(block.data(), used))
            return false;
    }
    return true;
}

} // namespace

BitmapWriteResult WriteBitmapFile(const std::string& path, int width, int height, const std::vector<TColor>& pixels)
{
    assert(pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // Comes before the file is opened, so an empty picture leaves the path untouched. It also
    // keeps RowBytes above 0 for the division in WriteRows.
    if (width <= 0 || height <= 0)
        return {WriteError(path, "the bitmap is empty")};
    try {
        AtomicFile file;
        if (const std::optional<FileError> error = file.Open(path))
            return {WriteError(path, error->Number)};
        const auto headers = Headers(width, height);
        // A write that fails stops the writing; Commit then gives its failure.
        if (!file.Write(headers.data(), headers.size()))
            WriteRows(file, width, height, pixels);
        if (const std::optional<FileError> error = file.Commit())
            return {WriteError(path, error->Number)};
        return {};
    } catch (const std::bad_alloc&) {
        return {WriteError(path, "not enough memory")};
    }
}
