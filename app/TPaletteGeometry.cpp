/*
 * Turns palette slot numbers into pixel rectangles and a clicked y back into a slot; one row
 * height, fixed at construction, serves both directions.
 */
#include "TPaletteGeometry.h"

#include "palette/ColorTable.h"

namespace {

constexpr int kSwatchLeft = 5;
constexpr int kSwatchRight = 15;
constexpr int kLabelLeft = 18;

// The rectangle between two corners, the second one outside it.
QRect Between(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

} // namespace

// The division drops the remainder: a height of 300 gives (300 - 1) / 32 = 9 pixels a row, so 32
// rows fill 288 pixels and the last 11 stay below them.
TPaletteGeometry::TPaletteGeometry(int width, int height)
    : m_nRight(width - 1), m_nBottom(height - 1), m_nRowHeight(m_nBottom / kColorTableSize)
{
}

QRect TPaletteGeometry::Background() const
{
    return Between(0, 0, m_nRight, m_nBottom);
}

QRect TPaletteGeometry::Swatch(int row) const
{
    return Between(kSwatchLeft, Top(row) + 1, kSwatchRight, Top(row) + m_nRowHeight);
}

QPoint TPaletteGeometry::LabelOrigin(int row) const
{
    return QPoint(kLabelLeft, Top(row));
}

QRect TPaletteGeometry::LabelArea(int row) const
{
    return Between(kSwatchRight, Top(row), m_nRight, Top(row) + m_nRowHeight);
}

int TPaletteGeometry::RowAt(int y, int colorCount) const
{
    if (colorCount <= 0 || m_nRowHeight <= 0)
        return -1;
    const int row = y / m_nRowHeight;
    return row >= colorCount ? colorCount - 1 : row;
}
