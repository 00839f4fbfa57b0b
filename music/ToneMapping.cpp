/*
 * Turns a colour table into a mapping of its tones and puts such a mapping back, either slot for
 * slot or wherever a colour matches. Both ways back write through GiveTone, which leaves the
 * table's colours as they are.
 */
#include "ToneMapping.h"

#include "core/NoteArithmetic.h"

namespace {

MappedTone MappedToneOf(const TColorTone& tone)
{
    MappedTone mapped;
    mapped.IsNote = tone.IsNote != 0;
    // The value of the mode not in use is set to zero, so that leftovers in the table cannot make
    // two equal tones compare unequal.
    mapped.Note = mapped.IsNote ? tone.Note : 0;
    mapped.FrequencyHz = mapped.IsNote ? 0.0 : tone.Freq;
    mapped.Enabled = tone.Enabled != 0;
    mapped.Pan = tone.Pan;
    mapped.Timbre = tone.Timbre;
    return mapped;
}

void GiveTone(const MappedTone& mapped, TColorTone& tone)
{
    if (mapped.IsNote)
        tone.SetNote(NameIndexOf(mapped.Note), OctaveOf(mapped.Note));
    else
        tone.SetFreq(mapped.FrequencyHz);
    tone.Enabled = mapped.Enabled ? 1 : 0;
    tone.Pan = mapped.Pan;
    tone.Timbre = mapped.Timbre;
}

const MappedTone* FindColor(const ToneMapping& mapping, TColor color)
{
    for (const MappedTone& mapped : mapping.Slots) {
        // An empty Color never equals a colour, so unused slots are passed over even when the
        // colour sought is 0.
        if (mapped.Color == color)
            return &mapped;
    }
    return nullptr;
}

} // namespace

ToneMapping MappingOf(const ColorTable& table)
{
    ToneMapping mapping;
    for (int slot = 0; slot < kColorTableSize; ++slot) {
        mapping.Slots[slot] = MappedToneOf(table.Tones[slot]);
        if (slot < table.ColorCount)
            mapping.Slots[slot].Color = table.Tones[slot].Color;
    }
    return mapping;
}

void ApplyBySlot(const ToneMapping& mapping, ColorTable& table)
{
    for (int slot = 0; slot < kColorTableSize; ++slot)
        GiveTone(mapping.Slots[slot], table.Tones[slot]);
}

int ApplyByColor(const ToneMapping& mapping, ColorTable& table)
{
    int matched = 0;
    for (int slot = 0; slot < table.ColorCount; ++slot) {
        if (const MappedTone* mapped = FindColor(mapping, table.Tones[slot].Color)) {
            GiveTone(*mapped, table.Tones[slot]);
            ++matched;
        }
    }
    return matched;
}
