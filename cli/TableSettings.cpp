/*
 * Fills the colour table in layers, each overwriting what the one before set: scale or note step,
 * mapping, single tones, disabled slots, sound design.
 */
#include "TableSettings.h"

#include "music/ToneMapping.h"
#include "palette/ColorTable.h"

void ApplyTableSettings(const ConvertOptions& options, ColorTable& table, const ToneMapping* mapping)
{
    // LowestNote is dereferenced unchecked, so it must be set whenever ScaleNotes is; HighestNote
    // may stay empty.
    if (options.ScaleNotes)
        AssignScale(*options.ScaleNotes, *options.LowestNote, options.HighestNote, table.Tones.data(), kColorTableSize);
    else
        AssignNotes(options.NoteStep, table.Tones.data(), kColorTableSize);
    if (mapping && options.MappingByColor)
        ApplyByColor(*mapping, table);
    else if (mapping)
        ApplyBySlot(*mapping, table);
    for (const ToneSetting& setting : options.Tones) {
        TColorTone& tone = table.Tones[setting.Slot];
        if (setting.IsNote)
            tone.SetNote(setting.NameIndex, setting.Octave);
        else
            tone.SetFreq(setting.FrequencyHz);
    }
    // Must precede the sound design, whose spread places only enabled slots.
    for (int slot : options.DisabledSlots)
        table.Tones[slot].Enabled = 0;
    ApplySoundDesign(options.Sound, table);
}
