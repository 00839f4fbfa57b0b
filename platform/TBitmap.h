#pragma once

#include "TColor.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TCanvas;
struct FotodecBitmap;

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

    // The canvas over this bitmap, made on first use and owned by the bitmap.
    TCanvas& Canvas();

    TColor Pixel(int x, int y) const { return m_Pixels[Index(x, y)]; }
    void SetPixel(int x, int y, TColor c) { m_Pixels[Index(x, y)] = c; }
    const TColor* Row(int y) const { return m_Pixels.data() + Index(0, y); }
    TColor* Row(int y) { return m_Pixels.data() + Index(0, y); }
    const std::vector<TColor>& Pixels() const { return m_Pixels; }
    std::vector<TColor>& Pixels() { return m_Pixels; }

    // Reads a Windows bitmap file; throws ELibraryError when the file is missing or
    // is no valid bitmap, leaving the bitmap as it was.
    void LoadFromFile(const std::string& path);
    // Writes a 24-bit Windows bitmap file; throws ELibraryError on failure.
    void SaveToFile(const std::string& path) const;

private:
    std::size_t Index(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_nWidth) + static_cast<std::size_t>(x);
    }

    int m_nWidth = 0;
    int m_nHeight = 0;
    std::vector<TColor> m_Pixels;
    std::unique_ptr<TCanvas> m_pCanvas; // made on first use
};
