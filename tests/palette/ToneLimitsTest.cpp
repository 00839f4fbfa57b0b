/*
 * Checks which typed notes and frequencies are accepted, and what is reported for tones too high
 * for the sample rate. Note names are parsed to semitone numbers counted from C0, and the limits
 * then judge a number or a frequency. Tones above 22050 Hz, half the 44100 Hz rate, get the pitch
 * they fold back to, as a value and as a text.
 */
#include "palette/TColorTone.h"
#include "palette/ToneLimits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

TEST(NoteFromText, FlatsAreTheSharpsBelowAndSharpsStayTheSpellingShown)
{
    struct Case {
        const char* Text;
        std::optional<int> Note;
        const char* Shown;
    };
    // A flat takes one semitone off its letter, even across an octave: Cb4 is 48 - 1 = 47, shown
    // as B3. Double flats, B#, a lower-case letter name and a missing octave are refused.
    const Case cases[] = {
        {"A4", 57, "A4"},    {"A#4", 58, "A#4"}, {"Bb4", 58, "A#4"}, {"Db4", 49, "C#4"}, {"Eb0", 3, "D#0"},
        {"Gb9", 114, "F#9"}, {"Ab2", 32, "G#2"}, {"Bb2", 34, "A#2"}, {"Fb4", 52, "E4"},
        {"Cb4", 47, "B3"},   // the flat of C lies in the octave below
        {"Cb0", -1, "B-1"},  {"Bb-1", -2, "A#-1"},
        {"bb4", std::nullopt, ""}, {"Bbb4", std::nullopt, ""}, {"B#4", std::nullopt, ""}, {"Bb", std::nullopt, ""},
        {"Hb4", std::nullopt, ""}, {"b4", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(NoteFromText(c.Text), c.Note);
        if (c.Note)
            EXPECT_EQ(NoteText(*c.Note), c.Shown);
    }
}

TEST(ToneLimits, TypedTonesSoundAtTheirOwnPitchAndNotesMayGoAsHighAsTheNoteStepGoes)
{
    struct Case {
        double FrequencyHz;
        bool Typed;
    };
    // The lower limit is included and the upper one is not: 16 Hz passes, 22050 Hz does not. NaN
    // must be refused as well, although it compares false with both limits.
    const Case frequencies[] = {
        {16.0, true},  {15.99, false}, {0.5, false}, {0.0, false}, {-440.0, false}, {440.0, true},
        {22049.99, true}, {22050.0, false}, {30000.0, false}, {NAN, false}, {INFINITY, false},
    };
    for (const Case& c : frequencies) {
        SCOPED_TRACE(c.FrequencyHz);
        EXPECT_EQ(IsTypedFrequency(c.FrequencyHz), c.Typed);
    }
    // Notes are limited by number, 0 to 383, and not by the frequency limits above: C31 is far
    // beyond 22050 Hz and still accepted.
    EXPECT_TRUE(IsTypedNote(0));        // C0, 16.35 Hz
    EXPECT_FALSE(IsTypedNote(-1));      // B-1
    EXPECT_TRUE(IsTypedNote(12 * 31));  // C31, slot 31 of note step 12
    EXPECT_TRUE(IsTypedNote(12 * 32 - 1));
    EXPECT_FALSE(IsTypedNote(12 * 32));
}

TEST(ToneLimits, AToneAboveHalfTheSampleRateIsHeardAtItsDistanceToTheNearestMultipleOfTheRate)
{
    struct Case {
        double FrequencyHz;
        std::optional<double> HeardHz;
    };
    // 30000 Hz is nearest to 44100 and folds to 14100; 70000 is nearer to 88200 and folds to
    // 18200. Exactly half the rate does not fold and gives no value, whereas 44100 folds to a real
    // 0.0.
    const Case cases[] = {
        {440.0, std::nullopt},   {22050.0, std::nullopt}, {22050.5, 22049.5}, {30000.0, 14100.0},
        {44100.0, 0.0},          {50000.0, 5900.0},       {70000.0, 18200.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.FrequencyHz);
        EXPECT_EQ(FoldedFrequency(c.FrequencyHz), c.HeardHz);
    }
    TColorTone c11;
    c11.SetNote(0, 11);
    EXPECT_EQ(FoldedText(c11, '.'), "heard at 10611.93 Hz");
    EXPECT_EQ(FoldedText(c11, ','), "heard at 10611,93 Hz");
    c11.Enabled = 0;
    EXPECT_EQ(FoldedText(c11, '.'), "");
    TColorTone e10;
    e10.SetNote(4, 10); // 21096 Hz, the highest note below half the rate
    EXPECT_EQ(FoldedText(e10, '.'), "");
}

} // namespace
