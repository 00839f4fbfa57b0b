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
    // Draws from the pen position to (x, y), leaving out (x, y) itself, and moves there.
    void LineTo(int x, int y);
    // An ellipse inside the bounding box, filled with the brush and outlined with the pen.
    void Ellipse(int left, int top, int right, int bottom);
    // Copies the whole source stretched into r, nearest neighbour.
    void StretchDraw(const TRect& r, const TBitmap& source);

    int PenX() const { return m_nPenX; }
    int PenY() const { return m_nPenY; }

private:
    void Plot(int x, int y, TColor c);

    TBitmap& m_Bitmap; // owns this canvas
    bool m_bClipSet = false;
    TRect m_ClipRect;
    int m_nPenX = 0;
    int m_nPenY = 0;
};
