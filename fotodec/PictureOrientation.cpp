#include "PictureOrientation.h"

namespace fotodec {

namespace {

constexpr std::uint32_t kColorBits = 0xFFFFFFu;

// Where the stored pixel (0, y) goes and how far the next one of its row lies from it.
struct RowPlacement {
    std::ptrdiff_t First = 0;
    std::ptrdiff_t Step = 1;
};

} // namespace

PictureOrientation::PictureOrientation(int value, int storedWidth, int storedHeight)
    : m_nValue(value >= 1 && value <= 8 ? value : 1), m_nStoredWidth(storedWidth), m_nStoredHeight(storedHeight),
      m_bSwapsSides(m_nValue >= 5)
{
}

void PictureOrientation::PlaceRow(FotodecBitmap& record, int y, const std::uint32_t* row) const
{
    const std::ptrdiff_t w = m_nStoredWidth, h = m_nStoredHeight, top = y, bottom = h - 1 - y;
    RowPlacement at;
    switch (m_nValue) {
    case 1: at = {top * w, 1}; break;                   // as stored
    case 2: at = {top * w + w - 1, -1}; break;          // mirrored left to right
    case 3: at = {bottom * w + w - 1, -1}; break;       // turned half round
    case 4: at = {bottom * w, 1}; break;                // mirrored top to bottom
    case 5: at = {top, h}; break;                       // mirrored along the diagonal
    case 6: at = {bottom, h}; break;                    // turned a quarter clockwise
    case 7: at = {(w - 1) * h + bottom, -h}; break;     // mirrored along the other diagonal
    case 8: at = {(w - 1) * h + top, -h}; break;        // turned a quarter anticlockwise
    }
    for (std::ptrdiff_t x = 0; x < w; ++x)
        record.Pixels[at.First + x * at.Step] = row[x] & kColorBits;
}

} // namespace fotodec
