/*
 * Applies parsed options to a colour table and checks the notes, frequencies, labels and enabled
 * flags that result. The order of the three steps is the point: the note step sets every slot, the
 * tones then override single slots, and disabling comes last. A table that is used again must keep
 * nothing of its earlier tones.
 */
#include "cli/TableSettings.h"

#include "palette/ColorTable.h"

#include <gtest/gtest.h>

namespace {

ToneSetting NoteTone(int slot, int nameIndex, int octave)
{
    ToneSetting tone;
    tone.Slot = slot;
    tone.IsNote = true;
    tone.NameIndex = nameIndex;
    tone.Octave = octave;
    return tone;
}

ToneSetting FrequencyTone(int slot, double frequencyHz)
{
    ToneSetting tone;
    tone.Slot = slot;
    tone.IsNote = false;
    tone.FrequencyHz = frequencyHz;
    return tone;
}

TEST(TableSettings, TheNoteStepReachesAll32SlotsAndTheWindowsDefaultIsStep6)
{
    ColorTable table;
    ConvertOptions options;
    ApplyTableSettings(options, table);
    // A slot's note is its number times the step, so slot 31 gets 31 * 6 = 186. That is 15 * 12 +
    // 6, which the label shows as F# in octave 15.
    EXPECT_EQ(table.Tones[1].Note, 6);
    EXPECT_EQ(table.Tones[31].Note, 186);
    EXPECT_EQ(LabelText(table.Tones[31], '.'), "Note F#15");

    options.NoteStep = 12;
    ApplyTableSettings(options, table);
    for (int slot = 0; slot < kColorTableSize; ++slot)
        EXPECT_EQ(table.Tones[slot].Note, 12 * slot);
}

TEST(TableSettings, TonesComeAfterTheNoteStepAndDisablingAfterTheTones)
{
    ColorTable table;
    table.Tones[5].SetFreq(1000.0); // as an earlier picture's settings might have left it
    ConvertOptions options;
    options.NoteStep = 1;
    // Slot 3 is given twice: A4 would be 4 * 12 + 9 = 57, but C5, 5 * 12 + 0 = 60, comes later and
    // stays.
    options.Tones = {NoteTone(3, 9, 4), FrequencyTone(7, 441.5), NoteTone(3, 0, 5)};
    options.DisabledSlots = {7};
    ApplyTableSettings(options, table);

    EXPECT_EQ(table.Tones[5].Note, 5) << "the step returns a free frequency to note mode";
    EXPECT_TRUE(table.Tones[5].IsNote);
    EXPECT_EQ(table.Tones[3].Note, 60) << "the later tone of a slot wins";
    EXPECT_EQ(LabelText(table.Tones[3], '.'), "Note C5");
    EXPECT_FALSE(table.Tones[7].IsNote);
    EXPECT_EQ(table.Tones[7].Freq, 441.5);
    EXPECT_EQ(table.Tones[7].Enabled, 0) << "a slot given a tone and disabled stays silent";
    EXPECT_EQ(LabelText(table.Tones[7], '.'), "-disabled-");
    EXPECT_EQ(table.Tones[8].Note, 8);
    EXPECT_EQ(table.Tones[8].Enabled, 1);
}

TEST(TableSettings, ANoteToneGivesTheNotesFrequency)
{
    ColorTable table;
    ConvertOptions options;
    options.Tones = {NoteTone(0, 9, 4)};
    ApplyTableSettings(options, table);
    EXPECT_EQ(table.Tones[0].Freq, 440.0);
}

} // namespace
