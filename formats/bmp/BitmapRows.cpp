/*
 * Turns the stored rows of an uncompressed bitmap into colours, placing each at its row counted
 * from the top. DecodeBitmapRows handles a whole picture in one call by passing it to
 * DecodeBitmapRowsInto, which also accepts a run of rows from anywhere in the file. That function
 * splits its rows among threads and picks the row decoder by bit count: palette lookup up to 8
 * bits, colour masks above. The threads share the header, palette and decoder without changing
 * them and write to separate rows, so they need no locks.
 */
#include "BitmapRows.h"

#include "core/HugePages.h"
#include "core/ParallelWork.h"
#include "core/WorkerThreads.h"

#include "BitField.h"

#include <algorithm>
#include <cassert>
#include <optional>

namespace {

// The rows as the file stores them: from the bottom up unless the header says top-down.
class RowOrder {
public:
    explicit RowOrder(const BitmapHeader& header) : m_nHeight(header.Height), m_bTopDown(header.TopDown) {}
    // In a bottom-up picture of 10 rows, file row 0 is picture row 9 and file row 9 is picture row
    // 0.
    int PictureRowOf(int fileRow) const { return m_bTopDown ? fileRow : m_nHeight - 1 - fileRow; }

private:
    int m_nHeight = 0;
    bool m_bTopDown = false;
};

// Puts the bytes together with the lowest first, as the file stores them: 0x34, 0x12 gives 0x1234.
std::uint32_t PixelValue(const std::uint8_t* p, int bytes)
{
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

TColor PaletteColor(const std::vector<TColor>& palette, std::size_t index)
{
    return index < palette.size() ? palette[index] : kBlack;
}

// Indexes of 1, 4 or 8 bits, the leftmost pixel in the highest bits of its byte.
void DecodeIndexedRow(const std::uint8_t* row, int bits, const std::vector<TColor>& palette, TColor* to, int width)
{
    if (bits == 8) {
        for (int x = 0; x < width; ++x)
            to[x] = PaletteColor(palette, row[x]);
        return;
    }
    const int perByte = 8 / bits;
    const unsigned indexMask = (1u << bits) - 1;
    for (int x = 0; x < width; ++x) {
        // Counts down from the top of the byte. For 4 bits, pixel 2 is in byte 1 with shift 8 - 4
        // * 1 = 4, and pixel 3 in the same byte with shift 8 - 4 * 2 = 0.
        const int shift = 8 - bits * (x % perByte + 1);
        to[x] = PaletteColor(palette, (row[x / perByte] >> shift) & indexMask);
    }
}

class DirectRowDecoder {
public:
    // The plain path reads three bytes a pixel, so 16-bit pictures are kept off it whatever their
    // masks say.
    explicit DirectRowDecoder(const BitmapHeader& header)
        : m_nBytes(header.BitCount / 8), m_Red(header.Masks[BitmapHeader::Red]),
          m_Green(header.Masks[BitmapHeader::Green]), m_Blue(header.Masks[BitmapHeader::Blue]),
          m_bPlainBytes(header.BitCount != 16 && header.Masks == std::array<std::uint32_t, 3>{0xFF0000, 0xFF00, 0xFF})
    {
    }

    void Decode(const std::uint8_t* row, TColor* to, int width) const
    {
        if (m_bPlainBytes) {
            // Blue, green, red: the common case without the masks' arithmetic.
            for (int x = 0; x < width; ++x, row += m_nBytes)
                to[x] = MakeColor(row[2], row[1], row[0]);
            return;
        }
        for (int x = 0; x < width; ++x, row += m_nBytes) {
            const std::uint32_t value = PixelValue(row, m_nBytes);
            to[x] = MakeColor(m_Red.Expand(value), m_Green.Expand(value), m_Blue.Expand(value));
        }
    }

private:
    int m_nBytes = 0;
    BitField m_Red;
    BitField m_Green;
    BitField m_Blue;
    bool m_bPlainBytes = false;
};

} // namespace

std::vector<TColor> DecodeBitmapRows(std::span<const std::uint8_t> data, const BitmapHeader& header,
                                     const std::vector<TColor>& palette)
{
    assert(data.size() >= header.UncompressedDataSize());
    std::vector<TColor> pixels;
    ReserveLarge(pixels, static_cast<std::size_t>(header.Width) * static_cast<std::size_t>(header.Height));
    pixels.resize(static_cast<std::size_t>(header.Width) * static_cast<std::size_t>(header.Height));
    // Cut to the exact size, because the row count is worked out from the length: trailing bytes
    // could otherwise count as rows beyond the picture.
    DecodeBitmapRowsInto(data.first(header.UncompressedDataSize()), 0, header, palette, pixels);
    return pixels;
}

void DecodeBitmapRowsInto(std::span<const std::uint8_t> rows, int firstRow, const BitmapHeader& header,
                          const std::vector<TColor>& palette, std::vector<TColor>& pixels)
{
    const auto width = static_cast<std::size_t>(header.Width);
    const std::size_t stride = header.Stride();
    // rows has to hold whole rows, and the stride must not be 0.
    const int count = static_cast<int>(rows.size() / stride);
    assert(firstRow + count <= header.Height && pixels.size() == width * static_cast<std::size_t>(header.Height));
    const RowOrder order(header);
    // Every row on its own: large pictures are decoded by several threads, rows of their own each.
    constexpr long long kFewestPixelsPerThread = 1 << 19;
    const long long pixelCount = static_cast<long long>(width) * count;
    // A thread is added for each full 524288 pixels, up to WorkerThreads. A piece of 139 rows of
    // 10000 pixels has 1390000, which makes 2 parts; small pieces stay at 1.
    const int parts = static_cast<int>(std::clamp<long long>(pixelCount / kFewestPixelsPerThread, 1, WorkerThreads()));
    // Set up once for all threads; left empty, it sends the rows to DecodeIndexedRow.
    std::optional<DirectRowDecoder> decoder;
    if (header.BitCount > 8)
        decoder.emplace(header);
    // The parts use this function's locals by reference, so all of them have to finish before it
    // returns.
    RunInParallel(parts, [&](int part) {
        const PartRange range = RangeOfPart(count, part, parts);
        for (auto k = static_cast<int>(range.First); k < range.End; ++k) {
            // width is a size_t, which keeps this product from overflowing an int in large
            // pictures.
            TColor* to = pixels.data() + order.PictureRowOf(firstRow + k) * width;
            if (decoder)
                decoder->Decode(rows.data() + k * stride, to, header.Width);
            else
                DecodeIndexedRow(rows.data() + k * stride, header.BitCount, palette, to, header.Width);
        }
    });
}
