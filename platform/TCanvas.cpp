/*
 * Draws shapes, lines and scaled pictures into the pixels of a TBitmap. Single pixels go through
 * Plot, which tests the clip rectangle for each; FillRect and StretchDraw cut their area to it
 * once and then write rows directly. LineTo continues from the pen position that MoveTo or an
 * earlier line left.
 */
#include "TCanvas.h"

#include "TBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

TCanvas::TCanvas(TBitmap& bitmap) : m_Bitmap(bitmap) {}

TColor TCanvas::GetPixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_Bitmap.Width() || y >= m_Bitmap.Height())
        return kBlack;
    return m_Bitmap.Pixel(x, y);
}

void TCanvas::SetPixel(int x, int y, TColor c)
{
    Plot(x, y, c);
}

TRect TCanvas::ClipRect() const
{
    TRect whole{0, 0, m_Bitmap.Width(), m_Bitmap.Height()};
    // Cutting to the bitmap's current size on each call matters because the direct row writes
    // check no bounds themselves.
    return m_bClipSet ? Intersect(m_ClipRect, whole) : whole;
}

void TCanvas::SetClipRect(const TRect& r)
{
    m_ClipRect = r;
    m_bClipSet = true;
}

void TCanvas::ResetClipRect()
{
    m_bClipSet = false;
}

void TCanvas::Plot(int x, int y, TColor c)
{
    if (ClipRect().Contains(x, y))
        m_Bitmap.SetPixel(x, y, c);
}

void TCanvas::FillRect(const TRect& r)
{
    if (Brush.Style != TBrushStyle::Solid)
        return;
    TRect area = Intersect(r, ClipRect());
    for (int y = area.Top; y < area.Bottom; ++y)
        std::fill(m_Bitmap.Row(y) + area.Left, m_Bitmap.Row(y) + area.Right, Brush.Color);
}

void TCanvas::MoveTo(int x, int y)
{
    m_nPenX = x;
    m_nPenY = y;
}

void TCanvas::LineTo(int x, int y)
{
    // Bresenham from the pen position; the end point is not drawn.
    int x0 = m_nPenX, y0 = m_nPenY;
    const int dx = std::abs(x - x0), sx = x0 < x ? 1 : -1;
    const int dy = -std::abs(y - y0), sy = y0 < y ? 1 : -1;
    // err decides whether the next step goes in x, y or both. From (0, 0) to (3, 1), dx = 3, dy =
    // -1 and err = 2, and the pixels drawn are (0, 0), (1, 0) and (2, 1).
    int err = dx + dy;
    while (x0 != x || y0 != y) {
        Plot(x0, y0, Pen.Color);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
    MoveTo(x, y);
}

void TCanvas::Ellipse(int left, int top, int right, int bottom)
{
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    const int w = right - left, h = bottom - top;
    // Keeps the radii non-zero for the divisions in inside.
    if (w <= 0 || h <= 0)
        return;
    // Pixel centres inside the ellipse inscribed in the box are filled; those of them with a
    // 4-neighbour outside form the outline.
    const double cx = left + w / 2.0, cy = top + h / 2.0;
    const double rx = w / 2.0, ry = h / 2.0;
    auto inside = [&](int x, int y) {
        // Adding 0.5 tests the pixel centre. In a 4 x 4 box at the origin, pixel (0, 0) gives
        // 0.5625 + 0.5625 = 1.125 and is out; (1, 0) gives 0.0625 + 0.5625 and is in.
        const double nx = (x + 0.5 - cx) / rx, ny = (y + 0.5 - cy) / ry;
        return nx * nx + ny * ny <= 1.0;
    };
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            if (!inside(x, y))
                continue;
            const bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            if (edge)
                Plot(x, y, Pen.Color);
            else if (Brush.Style == TBrushStyle::Solid)
                Plot(x, y, Brush.Color);
        }
    }
}

void TCanvas::StretchDraw(const TRect& r, const TBitmap& source)
{
    if (source.Empty() || r.IsEmpty())
        return;
    const TRect area = Intersect(r, ClipRect());
    const long long w = r.Width(), h = r.Height();
    for (int y = area.Top; y < area.Bottom; ++y) {
        // Measured from r.Top, not the clipped top, so clipping cuts the picture without shifting
        // it. Two source rows over four target rows give 0, 0, 1, 1; the 64-bit product keeps
        // large sizes from overflowing an int.
        const int sy = static_cast<int>((y - r.Top) * static_cast<long long>(source.Height()) / h);
        const TColor* from = source.Row(sy);
        TColor* to = m_Bitmap.Row(y);
        for (int x = area.Left; x < area.Right; ++x)
            to[x] = from[(x - r.Left) * static_cast<long long>(source.Width()) / w];
    }
}
