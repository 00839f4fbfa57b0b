#include "TBitmap.h"

#include "PictureLimits.h"
#include "TCanvas.h"

#include <utility>

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int width, int height, TColor fill)
{
    SetSize(width, height, fill);
}

TBitmap::~TBitmap() = default;

void TBitmap::SetSize(int width, int height, TColor fill)
{
    if (width <= 0 || height <= 0)
        width = height = 0;
    assert(static_cast<long long>(width) * height <= kMaxPicturePixels);
    m_Pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
    m_nWidth = width;
    m_nHeight = height;
    if (m_pCanvas)
        m_pCanvas->ResetClipRect();
}

void TBitmap::Assign(int width, int height, std::vector<TColor> pixels)
{
    if (width <= 0 || height <= 0)
        width = height = 0;
    assert(pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    m_Pixels = std::move(pixels);
    m_nWidth = width;
    m_nHeight = height;
    if (m_pCanvas)
        m_pCanvas->ResetClipRect();
}

TCanvas& TBitmap::Canvas()
{
    if (!m_pCanvas)
        m_pCanvas = std::make_unique<TCanvas>(*this);
    return *m_pCanvas;
}
