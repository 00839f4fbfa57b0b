#pragma once

#include "core/TColor.h"
#include "palette/ColorTable.h"

#include <array>
#include <cstdint>

// Which slot a pixel's colour sounds in, looked up in a small open-addressing table instead of
// an ordered map: the slot of the lowest used slot holding the colour, or kSilentSlot for
// black, for a colour without a slot and for a colour whose slot is disabled.
class SlotLookup {
public:
    static constexpr int kSilentSlot = kColorTableSize;

    explicit SlotLookup(const ColorTable& table);

    int SlotOf(TColor color) const
    {
        std::uint32_t index = IndexOf(color);
        // Black marks an empty entry, and black never sounds, so an empty entry answers for it.
        while (m_Entries[index].color != color && m_Entries[index].color != kBlack)
            index = (index + 1) & kIndexMask;
        return m_Entries[index].color == color ? m_Entries[index].slot : kSilentSlot;
    }

private:
    // 32 colours in 1024 entries: a lookup almost always ends at its first entry.
    static constexpr int kIndexBits = 10;
    static constexpr std::uint32_t kIndexMask = (1u << kIndexBits) - 1;

    struct Entry {
        TColor color = kBlack;
        std::int32_t slot = kSilentSlot;
    };

    static std::uint32_t IndexOf(TColor color)
    {
        return (static_cast<std::uint32_t>(color) * 0x9E3779B1u) >> (32 - kIndexBits);
    }

    std::array<Entry, (1 << kIndexBits)> m_Entries{};
};
