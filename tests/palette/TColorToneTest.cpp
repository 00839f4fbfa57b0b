/*
 * Pins down how semitone numbers become frequencies and back, what a TColorTone holds after its
 * setters run, and the texts made from it. Notes count semitones from C0 as 0, so A4 is 57 at 440
 * Hz and an octave is 12 notes. A default-constructed tone takes its note from the shared
 * NoteSequence and moves the sequence on, while AssignNotes restarts it with a new step. Tests
 * that build tones therefore run on a fixture that resets this state; the plain conversions and
 * number texts need none. The rows of a table name themselves through SCOPED_TRACE when they fail.
 */
#include "palette/ColorTable.h"
#include "palette/TColorTone.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace {

// The note sequence is process-wide; every test starts from the program's start-up state.
class NoteSequenceTest : public ::testing::Test {
protected:
    // NextNote moves on with default constructions and NoteStep keeps what AssignNotes last set,
    // so without this reset the expected notes would depend on which tests ran earlier in the same
    // process.
    void SetUp() override
    {
        NoteSequence::NextNote = 0;
        NoteSequence::NoteStep = 6;
    }
};

using ColorToneTest = NoteSequenceTest;

TEST(NoteToFreq, MatchesTheReferenceFrequencies)
{
    struct Case {
        int note;
        double frequencyHz;
        // Half a unit of the last decimal written in the reference: 0.00005 for four decimals,
        // 0.005 for two. A4 gets 0.0 because it must be exactly 440.
        double tolerance;
    };
    const Case cases[] = {
        {0, 16.3516, 0.00005},      {48, 261.6256, 0.00005},   {57, 440.0, 0.0},
        {119, 15804.27, 0.005},     {186, 757748.58, 0.005},   {254, 38491228.46, 0.005},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        EXPECT_NEAR(TColorTone::NoteToFreq(c.note), c.frequencyHz, c.tolerance);
    }
}

TEST(NoteToFreq, TakesThePowerInExtendedPrecision)
{
    // Doubles throughout would land one or two units in the last place away from these.
    struct Case {
        int note;
        double frequencyHz;
    };
    const Case cases[] = {{2, 18.354047994837973}, {4, 20.60172230705437}, {11, 30.867706328507758}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        // Compared exactly, since a tolerance would hide the very last-place differences this test
        // is about.
        EXPECT_EQ(TColorTone::NoteToFreq(c.note), c.frequencyHz);
    }
}

TEST(NoteToFreq, PutsEveryAOnAnExactPowerOfTwoTimes440)
{
    // Note 9 + 12 * octave is the A of that octave: 57 for octave 4, where ldexp(440, 0) is 440,
    // and 249 for octave 20, which gives 440 * 2^16. ldexp changes only the exponent, so the
    // expected values carry no rounding and can be compared for equality.
    for (int octave = 0; octave <= 20; ++octave) {
        SCOPED_TRACE(octave);
        EXPECT_EQ(TColorTone::NoteToFreq(9 + 12 * octave), std::ldexp(440.0, octave - 4));
    }
}

TEST(NoteToFreq, StaysDefinedForTheExtremeNotes)
{
    // INT_MAX lies about 179 million octaves above A4, far past the 1024 powers of two a double
    // can hold, so the result is infinity; INT_MIN underflows to 0 in the same way. A distance
    // from A4 taken in int would overflow for INT_MIN.
    EXPECT_EQ(TColorTone::NoteToFreq(INT_MAX), std::numeric_limits<double>::infinity());
    EXPECT_EQ(TColorTone::NoteToFreq(INT_MIN), 0.0);
}

TEST(FreqToNote, GivesTheLowestNoteAtOrAboveTheFrequency)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double frequencyHz;
        int note;
    };
    // Notes run from 0 to 254 here. 261.63 is just above C4's 261.6256, so it gives 49 and not 48,
    // while a note's own computed frequency must give that note back. Anything below C0 gives 0,
    // even minus infinity. One representable step above note 254 there is no note left and the
    // answer is -1, which NaN gets too.
    const Case cases[] = {
        {440.0, 57},
        {441.0, 58},
        {261.63, 49},
        {TColorTone::NoteToFreq(48), 48},
        {TColorTone::NoteToFreq(0), 0},
        {5.0, 0},
        {0.0, 0},
        {-100.0, 0},
        {-inf, 0},
        {TColorTone::NoteToFreq(254), 254},
        {std::nextafter(TColorTone::NoteToFreq(254), inf), -1},
        {40000000.0, -1},
        {inf, -1},
        {nan, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequencyHz);
        EXPECT_EQ(TColorTone::FreqToNote(c.frequencyHz), c.note);
    }
}

TEST(NearestNote, RoundsToTheClosestNoteInPitch)
{
    // Half a semitone as a frequency ratio, the point where rounding switches from one note to the
    // next. The factors 0.999 and 1.001 put the rows just to either side of it.
    const double quarterTone = std::pow(2.0, 1.0 / 24.0);
    struct Case {
        double frequencyHz;
        // Empty when the frequency has no pitch: zero, negative, infinite or NaN. An optional is
        // needed because -1 is a real answer here, unlike in FreqToNote.
        std::optional<int> note;
    };
    // Notes are not clamped to a range: 15 Hz lies 1.49 semitones below C0 and rounds to -1, and
    // 22000 Hz lies 67.73 above A4, giving 124.73 and so 125. The smallest and largest positive
    // doubles must still give finite notes.
    const Case cases[] = {
        {440.0, 57},
        {440.0 * quarterTone * 0.999, 57},
        {440.0 * quarterTone * 1.001, 58},
        {440.0 / quarterTone * 1.001, 57},
        {440.0 / quarterTone * 0.999, 56},
        {TColorTone::NoteToFreq(0), 0},
        {15.0, -1},
        {22000.0, 125},
        {DBL_MAX, 12240},
        {DBL_TRUE_MIN, -12936},
        {0.0, std::nullopt},
        {-440.0, std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequencyHz);
        EXPECT_EQ(TColorTone::NearestNote(c.frequencyHz), c.note);
    }
}

TEST_F(ColorToneTest, SetNoteFoldsNameAndOctaveIntoTheNoteAndFollowsWithTheFrequency)
{
    struct Case {
        int nameIndex;
        int octave;
        int note;
    };
    // The note is nameIndex + 12 * octave with no range check on either part: 9 + 48 is 57, -1 +
    // 48 is 47 (the B below C4), and 14 in octave 0 stays 14.
    const Case cases[] = {{9, 4, 57}, {0, 0, 0}, {1, 4, 49}, {-1, 4, 47}, {14, 0, 14}, {0, -1, -12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nameIndex << ", " << c.octave);
        TColorTone tone;
        // Starts the tone as a free frequency, so that SetNote has to change IsNote, Note and Freq
        // rather than find them right already.
        tone.SetFreq(1000.0);
        tone.SetNote(c.nameIndex, c.octave);
        EXPECT_EQ(tone.IsNote, 1);
        EXPECT_EQ(tone.Note, c.note);
        EXPECT_EQ(tone.Freq, TColorTone::NoteToFreq(c.note));
    }
    TColorTone a4;
    a4.SetNote(9, 4);
    EXPECT_EQ(a4.Freq, 440.0);
}

TEST_F(ColorToneTest, SetFreqKeepsTheFrequencyAndFindsTheNoteAtOrAboveIt)
{
    struct Case {
        double frequencyHz;
        int note;
    };
    // The frequency is stored as given, even when no note fits it: 40000000 leaves Note at -1, and
    // -3 keeps its sign while Note becomes 0.
    const Case cases[] = {{441.0, 58}, {440.0, 57}, {5.0, 0}, {40000000.0, -1}, {-3.0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequencyHz);
        TColorTone tone;
        tone.SetFreq(c.frequencyHz);
        EXPECT_EQ(tone.IsNote, 0);
        EXPECT_EQ(tone.Freq, c.frequencyHz);
        EXPECT_EQ(tone.Note, c.note);
    }
}

TEST_F(ColorToneTest, SetColorChangesNeitherToneNorFlags)
{
    TColorTone tone;
    tone.SetFreq(441.0);
    tone.Enabled = 0;
    tone.SetColor(MakeColor(1, 2, 3));
    EXPECT_EQ(tone.GetColor(), MakeColor(1, 2, 3));
    EXPECT_EQ(tone.Freq, 441.0);
    EXPECT_EQ(tone.Note, 58);
    EXPECT_EQ(tone.IsNote, 0);
    EXPECT_EQ(tone.Enabled, 0);
}

TEST_F(NoteSequenceTest, DefaultConstructionGivesTheTableTheNotesOfStepSix)
{
    // Building the table default-constructs its 32 tones in slot order, each taking NextNote and
    // adding the step of 6. Slot 31 thus gets 186 and NextNote ends at 32 * 6 = 192.
    ColorTable table;
    for (int i = 0; i < kColorTableSize; ++i) {
        SCOPED_TRACE(i);
        const TColorTone& tone = table.Tones[i];
        EXPECT_EQ(tone.Note, 6 * i);
        EXPECT_EQ(tone.Freq, TColorTone::NoteToFreq(6 * i));
        EXPECT_EQ(tone.IsNote, 1);
        EXPECT_EQ(tone.Enabled, 1);
        EXPECT_EQ(tone.GetColor(), kBlack);
    }
    EXPECT_EQ(table.ColorCount, 0);
    EXPECT_EQ(NoteSequence::NextNote, 192);
}

TEST_F(NoteSequenceTest, DefaultConstructionContinuesWithTheLastAssignedStep)
{
    // Construction gives the three slots 0, 6 and 12. AssignNotes starts again from 0 with step
    // 12, giving 0, 12 and 24, and leaves NextNote at 36 for the next tone built.
    TColorTone slots[3];
    AssignNotes(12, slots, 3);
    TColorTone scratch;
    EXPECT_EQ(scratch.Note, 36);
    EXPECT_EQ(NoteSequence::NextNote, 48);
}

TEST_F(NoteSequenceTest, AssignNotesGivesSlotITheNoteIStepsUp)
{
    struct Case {
        int step;
        int slot;
        int note;
        const char* label;
    };
    // Slot i gets step * i, so steps of zero and below are valid: -1 at slot 31 gives -31, which
    // is 5 semitones above C-3 and so F-3. INT_MAX * 2 is 4294967294, which is -2 modulo 2^32.
    const Case cases[] = {
        {6, 31, 186, "Note F#15"}, {6, 1, 6, "Note F#0"},   {12, 0, 0, "Note C0"},     {12, 7, 84, "Note C7"},
        {0, 31, 0, "Note C0"},     {-6, 1, -6, "Note F#-1"}, {-6, 2, -12, "Note C-1"}, {-1, 31, -31, "Note F-3"},
        // A huge typed step wraps around in 32 bits instead of overflowing.
        {INT_MAX, 2, -2, "Note A#-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << ", slot " << c.slot);
        ColorTable table;
        AssignNotes(c.step, table.Tones.data(), kColorTableSize);
        const TColorTone& tone = table.Tones[c.slot];
        EXPECT_EQ(tone.Note, c.note);
        EXPECT_EQ(tone.Freq, TColorTone::NoteToFreq(c.note));
        EXPECT_EQ(LabelText(tone, '.'), c.label);
        EXPECT_EQ(NoteSequence::NoteStep, c.step);
    }
    EXPECT_NEAR(TColorTone::NoteToFreq(186), 757748.58, 0.005);
}

TEST_F(NoteSequenceTest, AssignNotesReturnsFreeFrequenciesToNotesAndKeepsColourAndEnabled)
{
    ColorTable table;
    // Slot 3 leaves the note sequence here and must come back as 3 * 12 = 36. Slot 4 is disabled
    // to show that a reassignment does not switch it on again.
    table.Tones[3].SetFreq(441.0);
    table.Tones[3].SetColor(MakeColor(9, 8, 7));
    table.Tones[4].Enabled = 0;
    AssignNotes(12, table.Tones.data(), kColorTableSize);
    EXPECT_EQ(table.Tones[3].IsNote, 1);
    EXPECT_EQ(table.Tones[3].Note, 36);
    EXPECT_EQ(table.Tones[3].GetColor(), MakeColor(9, 8, 7));
    EXPECT_EQ(LabelText(table.Tones[3], '.'), "Note C3");
    EXPECT_EQ(table.Tones[4].Enabled, 0);
    EXPECT_EQ(LabelText(table.Tones[4], '.'), "-disabled-");
    EXPECT_EQ(NoteSequence::NextNote, 12 * kColorTableSize);
}

TEST(NoteText, NamesNegativeNotesDownwardsFromC0)
{
    struct Case {
        int note;
        const char* text;
    };
    // The octave is rounded down, not towards zero, so the name index stays within 0 to 11: -13 is
    // -2 * 12 + 11, hence B-2. INT_MIN is -178956971 * 12 + 4, hence E.
    const Case cases[] = {
        {0, "C0"},   {57, "A4"},     {49, "C#4"},  {186, "F#15"},
        {-1, "B-1"}, {-6, "F#-1"},   {-12, "C-1"}, {-13, "B-2"},
        {INT_MAX, "G178956970"},     {INT_MIN, "E-178956971"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        EXPECT_EQ(NoteText(c.note), c.text);
    }
}

TEST_F(ColorToneTest, LabelTextShowsDisabledThenNoteThenFrequency)
{
    struct Case {
        const char* name;
        bool enabled;
        bool isNote;
        int note;
        double frequencyHz;
        char separator;
        const char* label;
    };
    const Case cases[] = {
        {"A4", true, true, 57, 0, '.', "Note A4"},
        {"C#4", true, true, 49, 0, ',', "Note C#4"},
        {"negative note", true, true, -6, 0, '.', "Note F#-1"},
        {"disabled note", false, true, 57, 0, '.', "-disabled-"},
        {"disabled frequency", false, false, 0, 441.0, '.', "-disabled-"},
        {"frequency, point", true, false, 0, 440.0, '.', "Freq. 440.00 Hz"},
        {"frequency, comma", true, false, 0, 440.0, ',', "Freq. 440,00 Hz"},
        {"C4 as frequency", true, false, 0, 261.6256, '.', "Freq. 261.63 Hz"},
        {"huge frequency", true, false, 0, 1e10, ',', "Freq. 1e+10 Hz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TColorTone tone;
        // For a negative note, % and / truncate towards zero, but SetNote adds the parts up again:
        // -6 is passed as name -6 in octave 0 and stays -6.
        if (c.isNote)
            tone.SetNote(c.note % 12, c.note / 12);
        else
            tone.SetFreq(c.frequencyHz);
        tone.Enabled = c.enabled;
        EXPECT_EQ(LabelText(tone, c.separator), c.label);
    }
}

TEST(FrequencyText, ShowsTwoDecimalsUpToNineDigitsAndAnExponentBeyond)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double frequencyHz;
        const char* point;
        const char* comma;
    };
    // The choice of form depends on the rounded value: 999999999.99 still has nine digits before
    // the separator, while 999999999.996 rounds to 1000000000.00. The exponent form keeps nine
    // significant digits and drops trailing zeros, so 12345678901 becomes 1.23456789e+10. The
    // separator replaces the point in both forms.
    const Case cases[] = {
        {440.0, "440.00", "440,00"},
        {0.0, "0.00", "0,00"},
        {0.004, "0.00", "0,00"},
        {-5.0, "-5.00", "-5,00"},
        {261.6256, "261.63", "261,63"},
        {757748.5777, "757748.58", "757748,58"},
        {999999999.99, "999999999.99", "999999999,99"},
        // Rounded to two decimals it has ten digits before the separator.
        {999999999.996, "1e+09", "1e+09"},
        {1e10, "1e+10", "1e+10"},
        {12345678901.0, "1.23456789e+10", "1,23456789e+10"},
        {-1.5e12, "-1.5e+12", "-1,5e+12"},
        {DBL_MAX, "1.79769313e+308", "1,79769313e+308"},
        {inf, "inf", "inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequencyHz);
        EXPECT_EQ(FrequencyText(c.frequencyHz, '.'), c.point);
        EXPECT_EQ(FrequencyText(c.frequencyHz, ','), c.comma);
    }
}

TEST_F(ColorToneTest, RgbTextListsRedGreenBlue)
{
    struct Case {
        TColor color;
        const char* text;
    };
    // The raw value 0xFF0000 reads as pure blue, since TColor holds red in its lowest byte and
    // blue in the third.
    const Case cases[] = {
        {MakeColor(255, 128, 0), "255, 128, 0"},
        {0xFF0000, "0, 0, 255"},
        {kBlack, "0, 0, 0"},
        {kWhite, "255, 255, 255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TColorTone tone;
        tone.SetColor(c.color);
        EXPECT_EQ(RgbText(tone), c.text);
    }
}

// The colour as a screen reader spells it: red first, like a web colour, whatever the
// channels' order in TColor.
TEST_F(ColorToneTest, SpokenRowTextNamesSlotColourAndTone)
{
    struct Case {
        const char* name;
        TColor color;
        // Applied to a freshly built tone, which is enabled and holds a note, so a row changes
        // only what it is about.
        void (*tune)(TColorTone&);
        int slot;
        const char* text;
    };
    // C11 is note 132 at 33488.07 Hz, heard at 44100 - 33488.07 = 10611.93 Hz; the text adds this
    // only while the tone is enabled. Setting Note to -1 directly shows that the name comes from
    // Note.
    const Case cases[] = {
        {"a note", MakeColor(0x28, 0xD2, 0xD2), [](TColorTone& t) { t.SetNote(6, 1); }, 3, "slot 3, #28D2D2, note F#1"},
        {"a free frequency", MakeColor(255, 0, 0), [](TColorTone& t) { t.SetFreq(441.0); }, 4, "slot 4, #FF0000, 441,00 Hz"},
        {"disabled", kBlack, [](TColorTone& t) { t.Enabled = 0; }, 31, "slot 31, #000000, disabled"},
        {"a negative note", kWhite, [](TColorTone& t) { t.Note = -1; }, 0, "slot 0, #FFFFFF, note B-1"},
        {"a note that folds back", kWhite, [](TColorTone& t) { t.SetNote(0, 11); }, 22,
         "slot 22, #FFFFFF, note C11, heard at 10611,93 Hz"},
        {"a folding note disabled", kWhite, [](TColorTone& t) { t.SetNote(0, 11); t.Enabled = 0; }, 22,
         "slot 22, #FFFFFF, disabled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TColorTone tone;
        tone.SetColor(c.color);
        c.tune(tone);
        EXPECT_EQ(SpokenRowText(tone, c.slot, ','), c.text);
    }
}

} // namespace
