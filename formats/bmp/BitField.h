#pragma once

#include <cstdint>

// One colour channel of a 16-, 24- or 32-bit pixel value: the run of bits its mask selects,
// brought to 8 bits. A field of 8 bits or fewer moves to the top (5-bit white is 0xF8, as
// bitmap readers have always shown it); a wider one keeps its top 8 bits. A mask of 0 reads as 0.
class BitField {
public:
    // mask must be one run of set bits, or 0.
    explicit BitField(std::uint32_t mask);

    std::uint8_t Expand(std::uint32_t pixel) const
    {
        return static_cast<std::uint8_t>(((pixel & m_nMask) >> m_nRightShift) << m_nLeftShift);
    }

private:
    std::uint32_t m_nMask = 0;
    int m_nRightShift = 0;
    int m_nLeftShift = 0;
};
