/*
 * Checks how a scale name such as "A minor pentatonic" is parsed and spread over a colour table.
 * Scale::FromName yields a Scale or nothing; Notes then lists as many notes as asked for, upward
 * from a lowest note, folding those above an optional highest note down by octaves. AssignScale
 * writes such a list into the tones of a table, and Signature gives the key signature for writing
 * the scale down. Notes are compared as text, which names black keys with sharps even when the
 * scale was named with flats.
 */
#include "music/Scale.h"

#include "palette/ColorTable.h"
#include "palette/TColorTone.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The text must name a valid note, because the result is dereferenced without a check.
int NoteOf(const char* text)
{
    return *NoteFromText(text);
}

std::vector<std::string> Texts(const std::vector<int>& notes)
{
    std::vector<std::string> texts;
    for (int note : notes)
        texts.push_back(NoteText(note));
    return texts;
}

TEST(Scale, SlotsTakeTheScalesNotesFromTheLowestNoteUp)
{
    struct Case {
        const char* Name;
        const char* Lowest;
        std::vector<std::string> First;
    };
    const Case cases[] = {
        {"A minor pentatonic", "A2", {"A2", "C3", "D3", "E3", "G3", "A3", "C4", "D4", "E4"}},
        {"C major", "C4", {"C4", "D4", "E4", "F4", "G4", "A4", "B4", "C5"}},
        {"D minor pentatonic", "D3", {"D3", "F3", "G3", "A3", "C4", "D4"}},
        {"A harmonic minor", "A3", {"A3", "B3", "C4", "D4", "E4", "F4", "G#4", "A4"}},
        {"D dorian", "D4", {"D4", "E4", "F4", "G4", "A4", "B4", "C5", "D5"}},
        {"E phrygian", "E4", {"E4", "F4", "G4", "A4", "B4", "C5", "D5", "E5"}},
        {"F lydian", "F4", {"F4", "G4", "A4", "B4", "C5", "D5", "E5", "F5"}},
        {"G mixolydian", "G4", {"G4", "A4", "B4", "C5", "D5", "E5", "F5", "G5"}},
        {"B locrian", "B3", {"B3", "C4", "D4", "E4", "F4", "G4", "A4", "B4"}},
        {"A blues", "A3", {"A3", "C4", "D4", "D#4", "E4", "G4", "A4"}},
        {"C whole tone", "C4", {"C4", "D4", "E4", "F#4", "G#4", "A#4", "C5"}},
        {"G major pentatonic", "G3", {"G3", "A3", "B3", "D4", "E4", "G4"}},
        {"C chromatic", "C4", {"C4", "C#4", "D4", "D#4", "E4", "F4"}},
        // A lowest note outside the scale: the scale begins at its next note.
        {"C major", "C#4", {"D4", "E4", "F4", "G4", "A4", "B4", "C5"}},
        // Spelling: any letter case and spacing, flats, and "minor" for the natural minor.
        {"bb  MAJOR", "A#3", {"A#3", "C4", "D4", "D#4", "F4", "G4", "A4", "A#4"}},
        {"a minor", "A3", {"A3", "B3", "C4", "D4", "E4", "F4", "G4", "A4"}},
        {"Cb major", "B3", {"B3", "C#4", "D#4", "E4", "F#4", "G#4", "A#4", "B4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " from " + c.Lowest);
        std::optional<Scale> scale = Scale::FromName(c.Name);
        ASSERT_TRUE(scale);
        // The arguments are the lowest note, an optional highest note and the number of slots.
        // With nullopt nothing folds, so the notes keep climbing.
        std::vector<std::string> notes = Texts(scale->Notes(NoteOf(c.Lowest), std::nullopt, 32));
        ASSERT_EQ(notes.size(), 32u);
        // The count of 32 is checked first; after that only the opening notes listed in the case
        // are compared.
        notes.resize(c.First.size());
        EXPECT_EQ(notes, c.First);
    }
}

TEST(Scale, NotesPastTheHighestFoldBackAnOctave)
{
    const Scale scale = *Scale::FromName("A minor pentatonic");
    const std::vector<std::string> notes = Texts(scale.Notes(NoteOf("A2"), NoteOf("A3"), 12));
    // After A3 the scale would go on with C4, D4, E4, G4 and A4; each drops one octave to fit
    // under A3. The twelfth note, C5, has to drop two and becomes C3.
    const std::vector<std::string> expected = {"A2", "C3", "D3", "E3", "G3", "A3",
                                               "C3", "D3", "E3", "G3", "A3", "C3"};
    EXPECT_EQ(notes, expected);

    // Every one of the 32 notes stays at or below the highest, even far up the scale.
    for (int note : Scale::FromName("C chromatic")->Notes(NoteOf("C2"), NoteOf("D6"), 32))
        EXPECT_LE(note, NoteOf("D6"));
    // A highest note within the first octave folds the scale below the lowest note.
    EXPECT_EQ(Texts(Scale::FromName("C major")->Notes(NoteOf("C4"), NoteOf("E4"), 5)),
              (std::vector<std::string>{"C4", "D4", "E4", "F3", "G3"}));
}

TEST(Scale, UnknownNamesAreRefusedAndTheMessageListsEveryKnownKind)
{
    // The name needs a root from A to G, a space and exactly one known kind. So a bare root, a
    // bare kind, "Cminor" without the space and a doubled kind are all refused.
    for (const char* name : {"", "minor", "H major", "C", "C majr", "C# # major", "Cminor", "C major major", "Z blues"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Scale::FromName(name));
    }
    const std::string message = Scale::UnknownNameMessage("H major");
    EXPECT_NE(message.find("'H major'"), std::string::npos);
    EXPECT_EQ(Scale::KindNames().size(), 15u);
    // Ties the message to the parser: each kind it offers to the user must also be accepted after
    // a root.
    for (std::string_view kind : Scale::KindNames()) {
        EXPECT_NE(message.find(kind), std::string::npos) << kind;
        EXPECT_TRUE(Scale::FromName("C " + std::string(kind))) << kind;
    }
}

TEST(Scale, AssigningAScaleKeepsColoursAndEnabledFlagsAndEndsFrequencyMode)
{
    ColorTable table;
    table.Tones[1].SetColor(MakeColor(1, 2, 3));
    // Puts tone 1 into frequency mode, so the checks below can show that the assignment returns it
    // to a note and replaces 441.0 with the frequency of C3.
    table.Tones[1].SetFreq(441.0);
    table.Tones[2].Enabled = 0;
    AssignScale(*Scale::FromName("A minor pentatonic"), NoteOf("A2"), std::nullopt, table.Tones.data(),
                kColorTableSize);
    EXPECT_EQ(LabelText(table.Tones[0], '.'), "Note A2");
    EXPECT_EQ(LabelText(table.Tones[1], '.'), "Note C3");
    EXPECT_EQ(table.Tones[1].Color, MakeColor(1, 2, 3));
    EXPECT_EQ(table.Tones[1].Freq, TColorTone::NoteToFreq(NoteOf("C3")));
    // A disabled tone stays disabled, though it still takes up a slot of the scale.
    EXPECT_EQ(table.Tones[2].Enabled, 0);
    // Five notes make an octave, so slot 30 is A2 raised by six octaves, A8, and slot 31 is the
    // next note, C9.
    EXPECT_EQ(NoteText(table.Tones[31].Note), "C9");
}

} // namespace

namespace {

TEST(Scale, EachScaleIsWrittenWithTheKeySignatureOfItsMajorOrMinorKey)
{
    struct Case {
        const char* Name;
        std::optional<KeySignature> Signature;
    };
    // The number counts sharps when positive and flats when negative; the flag marks a minor key.
    // Modes such as dorian take the major key with the same notes: A dorian has those of G major,
    // hence one sharp. Aeolian, harmonic minor, minor pentatonic and blues use the minor key on
    // their own root, so E blues gets the one sharp of E minor. Chromatic and whole tone belong to
    // no key and give nullopt.
    const Case cases[] = {
        {"C major", KeySignature{0, false}},       {"G major", KeySignature{1, false}},
        {"F major", KeySignature{-1, false}},      {"Bb major", KeySignature{-2, false}},
        {"F# major", KeySignature{6, false}},      {"Db major", KeySignature{-5, false}},
        {"A minor", KeySignature{0, true}},        {"E natural minor", KeySignature{1, true}},
        {"D aeolian", KeySignature{-1, true}},     {"Bb harmonic minor", KeySignature{-5, true}},
        {"D dorian", KeySignature{0, false}},      {"A dorian", KeySignature{1, false}},
        {"E phrygian", KeySignature{0, false}},    {"F lydian", KeySignature{0, false}},
        {"G mixolydian", KeySignature{0, false}},  {"B locrian", KeySignature{0, false}},
        {"D major pentatonic", KeySignature{2, false}},
        {"C minor pentatonic", KeySignature{-3, true}},
        {"E blues", KeySignature{1, true}},
        {"C chromatic", std::nullopt},             {"C whole tone", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::optional<Scale> scale = Scale::FromName(c.Name);
        // Stops here if the name is not parsed, since the next line dereferences the optional.
        ASSERT_TRUE(scale);
        EXPECT_EQ(scale->Signature(), c.Signature);
    }
}

} // namespace
