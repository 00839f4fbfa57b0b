/*
 * Expands a run-length stream into palette indexes by reading byte pairs: a non-zero first byte
 * repeats the second, a zero one introduces a line end, picture end, jump or literal run.
 * RleWriter holds the output position and turns the stream's bottom-up rows over. Decoding
 * succeeds at the end mark or as soon as the position moves past the last row.
 */
#include "BitmapRle.h"

namespace {

constexpr std::uint8_t kEscape = 0;
constexpr std::uint8_t kEndOfLine = 0;
constexpr std::uint8_t kEndOfPicture = 1;
constexpr std::uint8_t kDelta = 2;

class RleWriter {
public:
    RleWriter(int width, int height, std::vector<std::uint8_t>& indexes)
        : m_nWidth(width), m_nHeight(height), m_Indexes(indexes)
    {
        m_Indexes.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    }

    void Put(std::uint8_t index)
    {
        // The position advances even when nothing is stored, so the excess of an overlong run is
        // dropped instead of wrapping into the next row.
        if (m_nX < m_nWidth && m_nY < m_nHeight) {
            // The stream stores rows from the bottom up.
            const std::size_t row = static_cast<std::size_t>(m_nHeight - 1 - m_nY);
            m_Indexes[row * static_cast<std::size_t>(m_nWidth) + static_cast<std::size_t>(m_nX)] = index;
        }
        ++m_nX;
    }
    void NextLine()
    {
        m_nX = 0;
        ++m_nY;
    }
    void Move(int dx, int dy)
    {
        m_nX += dx;
        m_nY += dy;
    }
    bool Done() const { return m_nY >= m_nHeight; }

private:
    int m_nWidth;
    int m_nHeight;
    int m_nX = 0;
    int m_nY = 0;
    std::vector<std::uint8_t>& m_Indexes;
};

// The pixel at position k of a run, for 8-bit (one index a byte) or 4-bit (two a byte) data.
std::uint8_t Nibble(std::uint8_t byte, int k, bool fourBit)
{
    if (!fourBit)
        return byte;
    // The high half comes first: a run of 5 with 0x12 gives 1, 2, 1, 2, 1.
    return (k % 2 == 0) ? (byte >> 4) : (byte & 0x0F);
}

} // namespace

bool DecodeRle(const std::uint8_t* data, std::size_t size, bool fourBit, int width, int height,
               std::vector<std::uint8_t>& indexes)
{
    RleWriter out(width, height, indexes);
    std::size_t at = 0;
    while (!out.Done()) {
        if (at + 2 > size)
            return false;
        const std::uint8_t count = data[at], value = data[at + 1];
        at += 2;
        if (count != kEscape) {
            for (int k = 0; k < count; ++k)
                out.Put(Nibble(value, k, fourBit));
            continue;
        }
        if (value == kEndOfLine) {
            out.NextLine();
        } else if (value == kEndOfPicture) {
            return true;
        } else if (value == kDelta) {
            if (at + 2 > size)
                return false;
            out.Move(data[at], data[at + 1]);
            at += 2;
        } else {
            // A literal run of `value` pixels, padded to a whole number of 16-bit words.
            const std::size_t bytes = fourBit ? (value + 1u) / 2u : value;
            if (at + bytes > size)
                return false;
            for (int k = 0; k < value; ++k)
                out.Put(Nibble(data[at + (fourBit ? k / 2 : k)], k, fourBit));
            // Five 4-bit pixels take 3 bytes and one of padding, so at moves on by 4. The check
            // above leaves the padding out; if it is missing, the next pair check fails.
            at += bytes + (bytes % 2);
        }
    }
    return true;
}
