/*
 * Writes WAV files into a scratch directory, loads them through LoadShowingMessage and compares
 * samples, format and message boxes with what is expected. The first helpers assemble files from
 * chunk builders, so a row can claim a wrong size or leave a chunk out; later tests let sox,
 * ffmpeg or python3 write the file, and several take the tool's own decoding as the expected
 * samples. The WaveLoad fixture shares one sound, one chooser and one message log among the steps
 * of a test. A log opened inside a loop receives the boxes until its row ends.
 */
#include "MediaTestSupport.h"
#include "formats/wav/WaveFileReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Puts the format chunk first, so the samples start at byte 44: 12 for the RIFF header, 24 for the
// format chunk and 8 for the data header.
std::string Pcm(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, const std::string& data)
{
    return Riff(Chunk("fmt ", FmtBody(channels, rate, bits)) + Chunk("data", data));
}

std::string Mono16(const std::vector<short>& samples)
{
    return Pcm(1, 44100, 16, Samples16(samples));
}

// An odd size also gets a pad byte from Chunk, so Junk(8155) takes 8164 bytes in the file.
std::string Junk(std::size_t size)
{
    return Chunk("JUNK", std::string(size, '\0'));
}

// A format body with its tag and block align as given, for the kinds FmtBody does not make.
std::string FormatBody(std::uint16_t tag, std::uint16_t channels, std::uint16_t blockAlign, std::uint16_t bits)
{
    // The rate is fixed at 8000, which is why rows built on this helper expect that rate. The
    // block align is taken as given and may contradict the channels and bits, as the refusal rows
    // need.
    return Le16(tag) + Le16(channels) + Le32(8000) + Le32(8000u * blockAlign) + Le16(blockAlign) + Le16(bits);
}

const std::string kPcmGuid = Bytes({0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});
const std::string kFloatGuid = Bytes({0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});

// The extensible form: the classic fields, 22 more bytes, the valid bits and the subformat.
std::string ExtensibleBody(std::uint16_t channels, std::uint16_t containerBits, std::uint16_t validBits,
                           const std::string& subFormat)
{
    // Multiplies before dividing; two channels in 16-bit containers give 4. The valid bits do not
    // enter, since the container decides how much room a sample takes.
    const auto blockAlign = static_cast<std::uint16_t>(channels * containerBits / 8);
    // The body is 40 bytes long: 16 classic ones, the two that hold the 22, and those 22. The
    // subformat starts at byte 24, where one refusal row cuts it off.
    return FormatBody(0xFFFE, channels, blockAlign, containerBits) + Le16(22) + Le16(validBits) + Le32(0) + subFormat;
}

std::string WithFormat(const std::string& formatBody, const std::string& data)
{
    return Riff(Chunk("fmt ", formatBody) + Chunk("data", data));
}

// Every test works in a fresh directory, so that file names can be as short as the cases need.
// The sound starts with a known take, which a refused file must leave as it is.
class WaveLoad : public testing::Test {
protected:
    void SetUp() override
    {
        // Has to be read before the next line changes it, or TearDown could not go back.
        m_Previous = std::filesystem::current_path();
        std::filesystem::current_path(m_Dir.Path());
        m_Sound.SetSamples(kTake);
        // The loader reaches the chooser through this registration, so it is the fixture's own
        // object that answers unless a test installs another.
        SetChannelChooser(&m_Chooser);
    }
    // Removes the registration before the fixture's chooser is destroyed and leaves the scratch
    // directory before m_Dir deletes it.
    void TearDown() override
    {
        SetChannelChooser(nullptr);
        std::filesystem::current_path(m_Previous);
    }

    // Checks the format as well as the samples, so a refused file that changed only the sample
    // rate would be noticed.
    void ExpectTakeUnchanged() const
    {
        EXPECT_EQ(SamplesOf(m_Sound), kTake);
        EXPECT_EQ(m_Sound.Format(), MonoPcm16Format(44100));
    }

    const std::vector<short> kTake{111, -222, 333};
    std::filesystem::path m_Previous;
    TTempDir m_Dir;
    TMessageLog m_Messages;
    // Answers 0, the left channel, until a test replaces it.
    TAnsweringChooser m_Chooser{0};
    TSettableWaveSignal m_Sound;
};

TEST_F(WaveLoad, ReadsEightAndSixteenBitFilesAsSixteenBitMono)
{
    struct Case {
        const char* name;
        std::string bytes;
        int answer; // to the stereo question
        std::vector<short> samples;
        std::uint32_t rate;
    };
    // The left channel holds 1, 2, 3 and the right one 10, 20, 30, so a mix-up of channels shows
    // at once.
    const std::string stereo16 = Samples16({1, 10, 2, 20, 3, 30});
    // Eight-bit samples are unsigned around 128 and load as (byte - 128) * 256: 0x00 gives -32768,
    // 0x40 gives -16384 and 0xff gives 32512. A data size of 0 has two readings: no samples when a
    // LIST chunk or the end of the file follows, but samples up to the end when the bytes after it
    // form no chunk. The stereo frame cut short has 6 of its claimed 8 bytes, which make one full
    // frame of 4, so only the right sample 2 remains.
    const Case cases[] = {
        {"8-bit mono at 11025", Pcm(1, 11025, 8, Bytes({0x00, 0x80, 0xff, 0x40})), 0, {-32768, 0, 32512, -16384}, 11025},
        {"16-bit mono", Mono16({1, -2, 32767, -32768}), 0, {1, -2, 32767, -32768}, 44100},
        {"16-bit stereo, left chosen", Pcm(2, 22050, 16, stereo16), 0, {1, 2, 3}, 22050},
        {"16-bit stereo, right chosen", Pcm(2, 22050, 16, stereo16), 1, {10, 20, 30}, 22050},
        {"8-bit stereo, right chosen", Pcm(2, 8000, 8, Bytes({0x80, 0xff, 0x00, 0x81})), 1, {32512, 256}, 8000},
        {"8-bit, three channels: the first", Pcm(3, 8000, 8, Bytes({0x81, 0x00, 0x00, 0x82, 0xff, 0xff})), 0, {256, 512}, 8000},
        {"8-bit, four channels: the first", Pcm(4, 8000, 8, Bytes({0x7f, 0x00, 0x00, 0x00})), 0, {-256}, 8000},
        {"data before the format", Riff(Chunk("data", Samples16({5, 6})) + Chunk("fmt ", FmtBody(1, 44100, 16))), 0,
         {5, 6}, 44100},
        {"data size past the end of the file: what the file holds",
         Riff(Chunk("fmt ", FmtBody(1, 44100, 16)) + ChunkClaiming("data", 12, Samples16({4, 5}))), 0, {4, 5}, 44100},
        {"data size as sox leaves it writing to a pipe: what the file holds",
         Riff(Chunk("fmt ", FmtBody(1, 44100, 16)) + ChunkClaiming("data", 0x7FFFF000, Samples16({4, 5}))), 0, {4, 5},
         44100},
        {"a frame cut short by the end of the file is left out",
         Riff(Chunk("fmt ", FmtBody(2, 44100, 16)) + ChunkClaiming("data", 8, Samples16({1, 2, 3}))), 1, {2}, 44100},
        {"an empty data chunk before a LIST chunk: no samples",
         Riff(Chunk("fmt ", FmtBody(1, 44100, 16)) + Chunk("data", "") + Chunk("LIST", "INFOISFT" + Le32(4) + "sox")),
         0, {}, 44100},
        {"an empty data chunk at the end of the file: no samples", Riff(Chunk("fmt ", FmtBody(1, 44100, 16)) + Chunk("data", "")), 0,
         {}, 44100},
        {"an odd byte after the last sample is ignored", Pcm(1, 44100, 16, Samples16({8, 9}) + Bytes({0x01})), 0, {8, 9},
         44100},
        {"data after a JUNK chunk of 8140 bytes",
         Riff(Chunk("fmt ", FmtBody(1, 44100, 16)) + Junk(8140) + Chunk("data", Samples16({3}))), 0, {3}, 44100},
        {"data, a JUNK chunk of 8155 bytes and its pad byte, then the format",
         Riff(Chunk("data", Samples16({1, 2})) + Junk(8155) + Chunk("fmt ", FmtBody(1, 16000, 16))), 0, {1, 2},
         16000},
        {"data after a LIST chunk of 9000 bytes",
         Riff(Chunk("fmt ", FmtBody(1, 44100, 16)) + Chunk("LIST", std::string(9000, 'x')) + Chunk("data", "ab")), 0,
         {0x6261}, 44100},
        {"data after a JUNK chunk of a megabyte",
         Riff(Chunk("fmt ", FmtBody(1, 44100, 16)) + Junk(1 << 20) + Chunk("data", Samples16({-9}))), 0, {-9}, 44100},
        {"the word data inside a comment is no chunk",
         Riff(Chunk("fmt ", FmtBody(1, 44100, 16)) + Chunk("LIST", "INFOICMT" + Le32(9) + "some data" + '\0') +
              Chunk("data", Samples16({6, 7}))),
         0, {6, 7}, 44100},
        {"a chunk of odd size is followed by its pad byte",
         Riff(Chunk("fmt ", FmtBody(1, 44100, 16)) + Chunk("note", "odd") + Chunk("data", Samples16({4}))), 0, {4},
         44100},
        {"data size 0xFFFFFFFF: the samples run to the end of the file",
         Riff(Chunk("fmt ", FmtBody(1, 44100, 16)) + ChunkClaiming("data", 0xFFFFFFFF, Samples16({1, -1}))), 0, {1, -1},
         44100},
        {"data size 0: the samples run to the end of the file",
         Riff(Chunk("fmt ", FmtBody(1, 44100, 16)) + ChunkClaiming("data", 0, Samples16({2, 3, 4}))), 0, {2, 3, 4},
         44100},
        {"an unset RIFF size does not end the walk",
         "RIFF" + Le32(0) + "WAVE" + Chunk("fmt ", FmtBody(1, 44100, 16)) + Chunk("data", Samples16({5})), 0, {5},
         44100},
        {"12-bit samples in 16-bit containers read as 16-bit", WithFormat(FormatBody(1, 1, 2, 12), Samples16({-16, 32752})),
         0, {-16, 32752}, 8000},
        {"the extensible form of 16-bit PCM", WithFormat(ExtensibleBody(1, 16, 16, kPcmGuid), Samples16({-3, 3})), 0,
         {-3, 3}, 8000},
        {"the extensible form of 12-bit PCM, right channel",
         WithFormat(ExtensibleBody(2, 16, 12, kPcmGuid), Samples16({16, -16, 32, -32})), 1, {-16, -32}, 8000},
        {"the extensible form of 8-bit PCM", WithFormat(ExtensibleBody(1, 8, 8, kPcmGuid), Bytes({0x00, 0xff})), 0,
         {-32768, 32512}, 8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes the boxes over from the fixture's log for one row, so a message is reported under
        // the row that caused it.
        TMessageLog messages;
        WriteBytes("take.wav", c.bytes);
        // Assigns into the same object, so the pointer registered in SetUp stays valid while the
        // answer changes.
        m_Chooser = TAnsweringChooser(c.answer);
        LoadShowingMessage(m_Sound, "take.wav");
        EXPECT_THAT(messages.Boxes(), IsEmpty());
        EXPECT_EQ(SamplesOf(m_Sound), c.samples);
        // The loaded sound is 16-bit mono whatever the file held; only the sample rate comes from
        // the file.
        EXPECT_EQ(m_Sound.Format(), MonoPcm16Format(c.rate));
    }
}

TEST_F(WaveLoad, RefusesBadFilesWithTheReasonAndKeepsTheSound)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string message; // "Can not load bad.wav: " stands before a reason in lower case
    };
    // A valid format chunk, so that the rows using it fail for the one thing they change.
    const std::string fmt16 = Chunk("fmt ", FmtBody(1, 44100, 16));
    const std::string noWav = "it is no WAV file (it does not start with a RIFF WAVE header)";
    const std::string noData = "it has no data chunk";
    const std::string cut = "the file ends inside a chunk, before the data chunk";
    const std::string notPcm = "Strange kind of data! The samples are ";
    // The rows cover the header, the walk over the chunks and the description of the samples. The
    // walk steps over a chunk as a whole, so tags inside a LIST body do not count. The JUNK row
    // claims 100 bytes where only the 10 bytes of the data chunk follow, which puts that chunk
    // inside the claimed body and out of reach. Sample sizes round up to whole bytes: 12 bits need
    // 2, so a block align of 1 is refused.
    const Case cases[] = {
        {"an empty file", "", "the file is empty"},
        {"four bytes", "RIFF", noWav},
        {"RIFF with no WAVE", "RIFF" + Le32(4), noWav},
        {"no data tag", Riff(fmt16), noData},
        {"no format tag", Riff(Chunk("data", Samples16({1}))), "it has no format chunk"},
        {"a RIFF form of another kind", "RIFF" + Le32(0) + "AVI " + fmt16 + Chunk("data", Samples16({7})), noWav},
        {"chunks without the RIFF header", "WAVE" + fmt16 + Chunk("data", Samples16({7})), noWav},
        {"the tags only inside another chunk", Riff(Chunk("LIST", fmt16 + Chunk("data", Samples16({7})))),
         "it has neither a format nor a data chunk"},
        {"a chunk that runs past the end of the file hides the data",
         Riff(fmt16 + ChunkClaiming("JUNK", 100, "") + Chunk("data", Samples16({7}))), cut},
        {"a format chunk claiming 4 GiB hides the data",
         Riff(ChunkClaiming("fmt ", 0xFFFFFFFF, FmtBody(1, 44100, 16)) + Chunk("data", Samples16({7}))), cut},
        {"24-bit samples", Pcm(1, 44100, 24, std::string(6, '\1')),
         "Strange kind of data! The samples have 24 bits; 8 and 9 to 16 bits load."},
        {"4-bit samples", Pcm(1, 44100, 4, std::string(6, '\1')),
         "Strange kind of data! The samples have 4 bits; 8 and 9 to 16 bits load."},
        {"0 channels", Pcm(0, 44100, 16, Samples16({1, 2})), "Strange kind of data! The file has 0 channels."},
        {"3 channels of 16 bits", Pcm(3, 44100, 16, Samples16({1, 2, 3})),
         "Strange kind of data! 3 channels of 16 bits are more than loads: at most 2 of 16 bits or 4 of 8 bits."},
        {"a format chunk with a 2-byte body", Riff(Chunk("fmt ", Le16(1)) + Chunk("data", Samples16({1, 2}))),
         "Strange kind of data! The format chunk holds 2 bytes, too few to describe the samples."},
        {"A-law", WithFormat(FormatBody(6, 1, 1, 8), "abcd"), notPcm + "A-law, not integer PCM."},
        {"mu-law", WithFormat(FormatBody(7, 1, 1, 8), "abcd"), notPcm + "mu-law, not integer PCM."},
        {"ADPCM", WithFormat(FormatBody(2, 1, 256, 4), std::string(256, 'a')), notPcm + "ADPCM, not integer PCM."},
        {"16-bit floating point", WithFormat(FormatBody(3, 1, 2, 16), "abcd"), notPcm + "floating point, not integer PCM."},
        {"the extensible form of floating point", WithFormat(ExtensibleBody(1, 16, 16, kFloatGuid), "abcd"),
         "Strange kind of data! The extensible format's subformat is no integer PCM."},
        {"the extensible form cut before its subformat",
         WithFormat(ExtensibleBody(1, 16, 16, kPcmGuid).substr(0, 24), "abcd"),
         "Strange kind of data! The extensible format's subformat is no integer PCM."},
        {"16-bit mono with a block align of 4", WithFormat(FormatBody(1, 1, 4, 16), "abcd"),
         "Strange kind of data! The block align is 4, but a frame of 1 channel of 16 bits takes 2 bytes."},
        {"8-bit stereo with a block align of 0", WithFormat(FormatBody(1, 2, 0, 8), "abcd"),
         "Strange kind of data! The block align is 0, but a frame of 2 channels of 8 bits takes 2 bytes."},
        {"12-bit samples claimed in one byte", WithFormat(FormatBody(1, 1, 1, 12), "abcd"),
         "Strange kind of data! The block align is 1, but a frame of 1 channel of 12 bits takes 2 bytes."},
        {"7-bit samples", WithFormat(FormatBody(1, 1, 1, 7), "abcd"),
         "Strange kind of data! The samples have 7 bits; 8 and 9 to 16 bits load."},
        {"a sample rate of 0", Pcm(1, 0, 16, Samples16({1, 2})), "Strange kind of data! The sample rate is 0."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMessageLog messages;
        WriteBytes("bad.wav", c.bytes);
        LoadShowingMessage(m_Sound, "bad.wav");
        // Complaints about the kind of data are whole sentences and stand alone; the other reasons
        // follow the file name.
        const bool strange = c.message.starts_with("Strange");
        // Asserted, because the lines below index the first box.
        ASSERT_EQ(messages.Boxes().size(), 1u);
        EXPECT_EQ(messages.Boxes()[0].Text, strange ? c.message : "Can not load bad.wav: " + c.message);
        EXPECT_EQ(messages.Boxes()[0].Caption, "Error");
        EXPECT_EQ(messages.Boxes()[0].Owner, MessageBoxOwner::None);
        // No row loads anything, so the take from SetUp must survive the whole loop without being
        // set again.
        ExpectTakeUnchanged();
    }
}

// The missing file is explained in the system's words, the folder in the loader's own. Both boxes
// go to the fixture's log in the order of the calls.
TEST_F(WaveLoad, AFileThatCannotBeReadCannotBeLoaded)
{
    std::filesystem::create_directory("folder.wav");
    LoadShowingMessage(m_Sound, "missing.wav");
    LoadShowingMessage(m_Sound, "folder.wav");
    EXPECT_THAT(m_Messages.Texts(), ElementsAre("Can not load missing.wav: No such file or directory", "Can not load folder.wav: it is a folder"));
    ExpectTakeUnchanged();
}

TEST_F(WaveLoad, OnlyNamesEndingInWavOrWaveLoadInAnyLetterCase)
{
    // Expected for the rows whose file holds plain text under a long enough name.
    const std::string kNoWav = "it is no WAV file (it does not start with a RIFF WAVE header)";
    struct Case {
        const char* fileName;
        bool goodFile;
        std::vector<std::string> messages;
        bool loads;
    };
    // The rows fix the order of the checks. A name too short is reported even when the contents
    // are good. Contents come next: none.mp3 holds no WAV and gets a message. The ending comes
    // last, so song.mp3 with good contents is passed over in silence. An empty name does nothing
    // at all.
    const Case cases[] = {
        {"song.wav", true, {}, true},
        {"SONG.WAV", true, {}, true},
        {"Song.Wav", true, {}, true},
        {"song.mp3", true, {}, false},
        {"song.aif", true, {}, false},
        {"song.wave", true, {}, true},
        {"SONG.WAVE", true, {}, true},
        {"none.mp3", false, {"Can not load none.mp3: " + kNoWav}, false},
        {"none.wave", false, {"Can not load none.wave: " + kNoWav}, false},
        {"abc", true, {"Can not load abc: the name is too short"}, false},
        {".wav", true, {"Can not load .wav: the name is too short"}, false},
        {"", false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        TMessageLog messages;
        // Rows that load replace the samples, so the take is put back before the next one.
        m_Sound.SetSamples(kTake);
        // The row with the empty name has no file to write.
        if (*c.fileName)
            WriteBytes(c.fileName, c.goodFile ? Mono16({9, 8}) : "no tags here");
        LoadShowingMessage(m_Sound, c.fileName);
        EXPECT_EQ(messages.Texts(), c.messages);
        // The good file holds two samples and the take three, so the two outcomes cannot be
        // confused.
        EXPECT_EQ(SamplesOf(m_Sound), (c.loads ? std::vector<short>{9, 8} : kTake));
    }
}

TEST_F(WaveLoad, AStereoFileAsksForTheChannelFirst)
{
    TAnsweringChooser right(1);
    SetChannelChooser(&right);
    // A full path, to show that the chooser is asked with the very name given to the loader.
    const std::string path = m_Dir / "stereo.wav";
    WriteBytes(path, Pcm(2, 44100, 16, Samples16({1, 2})));
    LoadShowingMessage(m_Sound, path.c_str());
    EXPECT_THAT(right.m_Asked, ElementsAre(path));
    // The loader suggests the left channel by passing 0 in.
    EXPECT_THAT(right.m_Suggested, ElementsAre(0));
    // The file has one frame, 1 and 2; the answer 1 picks the second.
    EXPECT_THAT(SamplesOf(m_Sound), ElementsAre(2));

    // The question comes before the kind of data is checked.
    WriteBytes(path, Pcm(2, 44100, 24, std::string(12, '\1')));
    LoadShowingMessage(m_Sound, path.c_str());
    // The second question was asked although the file was then refused.
    EXPECT_EQ(right.m_Asked.size(), 2u);
    EXPECT_THAT(m_Messages.Texts(), ElementsAre("Strange kind of data! The samples have 24 bits; 8 and 9 to 16 bits load."));
}

TEST_F(WaveLoad, ThePresetOrAMissingChooserAnswersWithoutAsking)
{
    // One frame with different samples, so the loaded value tells which channel was taken.
    WriteBytes("stereo.wav", Pcm(2, 44100, 16, Samples16({1, 2})));
    WriteBytes("mono.wav", Mono16({5}));
    struct Case {
        const char* name;
        ChannelChooser* chooser;
        int preset;
        const char* file;
        std::vector<short> samples;
    };
    // Shared by the rows and never cleared, so a question recorded in one row would also fail
    // those after it.
    TAnsweringChooser chooser(0);
    // The chooser's own answer is 0, so the sample 2 in the first row can come only from the
    // preset. A preset of -1 means that it would ask and record the question; the mono row uses
    // that to show that none was put.
    const Case cases[] = {
        {"preset right", &chooser, 1, "stereo.wav", {2}},
        {"preset left", &chooser, 0, "stereo.wav", {1}},
        {"no chooser: left", nullptr, -1, "stereo.wav", {1}},
        {"a mono file asks nothing", &chooser, -1, "mono.wav", {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set in each row, since the preset of the row before would otherwise still hold.
        chooser.SetPreset(c.preset);
        SetChannelChooser(c.chooser);
        LoadShowingMessage(m_Sound, c.file);
        EXPECT_EQ(SamplesOf(m_Sound), c.samples);
        EXPECT_THAT(chooser.m_Asked, IsEmpty());
    }
}

TEST_F(WaveLoad, AnAnswerOtherThanLeftOrRightTakesTheLeftChannel)
{
    // An answer of 7 names no channel in a stereo file.
    TAnsweringChooser odd(7);
    SetChannelChooser(&odd);
    WriteBytes("stereo.wav", Pcm(2, 44100, 8, Bytes({0x81, 0x82})));
    LoadShowingMessage(m_Sound, "stereo.wav");
    // The left byte 0x81 gives 256; the right one, 0x82, would have given 512.
    EXPECT_THAT(SamplesOf(m_Sound), ElementsAre(256));
}

TEST_F(WaveLoad, TheLargestDataSizeLoadsWhatTheFileHolds)
{
    // 2^31 - 1 bytes of 16-bit stereo frames claimed, of which the file holds one: a few bytes
    // must not load as hours of silence.
    WriteBytes("huge.wav", Riff(Chunk("fmt ", FmtBody(2, 44100, 16)) + ChunkClaiming("data", 0x7FFFFFFF, Samples16({4, 5}))));
    LoadShowingMessage(m_Sound, "huge.wav");
    EXPECT_THAT(m_Messages.Boxes(), IsEmpty());
    // The four bytes present make one stereo frame, and the fixture's chooser takes its left
    // sample.
    EXPECT_THAT(SamplesOf(m_Sound), ElementsAre(4));
}

TEST_F(WaveLoad, LeavesTheBufferAloneWhileTheDevicePlaysIt)
{
    // Four samples against the take's three, so a load that went through would change the length
    // too.
    WriteBytes("take.wav", Mono16({1, 2, 3, 4}));
    // Comparing the address afterwards shows that the buffer was not replaced, which equal samples
    // alone would not prove.
    const short* held = m_Sound.Samples();
    // Only sets the flag that marks the sound as playing; no device is involved.
    m_Sound.SetPlaying(true);
    LoadShowingMessage(m_Sound, "take.wav");
    EXPECT_EQ(m_Sound.Samples(), held);
    m_Sound.SetPlaying(false);
    ExpectTakeUnchanged();
}

// A file laid out as RIFF WAVE under another name (an MP3 in a RIFF wrapper, say) is no sound
// of ours: nothing is loaded and nothing is said.
TEST_F(WaveLoad, AnotherNameThanWavLoadsNothingAndSaysNothing)
{
    // Valid stereo contents, so that only the name can stop the load.
    WriteBytes("song.Mp3", Pcm(2, 32000, 16, Samples16({5, 6, 7, 8})));
    LoadShowingMessage(m_Sound, "song.Mp3");
    ExpectTakeUnchanged();
    EXPECT_THAT(m_Messages.Boxes(), IsEmpty());
    // The name is judged before the stereo question, so the user is not asked about a file that
    // will not load.
    EXPECT_THAT(m_Chooser.m_Asked, IsEmpty());
}

TEST_F(WaveLoad, ScanFindsTheChunksOrReportsZero)
{
    WriteBytes("a.wav", Pcm(2, 22050, 8, "abcdef"));
    WaveFormat format;
    // Starts at a value that no chunk can have, so the 44 below must come from the scan.
    std::int32_t offset = -1;
    // The result is the size of the data in bytes, not the number of samples or frames.
    EXPECT_EQ(ScanWaveFile("a.wav", format, &offset), 6u);
    EXPECT_EQ(offset, 44);
    EXPECT_EQ(format, (WaveFormat{1, 2, 22050, 44100, 2, 8, 0x6164})); // "da" follows the 16-byte body
    // The offset is optional; a null pointer leaves it out.
    EXPECT_EQ(ScanWaveFile("a.wav", format, nullptr), 6u);
    EXPECT_EQ(ScanWaveFile("missing.wav", format, &offset), 0u);
}

TEST_F(WaveLoad, ASavedSoundOfNoSamplesLoadsBackAsAnEmptySound)
{
    m_Sound.SetSamples({});
    ASSERT_TRUE(SaveShowingMessage(m_Sound, "empty.wav"));
    // Fills the sound again, so that finding no samples below is the work of the load and not a
    // leftover of the save.
    m_Sound.SetSamples(kTake);
    LoadShowingMessage(m_Sound, "empty.wav");
    EXPECT_THAT(m_Messages.Boxes(), IsEmpty());
    EXPECT_EQ(m_Sound.SampleCount(), 0);
    EXPECT_EQ(m_Sound.Format(), MonoPcm16Format(44100));
}

TEST_F(WaveLoad, ASavedSoundLoadsBackTheSame)
{
    std::vector<float> floats;
    // Runs from -1.0 to 1.0 in steps of 1/48 and starts over after 97 values, so both ends of the
    // range are covered.
    for (int i = 0; i < 5000; ++i)
        floats.push_back(static_cast<float>((i % 97) - 48) / 48.0f);
    WaveSignal original;
    original.SetLength(static_cast<int>(floats.size()));
    original.FillFromFloats(floats.data(), 44100, 1);
    ASSERT_TRUE(SaveShowingMessage(original, "round.wav"));

    LoadShowingMessage(m_Sound, "round.wav");
    EXPECT_THAT(m_Messages.Boxes(), IsEmpty());
    // Compared with the samples already converted in the original, so rounding from floating point
    // plays no part; saving and loading must not change a single value.
    EXPECT_EQ(SamplesOf(m_Sound), SamplesOf(original));
    EXPECT_EQ(m_Sound.Format(), original.Format());
}

// Reads little-endian pairs, so the commands that feed it must print in that byte order. A last
// odd byte is dropped, and empty input gives no samples.
std::vector<short> RawSamples(const std::string& bytes)
{
    std::vector<short> samples;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        samples.push_back(static_cast<short>(U16At(bytes, i)));
    return samples;
}

TEST_F(WaveLoad, FilesMadeBySoxLoadAsSoxReadsThem)
{
    if (!HaveTool("sox"))
        GTEST_SKIP() << "sox is missing";
    // The tools write into the scratch directory, which is the current one. A failing command ends
    // the test rather than letting it compare stale or missing files.
    ASSERT_EQ(std::system("sox -n -r 11025 -b 8 -c 1 low.wav synth 0.1 sine 440"), 0);
    // The two channels carry different tones, so reading the wrong one cannot match.
    ASSERT_EQ(std::system("sox -n -r 8000 -b 16 -c 2 two.wav synth 0.05 sine 440 sine 1000"), 0);
    // Big-endian RIFX, and a file written to a pipe, whose data size sox leaves at 0x7FFFF000.
    ASSERT_EQ(std::system("sox -n -B -r 8000 -b 16 -c 2 big.wav synth 0.05 sine 440 sine 1000"), 0);
    ASSERT_EQ(std::system("sox -n -B -r 22050 -b 8 -c 1 bigLow.wav synth 0.05 sine 440"), 0);
    // Through the pipe sox cannot go back to fill in the sizes it did not know at the start.
    ASSERT_EQ(std::system("sox -n -r 8000 -b 16 -c 1 -t wav - synth 0.1 sine 440 | cat > piped.wav"), 0);
    // Confirms that the option really produced the big-endian kind.
    ASSERT_EQ(ReadBytes("big.wav").substr(0, 4), "RIFX");
    // Byte 40 holds the data size when a 16-byte format body comes first.
    ASSERT_EQ(U32At(ReadBytes("piped.wav"), 40), 0x7FFFF000u);
    struct Case {
        const char* file;
        int answer;
        const char* soxReading; // the samples that we expect, as sox gives them
        std::uint32_t rate;
    };
    // The -L option turns the samples of the big-endian files into the order RawSamples reads, and
    // remix picks channel 1 or 2, matching the answers 0 and 1.
    const Case cases[] = {
        {"low.wav", 0, "sox low.wav -t raw -e signed -b 16 -", 11025},
        {"two.wav", 0, "sox two.wav -t raw - remix 1", 8000},
        {"two.wav", 1, "sox two.wav -t raw - remix 2", 8000},
        {"big.wav", 0, "sox big.wav -t raw -e signed -b 16 -L - remix 1", 8000},
        {"big.wav", 1, "sox big.wav -t raw -e signed -b 16 -L - remix 2", 8000},
        {"bigLow.wav", 0, "sox bigLow.wav -t raw -e signed -b 16 -L -", 22050},
        {"piped.wav", 0, "sox piped.wav -t raw -", 8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.soxReading);
        m_Chooser = TAnsweringChooser(c.answer);
        LoadShowingMessage(m_Sound, c.file);
        const std::vector<short> expected = RawSamples(RunAndCapture(c.soxReading));
        // A command that failed prints nothing, and an empty expectation would agree with a sound
        // that loaded nothing.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(SamplesOf(m_Sound), expected);
        EXPECT_EQ(m_Sound.Format(), MonoPcm16Format(c.rate));
    }
    EXPECT_THAT(m_Messages.Boxes(), IsEmpty());
}

// The offset of the first sample byte as the chunks lead to it, so that each file below can be
// seen to be of the kind its row is about.
std::size_t DataChunkBody(const std::string& bytes)
{
    // Starts behind the RIFF size and the WAVE tag.
    std::size_t at = 12;
    // The first condition keeps the eight header bytes inside the file, so a file without a data
    // chunk ends the loop instead of reading past the end.
    while (at + 8 <= bytes.size() && bytes.compare(at, 4, "data") != 0) {
        const std::uint32_t size = U32At(bytes, at + 4);
        // An odd body is followed by a pad byte that its size leaves out: a size of 3 advances by
        // 12.
        at += 8 + size + (size & 1);
    }
    return at + 8;
}

TEST_F(WaveLoad, FilesMadeByFfmpegLoadAsFfmpegReadsThem)
{
    if (!HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is missing";
    // A tenth of a second at 8000 samples a second makes the 800 samples expected below.
    const std::string make = "ffmpeg -v error -y -f lavfi -i sine=f=440:d=0.1 -ar 8000 ";
    // Longer than 8192 bytes by itself, so the chunk that carries it pushes the data beyond that
    // offset.
    const std::string history(9000, 'h');
    struct Case {
        const char* name;
        std::string command; // writes take.wav
        std::function<bool(const std::string&)> isThatKind;
    };
    // The predicates look at the bytes the tool wrote. The comment row wants the word data to
    // occur before the header of the real chunk; the pipe row reads the size field four bytes
    // before the samples; the 8-bit row reads the bits per sample at byte 34, which is 12 for the
    // RIFF header, 8 for the chunk header and 14 into the body.
    const Case cases[] = {
        {"a comment holding the word data", make + "-metadata comment='the data is here' take.wav",
         [](const std::string& b) { return b.find("data") < DataChunkBody(b) - 8; }},
        {"written to a pipe: the sizes are 0xFFFFFFFF", make + "-f wav pipe:1 > take.wav",
         [](const std::string& b) { return U32At(b, DataChunkBody(b) - 4) == 0xFFFFFFFF; }},
        {"a broadcast chunk pushing the data past 8 KiB",
         make + "-write_bext 1 -metadata coding_history=" + history + " take.wav",
         [](const std::string& b) { return b.find("bext") != std::string::npos && DataChunkBody(b) > 8192; }},
        {"a JUNK chunk kept for a 64-bit header", make + "-rf64 auto take.wav",
         [](const std::string& b) { return b.compare(12, 4, "JUNK") == 0; }},
        {"8-bit", make + "-c:a pcm_u8 take.wav", [](const std::string& b) { return U16At(b, 34) == 8; }},
        {"RF64, its sizes in the ds64 chunk", make + "-rf64 always take.wav",
         [](const std::string& b) { return b.compare(0, 4, "RF64") == 0 && b.compare(12, 4, "ds64") == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMessageLog messages;
        ASSERT_EQ(std::system(c.command.c_str()), 0) << c.command;
        // Without this check a tool that ignored an option would leave an ordinary file, and the
        // row would pass without testing its case.
        ASSERT_TRUE(c.isThatKind(ReadBytes("take.wav")));
        LoadShowingMessage(m_Sound, "take.wav");
        const std::vector<short> expected = RawSamples(RunAndCapture("ffmpeg -v error -i take.wav -f s16le -"));
        // Also catches a decoding command that failed, since its output would be empty.
        ASSERT_EQ(expected.size(), 800u);
        EXPECT_THAT(messages.Boxes(), IsEmpty());
        EXPECT_EQ(SamplesOf(m_Sound), expected);
        EXPECT_EQ(m_Sound.Format(), MonoPcm16Format(8000));
    }
}

TEST_F(WaveLoad, TwelveBitSamplesInSixteenBitContainersLoadAsFfmpegReadsThem)
{
    if (!HaveTool("ffmpeg") || !HaveTool("python3"))
        GTEST_SKIP() << "ffmpeg or python3 is missing";
    // No common tool writes them; recorders store the 12 bits from the top of each 16-bit word.
    const std::string script = "import struct; s = [((i * 331) % 4096 - 2048) << 4 for i in range(64)]; "
                               "d = struct.pack('<64h', *s); f = struct.pack('<HHIIHH', 1, 1, 8000, 16000, 2, 12); "
                               "b = b'WAVEfmt ' + struct.pack('<I', 16) + f + b'data' + struct.pack('<I', len(d)) + d; "
                               "open('twelve.wav', 'wb').write(b'RIFF' + struct.pack('<I', len(b)) + b)";
    // The script goes to the shell in double quotes, so it may use only single quotes itself.
    ASSERT_EQ(std::system(("python3 -c \"" + script + "\"").c_str()), 0);
    LoadShowingMessage(m_Sound, "twelve.wav");
    const std::vector<short> expected = RawSamples(RunAndCapture("ffmpeg -v error -i twelve.wav -f s16le -"));
    ASSERT_EQ(expected.size(), 64u);
    EXPECT_THAT(m_Messages.Boxes(), IsEmpty());
    EXPECT_EQ(SamplesOf(m_Sound), expected);
}

TEST_F(WaveLoad, CompandedAndFloatingPointFilesAreStrangeKindsOfData)
{
    struct Case {
        const char* tool;
        std::string command; // writes take.wav
        std::uint16_t formatTag; // as the tool wrote it
    };
    // Both command starts make mono files at 8000 Hz; the rows add only the encoding and the
    // output name.
    const std::string ffmpeg = "ffmpeg -v error -y -f lavfi -i sine=f=440:d=0.1 -ar 8000 ";
    const std::string sox = "sox -n -r 8000 -c 1 ";
    const Case cases[] = {
        {"ffmpeg", ffmpeg + "-c:a pcm_alaw take.wav", 6},
        {"ffmpeg", ffmpeg + "-c:a pcm_mulaw take.wav", 7},
        {"ffmpeg", ffmpeg + "-c:a pcm_f32le take.wav", 0xFFFE}, // the extensible form, floating point inside
        {"sox", sox + "-e a-law take.wav synth 0.1 sine 440", 6},
        {"sox", sox + "-e mu-law take.wav synth 0.1 sine 440", 7},
        {"sox", sox + "-e floating-point -b 32 take.wav synth 0.1 sine 440", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        if (!HaveTool(c.tool))
            GTEST_SKIP() << c.tool << " is missing";
        TMessageLog messages;
        ASSERT_EQ(std::system(c.command.c_str()), 0);
        // The format tag is the first field of the format body, at byte 20. Checking it proves
        // that the file is of the kind meant before its refusal counts.
        ASSERT_EQ(U16At(ReadBytes("take.wav"), 20), c.formatTag);
        LoadShowingMessage(m_Sound, "take.wav");
        ASSERT_EQ(messages.Texts().size(), 1u);
        // Only the start is compared, since the rest of the sentence depends on the encoding.
        EXPECT_THAT(messages.Texts()[0], testing::StartsWith("Strange kind of data! The "));
        ExpectTakeUnchanged();
    }
}

TEST_F(WaveLoad, AFileWrittenByPythonsWaveModuleLoads)
{
    if (!HaveTool("python3"))
        GTEST_SKIP() << "python3 is missing";
    // Writes three stereo frames of unsigned bytes: 0 and 255, 128 and 1, 200 and 100.
    const std::string script = "import wave; w = wave.open('py.wav', 'wb'); w.setnchannels(2); w.setsampwidth(1); "
                               "w.setframerate(11025); w.writeframes(bytes([0, 255, 128, 1, 200, 100])); w.close()";
    ASSERT_EQ(std::system(("python3 -c \"" + script + "\"").c_str()), 0);
    m_Chooser = TAnsweringChooser(1);
    LoadShowingMessage(m_Sound, "py.wav");
    // The right channel holds 255, 1 and 100, and less 128 and times 256 these are 32512, -32512
    // and -7168.
    EXPECT_THAT(SamplesOf(m_Sound), ElementsAre(32512, -32512, -7168));
    EXPECT_EQ(m_Sound.Format(), MonoPcm16Format(11025));
}

} // namespace
