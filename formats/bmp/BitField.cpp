/*
 * Derives from a channel mask the two shifts that Expand applies.
 */
#include "BitField.h"

#include <bit>
#include <cassert>

namespace {

constexpr int kChannelBits = 8;

} // namespace

BitField::BitField(std::uint32_t mask) : m_nMask(mask)
{
    if (mask == 0)
        return;
    const int shift = std::countr_zero(mask);
    const int width = std::popcount(mask);
    assert(std::countl_zero(mask) + width + shift == 32 && "the mask is one run of bits");
    if (width > kChannelBits) {
        m_nRightShift = shift + width - kChannelBits;
    } else {
        // Mask 0x7C00 has shift 10 and width 5, so the left shift is 3.
        m_nRightShift = shift;
        m_nLeftShift = kChannelBits - width;
    }
}
