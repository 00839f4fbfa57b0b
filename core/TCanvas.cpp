/*
 * Draws on a TBitmap by writing its pixels directly. Single pixels and lines go through Plot,
 * which tests each pixel against the clip rectangle; fills, ellipses and stretched copies cut
 * their area to that rectangle once and then write without further tests. Both ways rest on
 * ClipRect staying within the bitmap, whose own accessors check indices only by assert. MoveTo and
 * LineTo share the pen position, so a chain of LineTo calls draws connected segments.
 */
#include "TCanvas.h"

#include "LinePixels.h"
#include "TBitmap.h"

#include <algorithm>
#include <memory>

TCanvas::TCanvas(TBitmap& bitmap) : m_Bitmap(bitmap) {}

TColor TCanvas::GetPixel(int x, int y) const
{
    // Tested against the bitmap, not the clip rectangle, so a pixel that may not be written can
    // still be read.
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
    // Cut to the bitmap at each call rather than when it is set, so the stored rectangle may be
    // larger than the bitmap.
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
    const TRect clip = ClipRect();
    // True when both ends lie beyond the same side, where no pixel can show: with clip columns 0
    // to 9 (Right 10), a line from x = 12 to x = 20 is skipped. A line passing outside a corner is
    // not caught here; Plot drops its pixels.
    const bool missesClip = std::max(m_nPenX, x) < clip.Left || std::min(m_nPenX, x) >= clip.Right ||
                            std::max(m_nPenY, y) < clip.Top || std::min(m_nPenY, y) >= clip.Bottom;
    if (!missesClip)
        DrawLine(m_nPenX, m_nPenY, x, y);
    // The pen moves even when nothing was drawn, so the next segment starts at the right place.
    MoveTo(x, y);
}

void TCanvas::DrawLine(int fromX, int fromY, int toX, int toY)
{
    ForEachLinePixel(fromX, fromY, toX, toY,
                     [this](long long x, long long y) { Plot(static_cast<int>(x), static_cast<int>(y), Pen.Color); });
}

void TCanvas::Ellipse(int left, int top, int right, int bottom)
{
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    // Subtracted as doubles, since the difference of two far-apart ints can overflow. An empty box
    // must leave here, before its zero radius becomes a divisor.
    const double w = static_cast<double>(right) - left, h = static_cast<double>(bottom) - top;
    if (w <= 0 || h <= 0)
        return;
    // Pixel centres inside the ellipse inscribed in the box are filled; those of them with a
    // 4-neighbour outside form the outline.
    const double cx = left + w / 2.0, cy = top + h / 2.0;
    const double rx = w / 2.0, ry = h / 2.0;
    auto inside = [&](int x, int y) {
        // Measures from the pixel's centre in units of the radius. For the box 0, 0, 4, 4, pixel
        // (0, 0) gives 0.5625 + 0.5625 = 1.125, outside; pixel (1, 0) gives 0.0625 + 0.5625 =
        // 0.625, inside.
        const double nx = (x + 0.5 - cx) / rx, ny = (y + 0.5 - cy) / ry;
        return nx * nx + ny * ny <= 1.0;
    };
    const TRect area = Intersect({left, top, right, bottom}, ClipRect());
    for (int y = area.Top; y < area.Bottom; ++y) {
        for (int x = area.Left; x < area.Right; ++x) {
            if (!inside(x, y))
                continue;
            // Neighbours are tested against the ellipse, not the clip rectangle, so a clip edge
            // cutting through it gets no outline.
            const bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            if (edge)
                m_Bitmap.SetPixel(x, y, Pen.Color);
            else if (Brush.Style == TBrushStyle::Solid)
                m_Bitmap.SetPixel(x, y, Brush.Color);
        }
    }
}

void TCanvas::StretchDraw(const TRect& r, const TBitmap& source)
{
    if (source.Empty() || r.IsEmpty())
        return;
    // Drawing a bitmap onto itself reads from a copy.
    std::unique_ptr<TBitmap> copy;
    const TBitmap* from = &source;
    if (&source == &m_Bitmap) {
        copy = std::make_unique<TBitmap>();
        copy->Assign(source.Width(), source.Height(), source.Pixels());
        from = copy.get();
    }
    // Each target pixel takes the source pixel under its centre.
    const TRect area = Intersect(r, ClipRect());
    const long long w = static_cast<long long>(r.Right) - r.Left, h = static_cast<long long>(r.Bottom) - r.Top;
    const long long sw = from->Width(), sh = from->Height();
    for (int y = area.Top; y < area.Bottom; ++y) {
        // The whole-number form of (row + 0.5) * sh / h, rounded down: 2 source rows over 4 target
        // rows give 0, 0, 1, 1. The row counts from r.Top, not area.Top, so clipping does not
        // shift the picture, and the result stays below sh.
        const long long sy = ((2LL * (y - static_cast<long long>(r.Top)) + 1) * sh) / (2 * h);
        const TColor* sourceRow = from->Row(static_cast<int>(sy));
        TColor* to = m_Bitmap.Row(y);
        for (int x = area.Left; x < area.Right; ++x)
            to[x] = sourceRow[((2LL * (x - static_cast<long long>(r.Left)) + 1) * sw) / (2 * w)];
    }
}
