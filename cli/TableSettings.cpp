#include "TableSettings.h"

#include "palette/ColorTable.h"

void ApplyTableSettings(const ConvertOptions& options, ColorTable& table)
{
    AssignNotes(options.NoteStep, table.Tones.data(), kColorTableSize);
    for (const ToneSetting& setting : options.Tones) {
        TColorTone& tone = table.Tones[setting.Slot];
        if (setting.IsNote)
            tone.SetNote(setting.NameIndex, setting.Octave);
        else
            tone.SetFreq(setting.FrequencyHz);
    }
    for (int slot : options.DisabledSlots)
        table.Tones[slot].Enabled = 0;
}
