/*
 * Holds the text form of a tone mapping to its rules: what is written reads back equal, bad text
 * is refused with a line and a reason, and files are saved and loaded whole. Sample() builds a
 * mapping from edge values, and its written text is the good text in which Replaced() plants one
 * fault at a time; LineOfText() then finds, in the damaged text, the line the error has to name.
 * The parse tests work on strings in memory, while the disk tests get a temporary folder from a
 * fixture. Many cases rely on the exact spelling and order that ToneMappingFile::Text() writes, so
 * a change to the written form breaks the replacements too.
 */
#include "music/ToneMappingFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// Slots 6, 7 and 10 to 31 keep their assigned notes; the others are changed to reach the ends of a
// range or a form of their own. Later tests search the written text for these values, such as the
// colour #E62828 and the only disabled slot, so they can't be changed here alone.
ToneMapping Sample()
{
    ColorTable table;
    // The notes rise by 6 semitones a slot from C0: slot 1 is F#0, slot 7 is 42 semitones up, F#3,
    // and slot 31 is 186 up, 15 octaves and 6 semitones.
    AssignNotes(6, table.Tones.data(), kColorTableSize); // up to F#15
    table.Tones[0].SetColor(MakeColor(0xE6, 0x28, 0x28));
    table.Tones[1].SetColor(MakeColor(1, 2, 3));
    // More digits than a double holds, so the written number has to carry full precision for the
    // comparison after reading to succeed. This is also the first frequency in the text, the one
    // the refusal cases replace.
    table.Tones[1].SetFreq(441.123456789012345);
    table.Tones[2].SetColor(MakeColor(255, 255, 255));
    table.Tones[2].Enabled = 0;
    table.Tones[3].SetNote(11, 31); // B31, the highest note a mapping takes
    table.Tones[4].SetFreq(16.0);   // the lowest frequency
    // The largest double below 22050. The upper bound is exclusive: 22050 itself is refused, so
    // rounding this value up when writing it would make the text unreadable.
    table.Tones[5].SetFreq(std::nextafter(22050.0, 0.0));
    table.Tones[8].Pan = -1.0 / 3.0; // read back to the last bit
    table.Tones[8].Timbre = ToneTimbre::Noise;
    table.Tones[9].Timbre = ToneTimbre::Sawtooth;
    // Only the first three slots have a colour, which gives three color lines in the written text.
    table.ColorCount = 3;
    return MappingOf(table);
}

TEST(ToneMappingFile, AMappingReadsBackAsItWasWritten)
{
    const ToneMapping mapping = Sample();
    const std::string text = ToneMappingFile::Text(mapping);
    const MappingRead read = ToneMappingFile::Parse(text);
    ASSERT_TRUE(read.Mapping) << read.Error.value_or("");
    // The comparison is exact, with no tolerance for frequencies or pans.
    EXPECT_EQ(*read.Mapping, mapping);
    EXPECT_NE(text.find("color = \"#E62828\"\nnote = \"C0\"\nenabled = true"), std::string::npos) << text;
    EXPECT_NE(text.find("note = \"F#15\""), std::string::npos);
    EXPECT_NE(text.find("note = \"B31\""), std::string::npos);
    // Pan and timbre only where they are not the centred sine.
    EXPECT_NE(text.find("enabled = true\npan = -0.3333333333333333\ntimbre = \"noise\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("enabled = true\ntimbre = \"saw\"\n"), std::string::npos);
    // Counts the keys so that an extra or a missing one shows: kind and version (2), index, tone
    // and enabled for 32 slots (96), three colours, one pan and two timbres, 104 in all.
    EXPECT_EQ(std::count(text.begin(), text.end(), '='), 2 + 32 * 3 + 3 + 1 + 2);
}

// Changes only the first occurrence, so from has to be long enough to hit the intended slot. If it
// is not found, the text comes back unchanged with a failure recorded; EXPECT is used because
// ASSERT can't return from a function that gives a value.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Lines count from 1: the newlines before the start of the part, plus one. A part that spans
// several lines gives the line of its first character. A part that is not found gives 0, which
// matches no line an error is expected to name.
int LineOfText(const std::string& text, const std::string& part)
{
    const std::size_t at = text.find(part);
    EXPECT_NE(at, std::string::npos) << part;
    if (at == std::string::npos)
        return 0;
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

TEST(ToneMappingFile, DamagedAndForeignTextsAreRefusedWithTheLineAndTheReason)
{
    const std::string good = ToneMappingFile::Text(Sample());
    // Cuts out the first frequency line without its newline; 12 is the length of "frequency = ".
    // Taking it from the text spares the test from repeating how the number is written.
    const std::string frequency = "frequency = " + good.substr(good.find("frequency = ") + 12, good.find('\n', good.find("frequency = ")) - good.find("frequency = ") - 12);
    // The whole block of slot 7, from its header up to the header of slot 8, so that removing it
    // leaves a well-formed text with 31 slots.
    const std::string slot7 = good.substr(good.find("[[slot]]\nindex = 7\n"), good.find("[[slot]]\nindex = 8\n") - good.find("[[slot]]\nindex = 7\n"));
    struct Case {
        const char* What;
        std::string Text;
        std::string Line; // the text that starts the line named; empty for line 1
        const char* Reason;
    };
    // Faults in a value are reported on the value's own line, a missing tone or a repeated index
    // on the header of its slot, and a missing slot on the first slot header. In the repeated
    // index case, slots 6 and 7 both say index 6; the note F#3 picks out the second, since the
    // real slot 6 has C3. The frequency cases lie just outside what Sample() uses: 16 is read and
    // 0.5 refused, the double below 22050 is read and 22050 refused.
    const Case cases[] = {
        {"an empty file", "", "", "not a Sonopix tone mapping"},
        {"a JSON file", "{\"slots\": []}\n", "", ""},
        {"a TOML file of another program", "[server]\nport = 80\n", "", "not a Sonopix tone mapping"},
        {"another kind", Replaced(good, "kind = \"sonopix tone mapping\"", "kind = \"palette\""), "kind = ", "not a Sonopix"},
        {"a later version", Replaced(good, "version = 1", "version = 2"), "version = 2", "version"},
        {"broken syntax", Replaced(good, "index = 5\n", "index = = 5\n"), "index = = 5", ""},
        {"a slot missing", Replaced(good, slot7, ""), "[[slot]]", "slot 7 is missing"},
        {"an index twice", Replaced(good, "index = 7\n", "index = 6\n"), "[[slot]]\nindex = 6\nnote = \"F#3\"", "given twice"},
        {"an index beyond the table", Replaced(good, "index = 31", "index = 32"), "index = 32", "0 to 31"},
        {"an index that is text", Replaced(good, "index = 31", "index = \"31\""), "index = \"31\"", "0 to 31"},
        {"a note of no name", Replaced(good, "note = \"C0\"", "note = \"H4\""), "note = \"H4\"", "slot 0: the note"},
        {"a note without an octave", Replaced(good, "note = \"C0\"", "note = \"C\""), "note = \"C\"", "the note"},
        {"a note and a frequency", Replaced(good, "note = \"C0\"", "note = \"C0\"\nfrequency = 5.0"), "frequency = 5.0",
         "a note and a frequency"},
        {"neither", Replaced(good, "note = \"C0\"\n", ""), "[[slot]]", "neither a note nor a frequency"},
        {"a frequency of 0", Replaced(good, frequency, "frequency = 0.0"), "frequency = 0.0", "16 Hz or more"},
        {"a frequency not a number", Replaced(good, frequency, "frequency = nan"), "frequency = nan", "16 Hz or more"},
        {"a frequency as text", Replaced(good, frequency, "frequency = \"441\""), "frequency = \"441\"", "16 Hz or more"},
        {"a near-DC frequency", Replaced(good, frequency, "frequency = 0.5"), "frequency = 0.5", "16 Hz or more"},
        {"half the sample rate", Replaced(good, frequency, "frequency = 22050"), "frequency = 22050", "below 22050 Hz"},
        {"an ultrasonic frequency", Replaced(good, frequency, "frequency = 30000"), "frequency = 30000", "below 22050 Hz"},
        {"a note below C0", Replaced(good, "note = \"C0\"", "note = \"B-1\""), "note = \"B-1\"", "octave 0 to 31"},
        {"a flat below C0", Replaced(good, "note = \"C0\"", "note = \"Cb0\""), "note = \"Cb0\"", "octave 0 to 31"},
        {"a note above B31", Replaced(good, "note = \"C0\"", "note = \"C32\""), "note = \"C32\"", "octave 0 to 31"},
        {"a colour without #", Replaced(good, "color = \"#E62828\"", "color = \"E62828\""), "color = \"E62828\"", "#RRGGBB"},
        {"a colour of 4 digits", Replaced(good, "color = \"#E62828\"", "color = \"#E628\""), "color = \"#E628\"", "#RRGGBB"},
        {"enabled as a number", Replaced(good, "enabled = false", "enabled = 0"), "enabled = 0", "true nor false"},
        {"a pan past the right", Replaced(good, "index = 4\n", "index = 4\npan = 1.5\n"), "pan = 1.5",
         "slot 4: the pan is not a number from -1 (left) to 1 (right)"},
        {"a pan as text", Replaced(good, "index = 4\n", "index = 4\npan = \"left\"\n"), "pan = \"left\"", "the pan"},
        {"a timbre of no name", Replaced(good, "index = 4\n", "index = 4\ntimbre = \"violin\"\n"),
         "timbre = \"violin\"", "slot 4: the timbre is not \"sine\", \"triangle\", \"square\", \"saw\" or \"noise\""},
        {"an unknown key in a slot", Replaced(good, "index = 4\n", "index = 4\nvolume = 3\n"), "volume = 3",
         "unknown key 'volume'"},
        {"an unknown key at the top", Replaced(good, "version = 1\n", "version = 1\nscale = \"C\"\n"), "scale = ",
         "unknown key 'scale'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const MappingRead read = ToneMappingFile::Parse(c.Text);
        EXPECT_FALSE(read.Mapping);
        // The line is looked up in the damaged text, not the good one, because a replacement may
        // add or remove lines above it.
        const int line = c.Line.empty() ? 1 : LineOfText(c.Text, c.Line);
        EXPECT_TRUE(read.Error.value_or("").starts_with("line " + std::to_string(line) + ": ")) << read.Error.value_or("");
        EXPECT_NE(read.Error.value_or("").find(c.Reason), std::string::npos) << read.Error.value_or("");
    }
}

// The parser recurses once for each part of a dotted key and each nested array or table; texts
// of 70 KB of either are refused on their line before it runs, where it would overflow the stack.
TEST(ToneMappingFile, KeysOfManyPartsAndDeepNestingAreRefusedBeforeTheyAreParsed)
{
    // 35,000 times ".b" after the "a" gives 70,001 characters on one line.
    std::string manyParts = "a";
    for (int i = 0; i < 35000; ++i)
        manyParts += ".b";
    const std::string good = ToneMappingFile::Text(Sample());
    struct Case {
        const char* What;
        std::string Text;
        int Line;
        const char* Reason;
    };
    const Case cases[] = {
        {"a dotted key of 35,000 parts", "kind = \"sonopix tone mapping\"\n" + manyParts + " = 1\n", 2,
         "a key of more than 64 parts"},
        {"a table header of 35,000 parts", "[" + manyParts + "]\n", 1, "a key of more than 64 parts"},
        {"arrays nested 35,000 deep", "x = " + std::string(35000, '[') + std::string(35000, ']') + "\n", 1,
         "arrays or tables nested more than 64 deep"},
        {"inline tables nested 35,000 deep", "x = " + [] {
             std::string t;
             for (int i = 0; i < 35000; ++i)
                 t += "{a=";
             return t + "1" + std::string(35000, '}');
         }() + "\n",
         1, "arrays or tables nested more than 64 deep"},
        {"a long key after a multi-line string", "s = \"\"\"one.two\nthree\"\"\"\n" + manyParts + " = 1\n", 3,
         "a key of more than 64 parts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const MappingRead read = ToneMappingFile::Parse(c.Text);
        EXPECT_FALSE(read.Mapping);
        // Compares the whole message, so a refusal by the parser itself, worded differently, does
        // not pass.
        EXPECT_EQ(read.Error, "line " + std::to_string(c.Line) + ": " + c.Reason);
    }
    // Dots in strings, comments and numbers are no key parts.
    std::string dotted = good + "# " + manyParts + "\n";
    // The same run of dots that is refused as a key above is accepted after a comment sign.
    EXPECT_TRUE(ToneMappingFile::Parse(dotted).Mapping) << ToneMappingFile::Parse(dotted).Error.value_or("");
}

TEST(ToneMappingFile, AShortFileOfColoursReadsBackAndGivesItsTonesByColour)
{
    const std::string text = "kind = \"sonopix tone mapping\"\nversion = 1\n\n[colors]\n"
                             "\"#28d2d2\" = \"Bb2\"\n\"#E62828\" = 441.5\n"
                             // Read in any letter case, written back in capitals and in their order.
                             "\"#0B0000\" = \"C4\"\n\"#0a0000\" = \"D4\"\n";
    const MappingRead read = ToneMappingFile::Parse(text);
    ASSERT_TRUE(read.Mapping) << read.Error.value_or("");
    EXPECT_TRUE(read.Mapping->ColorsOnly);
    // Writing and reading once more has to keep the short form and its tones, although the
    // spelling changes: the flat Bb2 comes back as A#2.
    const MappingRead again = ToneMappingFile::Parse(ToneMappingFile::Text(*read.Mapping));
    ASSERT_TRUE(again.Mapping) << again.Error.value_or("");
    EXPECT_EQ(*again.Mapping, *read.Mapping);
    EXPECT_NE(ToneMappingFile::Text(*read.Mapping).find("[colors]\n\"#0A0000\" = \"D4\"\n\"#0B0000\" = \"C4\"\n"
                                                       "\"#28D2D2\" = \"A#2\"\n"),
              std::string::npos)
        << ToneMappingFile::Text(*read.Mapping);

    // Slots 0 and 2 have colours the file names, in the opposite order to the sorted text's
    // neighbours in the table; slot 1 has a colour the file lacks.
    ColorTable table;
    AssignNotes(6, table.Tones.data(), kColorTableSize);
    table.Tones[0].SetColor(MakeColor(0x28, 0xD2, 0xD2));
    table.Tones[1].SetColor(MakeColor(1, 2, 3));
    table.Tones[2].SetColor(MakeColor(0xE6, 0x28, 0x28));
    table.ColorCount = 3;
    // The result counts the slots given a tone, 2 of 3. The file's #0A0000 and #0B0000 match no
    // slot and are passed over without an error.
    EXPECT_EQ(ApplyByColor(*read.Mapping, table), 2);
    EXPECT_EQ(LabelText(table.Tones[0], '.'), "Note A#2");
    // No colour matched, so the slot keeps its assigned note, 6 semitones above C0.
    EXPECT_EQ(LabelText(table.Tones[1], '.'), "Note F#0");
    EXPECT_EQ(LabelText(table.Tones[2], '.'), "Freq. 441.50 Hz");
}

TEST(ToneMappingFile, AShortFileWithBadColoursOrTonesIsRefusedWithTheLineAndTheReason)
{
    const std::string head = "kind = \"sonopix tone mapping\"\nversion = 1\n[colors]\n";
    std::string many = head;
    // Runs one past the table size, which gives 33 colours. The counter is part of the colour, so
    // they all differ and the repeated colour check can't refuse them first.
    for (int i = 0; i <= kColorTableSize; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "\"#0000%02X\" = \"A4\"\n", i);
        many += line;
    }
    struct Case {
        const char* What;
        std::string Text;
        int Line;
        const char* Reason;
    };
    const Case cases[] = {
        {"no colours", head, 3, "no colors"},
        {"a colour without #", head + "\"28D2D2\" = \"A4\"\n", 4, "#RRGGBB"},
        {"a colour twice in two spellings", head + "\"#28D2D2\" = \"A4\"\n\"#28d2d2\" = \"A5\"\n", 5, "given twice"},
        {"a note beyond the range", head + "\"#28D2D2\" = \"C32\"\n", 4, "octave 0 to 31"},
        {"a frequency at half the sample rate", head + "\"#28D2D2\" = 22050\n", 4, "below 22050 Hz"},
        {"a tone that is neither", head + "\"#28D2D2\" = true\n", 4, "the frequency is not"},
        {"more than 32 colours", many, 4 + kColorTableSize, "more than 32 colors"},
        {"both forms", head + "\"#28D2D2\" = \"A4\"\n[[slot]]\nindex = 0\nnote = \"A4\"\n", 3, "give one of them"},
        {"colours that are no table", "kind = \"sonopix tone mapping\"\nversion = 1\ncolors = 3\n", 3, "not a table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const MappingRead read = ToneMappingFile::Parse(c.Text);
        EXPECT_FALSE(read.Mapping);
        EXPECT_TRUE(read.Error.value_or("").starts_with("line " + std::to_string(c.Line) + ": ")) << read.Error.value_or("");
        EXPECT_NE(read.Error.value_or("").find(c.Reason), std::string::npos) << read.Error.value_or("");
    }
}

// Gives each test an empty folder at the start and removes it with its contents at the end.
class ToneMappingFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the name keeps test programs that run at the same time out of each
        // other's folder.
        m_Folder = std::filesystem::temp_directory_path() / ("mapping-test-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_Folder);
    }
    void TearDown() override
    {
        // Comes before the removal because files can't be deleted from a folder without write
        // permission, which is how a test that stops early could leave it.
        std::filesystem::permissions(m_Folder, std::filesystem::perms::owner_all);
        std::filesystem::remove_all(m_Folder);
    }
    std::filesystem::path m_Folder;
};

TEST_F(ToneMappingFileOnDisk, ASavedFileLoadsAndAFailedSaveKeepsTheEarlierFile)
{
    const std::string path = (m_Folder / "tones.toml").string();
    // Save() gives no value on success and an error otherwise, so the EXPECT_TRUE checks on it
    // below expect failures.
    ASSERT_EQ(ToneMappingFile::Save(Sample(), path), std::nullopt);
    const MappingRead read = ToneMappingFile::Load(path);
    ASSERT_TRUE(read.Mapping) << read.Error.value_or("");
    EXPECT_EQ(*read.Mapping, Sample());

    // Root is not held back by permission bits, so the save would succeed and the check would
    // fail.
    if (geteuid() != 0) {
        // A folder without write permission takes no new or renamed entries, but a writable file
        // in it can still be overwritten in place. The save below therefore fails only as long as
        // Save() has to change the folder itself; writing straight into the earlier file would
        // break this test.
        std::filesystem::permissions(m_Folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        EXPECT_TRUE(ToneMappingFile::Save(ToneMapping{}, path));
        std::filesystem::permissions(m_Folder, std::filesystem::perms::owner_all);
        EXPECT_EQ(*ToneMappingFile::Load(path).Mapping, Sample());
    }
    // Save() does not create the missing folder but reports an error.
    EXPECT_TRUE(ToneMappingFile::Save(Sample(), (m_Folder / "missing" / "tones.toml").string()));
}

TEST_F(ToneMappingFileOnDisk, LoadingNamesTheFileWithTheLineAndRefusesUnreadableAndHugeFiles)
{
    const std::string path = (m_Folder / "bad.toml").string();
    std::ofstream(path) << "kind = \"sonopix tone mapping\"\nversion = 1\n[[slot]]\nindex = 40\n";
    EXPECT_TRUE(ToneMappingFile::Load(path).Error.value_or("").starts_with(path + ": line 4: ")) << ToneMappingFile::Load(path).Error.value_or("");

    const MappingRead missing = ToneMappingFile::Load((m_Folder / "none.toml").string());
    EXPECT_FALSE(missing.Mapping);
    EXPECT_NE(missing.Error.value_or("").find("cannot read"), std::string::npos) << missing.Error.value_or("");
    // A folder given as the file is refused too, with its path in the message.
    EXPECT_NE(ToneMappingFile::Load(m_Folder.string()).Error.value_or("").find(m_Folder.string() + ": "), std::string::npos);

    // 1,048,577 bytes, one more than the limit. The text is a single long comment, so there is no
    // syntax error to report in place of the size.
    std::ofstream(path, std::ios::trunc) << std::string((1 << 20) + 1, '#');
    EXPECT_NE(ToneMappingFile::Load(path).Error.value_or("").find("larger than 1 MiB"), std::string::npos);
}

} // namespace
