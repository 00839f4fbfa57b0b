#include "TBitmap.h"

#include "HugePages.h"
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
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // A large picture's fresh memory comes in huge pages where the system has them: tens of
    // page faults instead of tens of thousands for a photo (the old pixels go first).
    if (count > m_Pixels.capacity()) {
        m_Pixels = std::vector<TColor>();
        ReserveLarge(m_Pixels, count);
    }
    m_Pixels.assign(count, fill);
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
