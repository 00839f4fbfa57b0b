#pragma once

#include "platform/FotodecBitmap.h"

#include <cstddef>
#include <cstdint>

namespace fotodec {

// How a stored picture is turned to be shown: the orientation values of EXIF, 1 to 8. Rows are
// placed one at a time as a decoder produces them, so that no second picture-sized buffer is
// needed.
class PictureOrientation {
public:
    // Values outside 1 to 8 show the picture as stored, as viewers do.
    PictureOrientation(int value, int storedWidth, int storedHeight);

    bool IsAsStored() const { return m_nValue == 1; }
    // Stored row y becomes shown row y (as stored, or mirrored left to right).
    bool KeepsRowsFromTheTop() const { return m_nValue <= 2; }
    int ShownWidth() const { return m_bSwapsSides ? m_nStoredHeight : m_nStoredWidth; }
    int ShownHeight() const { return m_bSwapsSides ? m_nStoredWidth : m_nStoredHeight; }

    // Puts stored row y (storedWidth pixels as 0x??BBGGRR; the top byte is cleared) where it
    // shows in a record of the shown size.
    void PlaceRow(FotodecBitmap& record, int y, const std::uint32_t* row) const;

private:
    int m_nValue = 1;
    int m_nStoredWidth = 0;
    int m_nStoredHeight = 0;
    bool m_bSwapsSides = false;
};

} // namespace fotodec
