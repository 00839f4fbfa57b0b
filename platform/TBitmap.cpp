/*
 * Sizes the pixel buffer and creates the canvas on demand.
 */
#include "TBitmap.h"

#include "TCanvas.h"

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int width, int height, TColor fill)
{
    SetSize(width, height, fill);
}

// Defined here, where TCanvas is complete, as unique_ptr needs to delete it.
TBitmap::~TBitmap() = default;

void TBitmap::SetSize(int width, int height, TColor fill)
{
    // One bad dimension empties both, so 5 x -1 becomes 0 x 0.
    if (width <= 0 || height <= 0)
        width = height = 0;
    m_nWidth = width;
    m_nHeight = height;
    m_Pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
    if (m_pCanvas)
        m_pCanvas->ResetClipRect();
}

TCanvas& TBitmap::Canvas()
{
    if (!m_pCanvas)
        m_pCanvas = std::make_unique<TCanvas>(*this);
    return *m_pCanvas;
}
