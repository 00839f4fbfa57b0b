/*
 * Feeds argument lists to ParseCommandLine and checks the CommandLine it returns: the Action, the
 * options of a good line and the Error of a bad one. Arguments are read from left to right, and
 * the first fault, help or version request decides the action. Most cases are rows of two tables,
 * one for good lines with a function that checks the options, one for bad lines with a part of the
 * expected message. Each row is parsed on its own, so rows do not affect each other.
 */
#include "cli/CommandLine.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Takes the vector by value so that a test can pass a braced list. The views point into string
// literals, which outlive the parsed result.
CommandLine Parse(std::vector<std::string_view> arguments)
{
    return ParseCommandLine(arguments);
}

// With no option given, the values checked here are the defaults. The output name comes from the
// picture's: the folder stays and .bmp becomes .wav.
TEST(CommandLine, APictureAloneGetsTheWindowsDefaultsAndItsNameWithWav)
{
    CommandLine line = Parse({"pictures/sea.bmp"});
    ASSERT_EQ(line.Action, CommandAction::Convert) << line.Error;
    const ConvertOptions& options = line.Options;
    EXPECT_EQ(options.PicturePath, "pictures/sea.bmp");
    EXPECT_EQ(options.OutputPath, "pictures/sea.wav");
    EXPECT_EQ(options.DurationS, 5.0);
    EXPECT_EQ(options.RangeDb, 60.0);
    EXPECT_EQ(options.NoteStep, 6);
    EXPECT_TRUE(options.Downgrade);
    EXPECT_TRUE(options.Tones.empty());
    EXPECT_TRUE(options.DisabledSlots.empty());
    EXPECT_FALSE(options.PaletteOnly);
}

// Check receives the parsed options, so a row looks only at the fields that its own arguments
// touch.
struct GoodLine {
    const char* Name;
    std::vector<std::string_view> Arguments;
    std::function<void(const ConvertOptions&)> Check;
};

TEST(CommandLine, GoodLinesSetTheirOptionsWhateverTheOrder)
{
    // Duration and range pass through float: 5.1 comes back as 5.099999904632568, while 10 and
    // 1000 are exact in float and stay as typed. That is why the row for 60.3 compares with 60.3f
    // widened to double.
    const GoodLine cases[] = {
        {"-o names the output", {"a.bmp", "-o", "out/b.wav"},
         [](const ConvertOptions& o) { EXPECT_EQ(o.OutputPath, "out/b.wav"); }},
        {"--output=NAME is the same", {"--output=b.wav", "a.bmp"},
         [](const ConvertOptions& o) { EXPECT_EQ(o.OutputPath, "b.wav"); }},
        {"a typed duration is used in single precision", {"a.bmp", "--duration", "5.1"},
         [](const ConvertOptions& o) { EXPECT_EQ(o.DurationS, 5.099999904632568); }},
        {"--duration=S with an exponent", {"a.bmp", "--duration=1e1"},
         [](const ConvertOptions& o) { EXPECT_EQ(o.DurationS, 10.0); }},
        {"a range of 0 dB is allowed", {"a.bmp", "--range", "0"},
         [](const ConvertOptions& o) { EXPECT_EQ(o.RangeDb, 0.0); }},
        {"the range is rounded like the duration", {"a.bmp", "--range", "60.3"},
         [](const ConvertOptions& o) { EXPECT_EQ(o.RangeDb, static_cast<double>(60.3f)); }},
        {"the highest range", {"a.bmp", "--range", "1000"},
         [](const ConvertOptions& o) { EXPECT_EQ(o.RangeDb, 1000.0); }},
        {"a negative note step", {"a.bmp", "--note-step", "-12"},
         [](const ConvertOptions& o) { EXPECT_EQ(o.NoteStep, -12); }},
        {"note step 0", {"a.bmp", "--note-step=0"}, [](const ConvertOptions& o) { EXPECT_EQ(o.NoteStep, 0); }},
        {"--no-downgrade", {"--no-downgrade", "a.bmp"}, [](const ConvertOptions& o) { EXPECT_FALSE(o.Downgrade); }},
        {"--palette", {"a.bmp", "--palette"}, [](const ConvertOptions& o) { EXPECT_TRUE(o.PaletteOnly); }},
        {"--reference", {"--reference", "a.bmp"}, [](const ConvertOptions& o) { EXPECT_TRUE(o.ReferencePaths); }},
        {"a later value of the same option wins", {"a.bmp", "--duration", "2", "--duration", "3"},
         [](const ConvertOptions& o) { EXPECT_EQ(o.DurationS, 3.0); }},
        {"tones and disabled slots keep their order", {"--disable", "31", "a.bmp", "--tone", "3=A4", "--tone",
                                                       "0=441.5", "--disable", "0"},
         [](const ConvertOptions& o) {
             // Guards the indexing below. An ASSERT in a lambda leaves only the lambda, so the
             // loop still goes on to the next row.
             ASSERT_EQ(o.Tones.size(), 2u);
             EXPECT_EQ(o.Tones[0].Slot, 3);
             // The text after = decides the kind: A4 is read as a note, 441.5 as a frequency in
             // Hz.
             EXPECT_TRUE(o.Tones[0].IsNote);
             EXPECT_EQ(o.Tones[1].Slot, 0);
             EXPECT_FALSE(o.Tones[1].IsNote);
             EXPECT_EQ(o.Tones[1].FrequencyHz, 441.5);
             // The slots stay in the order typed, 31 before 0; they are not sorted.
             EXPECT_EQ(o.DisabledSlots, (std::vector<int>{31, 0}));
         }},
        {"flats in the scale's notes and in a tone", {"a.bmp", "--scale", "Bb major", "--lowest", "Bb2", "--highest",
                                                       "A3", "--tone", "3=Eb4"},
         [](const ConvertOptions& o) {
             // A note's number is 12 * octave + name index: Bb2 is 2 * 12 + 10 = 34 and A3 is 3 *
             // 12 + 9 = 45, just the 11 semitones that the range must span at least.
             EXPECT_EQ(o.LowestNote, 34);
             EXPECT_EQ(o.HighestNote, 45); // the closest allowed: the notes fold back into Bb2 ... A3
             ASSERT_EQ(o.Tones.size(), 1u);
             // This 3 is the name index, not the slot, which is 3 as well: Eb is kept as D#, three
             // semitones above C.
             EXPECT_EQ(o.Tones[0].NameIndex, 3);
             EXPECT_EQ(o.Tones[0].Octave, 4);
         }},
        {"the frequencies at either end of the range", {"a.bmp", "--tone", "0=16", "--tone", "1=22049.99"},
         [](const ConvertOptions& o) {
             ASSERT_EQ(o.Tones.size(), 2u);
             // The lower limit of 16 Hz is itself allowed, while the upper limit of 22050 Hz is
             // not and has its row among the bad lines.
             EXPECT_EQ(o.Tones[0].FrequencyHz, 16.0);
             // Unlike duration and range, a frequency keeps double precision: 22049.99 has no
             // exact float, so rounding it to one would fail here.
             EXPECT_EQ(o.Tones[1].FrequencyHz, 22049.99);
         }},
        {"after -- a name that starts with a dash is the picture", {"--", "-odd.bmp"},
         [](const ConvertOptions& o) {
             // After -- nothing is read as an option. The output name derived from the picture
             // starts with a dash too and is taken as it is.
             EXPECT_EQ(o.PicturePath, "-odd.bmp");
             EXPECT_EQ(o.OutputPath, "-odd.wav");
         }},
    };
    for (const GoodLine& c : cases) {
        SCOPED_TRACE(c.Name);
        CommandLine line = Parse(c.Arguments);
        // Compares with Fail and not with Convert, because the --palette row gives ShowPalette. A
        // failure here leaves the whole test, so the rows after it are not run.
        ASSERT_NE(line.Action, CommandAction::Fail) << line.Error;
        c.Check(line.Options);
    }
}

TEST(CommandLine, PaletteIsItsOwnActionAndHelpWinsOverEverything)
{
    EXPECT_EQ(Parse({"a.bmp", "--palette"}).Action, CommandAction::ShowPalette);
    EXPECT_EQ(Parse({"--help"}).Action, CommandAction::ShowHelp);
    // The order decides: here the bad duration is read before -h and the line fails, while in the
    // next line -h comes first and the bad duration no longer matters.
    EXPECT_EQ(Parse({"a.bmp", "--duration", "abc", "-h"}).Action, CommandAction::Fail);
    EXPECT_EQ(Parse({"-h", "--duration", "abc"}).Action, CommandAction::ShowHelp);
}

TEST(CommandLine, VersionNeedsNoPictureButIsReadInTurnLikeHelp)
{
    EXPECT_EQ(Parse({"--version"}).Action, CommandAction::ShowVersion);
    EXPECT_EQ(Parse({"--version", "--duration", "abc"}).Action, CommandAction::ShowVersion);
    // The unknown option comes before --version, so it is the one that counts.
    EXPECT_EQ(Parse({"a.bmp", "--loud", "--version"}).Action, CommandAction::Fail);
    // --version is a switch, and a switch given a value is a fault, as with --palette=yes.
    EXPECT_EQ(Parse({"--version=1"}).Action, CommandAction::Fail);
    // -o takes the next argument as its value whatever it looks like, so --version is a file name
    // here and asks for nothing.
    CommandLine named = Parse({"a.bmp", "-o", "--version"});
    EXPECT_EQ(named.Action, CommandAction::Convert);
    EXPECT_EQ(named.Options.OutputPath, "--version");
    // The -- makes --version the picture's name.
    CommandLine picture = Parse({"--", "--version"});
    EXPECT_EQ(picture.Action, CommandAction::Convert);
    EXPECT_EQ(picture.Options.PicturePath, "--version");
}

// Only a part of the message is compared, so the rest of its wording can change without touching
// the table.
struct BadLine {
    const char* Name;
    std::vector<std::string_view> Arguments;
    const char* ErrorPart; // what the message must mention
};

TEST(CommandLine, BadLinesFailWithAMessageThatNamesTheFault)
{
    // Text that cannot be read is quoted in the message as typed, while a value that reads well
    // but lies outside its limits brings the limits. So 1e39, above the largest float, is quoted,
    // but 1e-50 becomes 0 in float and must be "greater than 0". In the scale rows C4 is note 48,
    // so the highest must be at least 48 + 11 = 59, which is B4. The message for Db4 names it C#4,
    // since flats are kept as the sharp below.
    const BadLine cases[] = {
        {"no picture", {}, "no picture"},
        {"two pictures", {"a.bmp", "b.bmp"}, "one picture"},
        {"an unknown option", {"a.bmp", "--loud"}, "--loud"},
        {"a value missing at the end", {"a.bmp", "--duration"}, "needs a value"},
        {"an empty output name", {"a.bmp", "-o", ""}, "-o"},
        {"a value given to a switch", {"a.bmp", "--palette=yes"}, "takes no value"},
        {"a duration that is no number", {"a.bmp", "--duration", "abc"}, "'abc'"},
        {"a duration with a unit", {"a.bmp", "--duration", "5s"}, "'5s'"},
        {"a duration with a comma", {"a.bmp", "--duration", "5,5"}, "'5,5'"},
        {"a duration with spaces", {"a.bmp", "--duration", " 5"}, "' 5'"},
        {"an empty duration", {"a.bmp", "--duration="}, "--duration"},
        {"a duration of 0", {"a.bmp", "--duration", "0"}, "greater than 0"},
        {"a negative duration", {"a.bmp", "--duration", "-1"}, "greater than 0"},
        {"a duration too small for single precision", {"a.bmp", "--duration", "1e-50"}, "greater than 0"},
        {"a duration too large for single precision", {"a.bmp", "--duration", "1e39"}, "'1e39'"},
        {"an infinite duration", {"a.bmp", "--duration", "inf"}, "'inf'"},
        {"a duration that is not a number at all", {"a.bmp", "--duration", "nan"}, "'nan'"},
        {"a negative range", {"a.bmp", "--range", "-10"}, "0 to 1000"},
        {"a range above 1000 dB", {"a.bmp", "--range", "1000.5"}, "0 to 1000"},
        {"a fractional note step", {"a.bmp", "--note-step", "1.5"}, "'1.5'"},
        {"a note step above 12", {"a.bmp", "--note-step", "13"}, "-12 to 12"},
        {"a note step below -12", {"a.bmp", "--note-step", "-13"}, "-12 to 12"},
        {"a note step beyond int", {"a.bmp", "--note-step", "99999999999"}, "-12 to 12"},
        {"a hexadecimal note step", {"a.bmp", "--note-step", "0x6"}, "'0x6'"},
        {"a tone without =", {"a.bmp", "--tone", "3"}, "SLOT=NOTE"},
        {"a tone for slot 32", {"a.bmp", "--tone", "32=A4"}, "'32=A4'"},
        {"a tone for a negative slot", {"a.bmp", "--tone", "-1=A4"}, "'-1=A4'"},
        {"a tone without a slot", {"a.bmp", "--tone", "=A4"}, "'=A4'"},
        {"a tone without a value", {"a.bmp", "--tone", "3="}, "'3='"},
        {"a note name that does not exist", {"a.bmp", "--tone", "3=H4"}, "'3=H4': the note is not"},
        {"a double flat", {"a.bmp", "--tone", "3=Bbb4"}, "'3=Bbb4'"},
        {"E sharp is no name", {"a.bmp", "--tone", "3=E#4"}, "'3=E#4'"},
        {"a note without octave", {"a.bmp", "--tone", "3=A"}, "'3=A'"},
        {"an octave above 31", {"a.bmp", "--tone", "3=A32"}, "octave 0 to 31"},
        {"a negative octave", {"a.bmp", "--tone", "3=A-1"}, "octave 0 to 31"},
        {"a flat below C0", {"a.bmp", "--tone", "3=Cb0"}, "octave 0 to 31"},
        {"a lower-case note", {"a.bmp", "--tone", "3=a4"}, "'3=a4'"},
        {"a frequency of 0", {"a.bmp", "--tone", "3=0"}, "'3=0'"},
        {"a negative frequency", {"a.bmp", "--tone", "3=-440"}, "'3=-440'"},
        {"a frequency above 22050 Hz", {"a.bmp", "--tone", "3=22050.1"}, "'3=22050.1'"},
        {"half the sample rate, which samples to zeros", {"a.bmp", "--tone", "3=22050"}, "below 22050 Hz"},
        {"a near-DC frequency", {"a.bmp", "--tone", "3=0.5"}, "16 Hz or more"},
        {"a lowest note of octave 10", {"a.bmp", "--scale", "C major", "--lowest", "C10"}, "octave 0 to 9"},
        {"a highest note a semitone above the lowest", {"a.bmp", "--scale", "C major", "--lowest", "C4", "--highest", "C#4"},
         "give --highest B4 or higher"},
        {"a highest note below the lowest", {"a.bmp", "--scale", "C major", "--lowest", "Db4", "--highest", "B3"},
         "less than 11 semitones above --lowest C#4"},
        {"a frequency with a unit", {"a.bmp", "--tone", "3=440Hz"}, "'3=440Hz': the frequency is not"},
        {"disabling slot 32", {"a.bmp", "--disable", "32"}, "0 to 31"},
        {"disabling no slot", {"a.bmp", "--disable", "x"}, "'x'"},
    };
    for (const BadLine& c : cases) {
        SCOPED_TRACE(c.Name);
        CommandLine line = Parse(c.Arguments);
        // EXPECT keeps the loop going, so one wrong row does not hide the results of the others.
        EXPECT_EQ(line.Action, CommandAction::Fail);
        // find gives npos when the part is absent; the whole message is then printed to show what
        // came instead.
        EXPECT_NE(line.Error.find(c.ErrorPart), std::string::npos) << line.Error;
    }
}

} // namespace
