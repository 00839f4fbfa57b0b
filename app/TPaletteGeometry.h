#pragma once

#include <QPoint>
#include <QRect>

// The rows of the palette view, from the paint box's current size: always 32 rows over its
// height, whatever the number of used slots. Right and bottom edges R and B are the box's last
// column and row, which the view leaves unpainted.
class TPaletteGeometry {
public:
    TPaletteGeometry(int width, int height);

    int RowHeight() const { return m_nRowHeight; }
    // From (0, 0) to (R, B), right and bottom edges exclusive.
    QRect Background() const;
    // From (5, y + 1) to (15, y + RowHeight): 10 pixels wide, RowHeight - 1 high.
    QRect Swatch(int row) const;
    // The top left corner of the row's label, 3 pixels right of the swatch.
    QPoint LabelOrigin(int row) const;
    // From (15, y) to (R, y + RowHeight): what is redrawn when a row's label changes.
    QRect LabelArea(int row) const;
    // The slot under y; a click below the used rows gives the last one. -1 without used rows,
    // or in a box too low to hold 32 rows.
    int RowAt(int y, int colorCount) const;

private:
    int Top(int row) const { return row * m_nRowHeight; }

    int m_nRight = 0;
    int m_nBottom = 0;
    int m_nRowHeight = 0;
};
