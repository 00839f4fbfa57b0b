/*
 * Takes a mapping from one colour table and applies it to another, by slot or by colour. MappingOf
 * copies the tones, the enabled flags and the colours of the used slots; ApplyBySlot then goes by
 * position alone, while ApplyByColor looks for equal colours and leaves the rest of the target as
 * it was. The tables come from TableOf with different starting notes, so a tone that moved can be
 * told from one that stayed.
 */
#include "music/ToneMapping.h"

#include <gtest/gtest.h>

namespace {

// A table whose first slots hold the given colours, each with its own note.
ColorTable TableOf(std::initializer_list<TColor> colors, int firstNote)
{
    ColorTable table;
    // Slot n starts with note n, so slots beyond the given colours have known notes as well.
    AssignNotes(1, table.Tones.data(), kColorTableSize);
    int slot = 0;
    for (TColor color : colors) {
        table.Tones[slot].SetColor(color);
        // SetNote wants the note within the octave and the octave separately: 57 becomes 9 in
        // octave 4. This split needs a first note that is not negative.
        table.Tones[slot].SetNote((firstNote + slot) % 12, (firstNote + slot) / 12);
        ++slot;
    }
    // Marks how many slots count as used, which decides whose colours a mapping keeps and which
    // slots are matched by colour.
    table.ColorCount = slot;
    return table;
}

constexpr TColor kRed = MakeColor(255, 0, 0);
constexpr TColor kGreen = MakeColor(0, 255, 0);
constexpr TColor kBlueColor = MakeColor(0, 0, 255);
constexpr TColor kYellow = MakeColor(255, 255, 0);

TEST(ToneMapping, AMappingKeepsEachSlotsToneFlagAndTheColoursOfTheUsedSlots)
{
    ColorTable table = TableOf({kRed, kGreen}, 57);
    table.Tones[1].SetFreq(441.5);
    // Slot 5 lies beyond the two used slots, yet its flag is kept; only the colour is dropped for
    // unused slots.
    table.Tones[5].Enabled = 0;
    const ToneMapping mapping = MappingOf(table);
    EXPECT_TRUE(mapping.Slots[0].IsNote);
    EXPECT_EQ(mapping.Slots[0].Note, 57);
    EXPECT_EQ(mapping.Slots[0].Color, kRed);
    EXPECT_FALSE(mapping.Slots[1].IsNote);
    EXPECT_EQ(mapping.Slots[1].FrequencyHz, 441.5);
    EXPECT_FALSE(mapping.Slots[2].Color) << "an unused slot has no colour";
    EXPECT_FALSE(mapping.Slots[5].Enabled);
}

// The source uses two slots and the target three. Slot 2 still changes, from note 22 to the
// source's 2, because position decides and not use.
TEST(ToneMapping, BySlotEverySlotTakesItsToneAndTheColoursStay)
{
    ColorTable source = TableOf({kRed, kGreen}, 60);
    source.Tones[1].SetFreq(300.0);
    source.Tones[31].Enabled = 0;
    ColorTable target = TableOf({kBlueColor, kYellow, kRed}, 20);
    ApplyBySlot(MappingOf(source), target);
    EXPECT_EQ(target.Tones[0].Color, kBlueColor);
    EXPECT_EQ(target.Tones[0].Note, 60);
    EXPECT_EQ(target.Tones[1].IsNote, 0);
    EXPECT_EQ(target.Tones[1].Freq, 300.0);
    EXPECT_EQ(target.Tones[2].Note, source.Tones[2].Note);
    EXPECT_EQ(target.Tones[31].Enabled, 0);
    EXPECT_EQ(MappingOf(target).Slots[20].Note, MappingOf(source).Slots[20].Note);
}

TEST(ToneMapping, ByColourSharedColoursTakeTheirTonesWhereverTheySitAndTheOthersKeepTheirs)
{
    // Two pictures sharing red and blue, in other slots.
    ColorTable first = TableOf({kRed, kGreen, kBlueColor}, 40);
    first.Tones[2].SetFreq(523.25);
    first.Tones[1].Enabled = 0;
    ColorTable second = TableOf({kBlueColor, kYellow, kRed}, 10);
    // Copied before the call, since the table is changed in place.
    const TColorTone yellowBefore = second.Tones[1];

    // The result counts the matched colours, red and blue. Red takes note 40 from slot 0 to slot
    // 2, and blue takes its frequency from slot 2 to slot 0. Green has no partner in the second
    // table and is passed over.
    EXPECT_EQ(ApplyByColor(MappingOf(first), second), 2);
    EXPECT_EQ(second.Tones[0].IsNote, 0);
    EXPECT_EQ(second.Tones[0].Freq, 523.25);
    EXPECT_EQ(second.Tones[2].Note, first.Tones[0].Note);
    EXPECT_EQ(second.Tones[2].IsNote, 1);
    EXPECT_EQ(second.Tones[1].Note, yellowBefore.Note);
    EXPECT_EQ(second.Tones[1].Enabled, yellowBefore.Enabled);
    // Slots beyond the used ones are not touched by colour.
    EXPECT_EQ(second.Tones[5].Note, 5);
}

// The flag travels with the tone: green goes from note 10 to 41 and is switched off, although it
// was enabled in the target.
TEST(ToneMapping, ByColourADisabledColourStaysDisabled)
{
    ColorTable first = TableOf({kRed, kGreen}, 40);
    first.Tones[1].Enabled = 0;
    ColorTable second = TableOf({kGreen}, 10);
    ApplyByColor(MappingOf(first), second);
    EXPECT_EQ(second.Tones[0].Enabled, 0);
    EXPECT_EQ(second.Tones[0].Note, 41);
}

} // namespace
