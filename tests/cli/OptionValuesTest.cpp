/*
 * Checks the functions that read single option values: notes, numbers, slots and the output name
 * derived from a picture. The readers return an empty optional unless the whole text fits, so a
 * valid beginning is not enough.
 */
#include "cli/OptionValues.h"

#include <gtest/gtest.h>

namespace {

TEST(OptionValues, NotesAreReadAsNameIndexAndOctaveOfTheColourRecord)
{
    // NameIndex counts semitones from C = 0 to B = 11. Cb4 lies one semitone below C4, which makes
    // it B of octave 3: index 11, octave 3.
    struct Case {
        const char* Text;
        int NameIndex;
        int Octave;
    };
    const Case cases[] = {
        {"C0", 0, 0},  {"C#0", 1, 0}, {"D4", 2, 4},  {"F#9", 6, 9},  {"A4", 9, 4},   {"A#4", 10, 4},
        {"B9", 11, 9}, {"D10", 2, 10}, {"B31", 11, 31},
        // Flats, each the sharp below; Cb and Fb are B and E, Cb of the octave below.
        {"Bb2", 10, 2}, {"Db4", 1, 4}, {"Eb4", 3, 4}, {"Gb4", 6, 4}, {"Ab4", 8, 4}, {"Cb4", 11, 3}, {"Fb4", 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        std::optional<ToneSetting> tone = ParseNote(c.Text);
        ASSERT_TRUE(tone);
        EXPECT_TRUE(tone->IsNote);
        EXPECT_EQ(tone->NameIndex, c.NameIndex);
        EXPECT_EQ(tone->Octave, c.Octave);
    }
    // Cb0 would need octave -1 and C32 lies past the last octave, 31; the others break the form of
    // a capital letter, at most one sign and plain digits.
    for (const char* text : {"", "A", "#4", "C##4", "A4.5", "A 4", "A+4", "Bbb4", "bb4", "B-1", "Cb0", "C32"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseNote(text));
    }
}

TEST(OptionValues, TheOutputTakesThePicturesNameWithWavInPlaceOfTheExtension)
{
    struct Case {
        const char* Picture;
        const char* Output;
    };
    // Only the last extension goes, and only within the file name: the dot in dir.d is left alone,
    // and a leading dot starts a name, not an extension.
    const Case cases[] = {
        {"sea.bmp", "sea.wav"},
        {"Sea.BMP", "Sea.wav"},
        {"dir/photo.jpg", "dir/photo.wav"},
        {"photo.bmp.jpg", "photo.bmp.wav"},
        {"noextension", "noextension.wav"},
        {"dir.d/noextension", "dir.d/noextension.wav"},
        {".hidden", ".hidden.wav"},
        {"/abs/path/pic.png", "/abs/path/pic.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Picture);
        EXPECT_EQ(DefaultOutputPath(c.Picture), c.Output);
    }
}

TEST(OptionValues, StrictNumbersTakeTheWholeTextAndNothingElse)
{
    EXPECT_EQ(ParseDecimal("0.25"), 0.25);
    EXPECT_EQ(ParseDecimal("-3"), -3.0);
    EXPECT_EQ(ParseDecimal("2.5e2"), 250.0);
    // "1 ", "1,5" and "1e" all begin with a number, but what follows it makes the whole text
    // invalid.
    for (const char* text : {"", " 1", "1 ", "1,5", "0x10", "1e", "--1", "1.2.3"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseDecimal(text));
    }
    EXPECT_EQ(ParseInteger("-12"), -12);
    // One more than the largest 32-bit int, 2147483647: it is refused and does not wrap round.
    EXPECT_FALSE(ParseInteger("2147483648"));
    EXPECT_FALSE(ParseInteger("+3"));
    EXPECT_EQ(ParseSlot("0"), 0);
    EXPECT_EQ(ParseSlot("31"), 31);
    EXPECT_FALSE(ParseSlot("32"));
}

} // namespace
