#include "SlotLookup.h"

SlotLookup::SlotLookup(const ColorTable& table)
{
    for (int slot = 0; slot < table.ColorCount; ++slot) {
        const TColorTone& tone = table.Tones[slot];
        if (tone.Color == kBlack)
            continue;
        std::uint32_t index = IndexOf(tone.Color);
        while (m_Entries[index].color != kBlack && m_Entries[index].color != tone.Color)
            index = (index + 1) & kIndexMask;
        // When two slots hold the same colour, the lower one keeps it, enabled or not.
        if (m_Entries[index].color == tone.Color)
            continue;
        m_Entries[index].color = tone.Color;
        m_Entries[index].slot = tone.Enabled != 0 ? slot : kSilentSlot;
    }
}
