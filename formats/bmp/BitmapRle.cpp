#include "BitmapRle.h"

#include <algorithm>

namespace {

constexpr std::uint8_t kEscape = 0;
constexpr std::uint8_t kEndOfLine = 0;
constexpr std::uint8_t kEndOfPicture = 1;
constexpr std::uint8_t kDelta = 2;

// The pixel at position k of a run, for 8-bit (one index a byte) or 4-bit (two a byte) data.
std::uint8_t Nibble(std::uint8_t byte, int k, bool fourBit)
{
    if (!fourBit)
        return byte;
    return (k % 2 == 0) ? (byte >> 4) : (byte & 0x0F);
}

// Where the stream writes. The position saturates at the end of its row, so that no run or
// move, however long or often repeated, can take it outside the picture or overflow.
class RleWriter {
public:
    RleWriter(int width, int height, std::vector<std::uint8_t>& indexes)
        : m_nWidth(width), m_nHeight(height), m_Indexes(indexes)
    {
        m_Indexes.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    }

    // Writes pixel(k) for k in [0, count) from the current position on, as far as the row goes.
    template <typename PixelAt>
    void PutRun(int count, PixelAt pixel)
    {
        const int n = std::min(count, m_nWidth - m_nX);
        // The stream stores rows from the bottom up.
        std::uint8_t* row = m_Indexes.data() + static_cast<std::size_t>(m_nHeight - 1 - m_nY) * m_nWidth;
        for (int k = 0; k < n; ++k)
            row[m_nX + k] = pixel(k);
        m_nX += n;
    }
    void NextLine()
    {
        m_nX = 0;
        ++m_nY;
    }
    void Move(int dx, int dy)
    {
        m_nX = std::min(m_nX + dx, m_nWidth);
        m_nY += dy;
    }
    bool Done() const { return m_nY >= m_nHeight; }

private:
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nX = 0;
    int m_nY = 0;
    std::vector<std::uint8_t>& m_Indexes;
};

} // namespace

bool DecodeRle(std::span<const std::uint8_t> data, bool fourBit, int width, int height,
               std::vector<std::uint8_t>& indexes)
{
    RleWriter out(width, height, indexes);
    std::size_t at = 0;
    const std::size_t size = data.size();
    while (!out.Done()) {
        if (size - at < 2)
            return false;
        const std::uint8_t count = data[at], value = data[at + 1];
        at += 2;
        if (count != kEscape) {
            out.PutRun(count, [&](int k) { return Nibble(value, k, fourBit); });
        } else if (value == kEndOfLine) {
            out.NextLine();
        } else if (value == kEndOfPicture) {
            return true;
        } else if (value == kDelta) {
            if (size - at < 2)
                return false;
            out.Move(data[at], data[at + 1]);
            at += 2;
        } else {
            // A literal run of `value` pixels, padded to a whole number of 16-bit words.
            const std::size_t bytes = fourBit ? (value + 1u) / 2u : value;
            if (size - at < bytes)
                return false;
            const std::uint8_t* literal = data.data() + at;
            out.PutRun(value, [&](int k) { return Nibble(literal[fourBit ? k / 2 : k], k, fourBit); });
            at += std::min(size - at, bytes + (bytes % 2));
        }
    }
    return true;
}
