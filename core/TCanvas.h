#pragma once

#include "TColor.h"
#include "TRect.h"

class TBitmap;

enum class TBrushStyle { Solid, Clear };

struct TBrush {
    TColor Color = kWhite;
    TBrushStyle Style = TBrushStyle::Solid;
};

struct TPen {
    TColor Color = kBlack;
    int Width = 1;
};

// Drawing on a TBitmap. Every operation stays inside the clip rectangle, which is the
// whole bitmap unless set otherwise. All rectangles have exclusive right and bottom edges.
class TCanvas {
public:
    explicit TCanvas(TBitmap& bitmap);

    TBitmap& Bitmap() { return m_Bitmap; }
    const TBitmap& Bitmap() const { return m_Bitmap; }

    // Pixels outside the bitmap read as black; writes outside the clip rectangle are dropped.
    TColor GetPixel(int x, int y) const;
    void SetPixel(int x, int y, TColor c);

    TBrush Brush;
    TPen Pen;

    TRect ClipRect() const;
    void SetClipRect(const TRect& r);
    void ResetClipRect();

    void FillRect(const TRect& r);
    void MoveTo(int x, int y);
    // Draws from the pen position to (x, y), leaving out (x, y) itself, and moves there:
    // MoveTo(x, y), LineTo(x, y + 1) sets one pixel.
    void LineTo(int x, int y);
    // An ellipse inscribed in the bounding box (right and bottom exclusive), filled with the
    // brush and outlined with the pen: Ellipse(x - 2, y - 2, x + 2, y + 2) is a ring of 8 pen
    // pixels around 4 brush pixels.
    void Ellipse(int left, int top, int right, int bottom);
    // Copies the whole source stretched into r, nearest neighbour: every target pixel takes
    // the source pixel under its centre. The aspect ratio is not kept.
    void StretchDraw(const TRect& r, const TBitmap& source);

    int PenX() const { return m_nPenX; }
    int PenY() const { return m_nPenY; }

private:
    void Plot(int x, int y, TColor c);
    void DrawLine(int fromX, int fromY, int toX, int toY);

    TBitmap& m_Bitmap; // owns this canvas
    bool m_bClipSet = false;
    TRect m_ClipRect;
    int m_nPenX = 0;
    int m_nPenY = 0;
};
