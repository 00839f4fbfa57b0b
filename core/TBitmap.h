#pragma once

#include "TColor.h"

#include <cassert>
#include <cstdint>
#include <memory>
#include <vector>

class TCanvas;

// A picture of 32-bit pixels in the TColor layout, stored row by row from the top.
class TBitmap {
public:
    TBitmap();
    TBitmap(int width, int height, TColor fill = kBlack);
    ~TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    bool Empty() const { return m_nWidth == 0 || m_nHeight == 0; }

    // Resizes to width x height, every pixel set to fill; the canvas's clip rectangle
    // follows to the whole new bitmap.
    void SetSize(int width, int height, TColor fill = kBlack);
    // Takes width x height pixels, row by row from the top, as the new picture; the clip
    // rectangle follows as with SetSize.
    void Assign(int width, int height, std::vector<TColor> pixels);

    // The canvas over this bitmap, made on first use and owned by the bitmap.
    TCanvas& Canvas();

    TColor Pixel(int x, int y) const { return m_Pixels[Index(x, y)]; }
    void SetPixel(int x, int y, TColor c) { m_Pixels[Index(x, y)] = c; }
    const TColor* Row(int y) const { return m_Pixels.data() + Index(0, y); }
    TColor* Row(int y) { return m_Pixels.data() + Index(0, y); }
    const std::vector<TColor>& Pixels() const { return m_Pixels; }
    std::vector<TColor>& Pixels() { return m_Pixels; }

private:
    std::size_t Index(int x, int y) const
    {
        assert(x >= 0 && x < m_nWidth && y >= 0 && y < m_nHeight);
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_nWidth) + static_cast<std::size_t>(x);
    }

    int m_nWidth = 0;
    int m_nHeight = 0;
    std::vector<TColor> m_Pixels;
    std::unique_ptr<TCanvas> m_pCanvas; // made on first use
};
