#include "MediaTestSupport.h"
#include "formats/wav/WaveFileReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

std::string Pcm(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, const std::string& data)
{
    return Riff(Chunk("fmt ", FmtBody(channels, rate, bits)) + Chunk("data", data));
}

std::string Mono16(const std::vector<short>& samples)
{
    return Pcm(1, 44100, 16, Samples16(samples));
}

std::string Junk(std::size_t size)
{
    return Chunk("JUNK", std::string(size, '\0'));
}

// Every test works in a fresh directory, so that file names can be as short as the cases need.
// The sound starts with a known take, which a refused file must leave as it is.
class WaveLoad : public testing::Test {
protected:
    void SetUp() override
    {
        m_Previous = std::filesystem::current_path();
        std::filesystem::current_path(m_Dir.Path());
        m_Sound.SetSamples(kTake);
        SetChannelChooser(&m_Chooser);
    }
    void TearDown() override
    {
        SetChannelChooser(nullptr);
        std::filesystem::current_path(m_Previous);
    }

    void ExpectTakeUnchanged() const
    {
        EXPECT_EQ(SamplesOf(m_Sound), kTake);
        EXPECT_EQ(m_Sound.Format(), MonoPcm16Format(44100));
    }

    const std::vector<short> kTake{111, -222, 333};
    std::filesystem::path m_Previous;
    TTempDir m_Dir;
    TMessageLog m_Messages;
    TAnsweringChooser m_Chooser{0};
    TSettableWaveSignal m_Sound{nullptr};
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
    const std::string stereo16 = Samples16({1, 10, 2, 20, 3, 30});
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
        {"a RIFF form of another kind: the tags are all that count",
         "RIFF" + Le32(0) + "AVI " + Chunk("fmt ", FmtBody(1, 44100, 16)) + Chunk("data", Samples16({7})), 0, {7},
         44100},
        {"data size past the end of the file: the rest is silent",
         Riff(Chunk("fmt ", FmtBody(1, 44100, 16)) + ChunkClaiming("data", 12, Samples16({4, 5}))), 0,
         {4, 5, 0, 0, 0, 0}, 44100},
        {"a frame cut short by the end of the file stays silent",
         Riff(Chunk("fmt ", FmtBody(2, 44100, 16)) + ChunkClaiming("data", 8, Samples16({1, 2, 3}))), 1, {2, 0},
         44100},
        {"an odd byte after the last sample is ignored", Pcm(1, 44100, 16, Samples16({8, 9}) + Bytes({0x01})), 0, {8, 9},
         44100},
        // 12 + 24 + 8 + 8140 = 8184: the size field ends exactly at the scan limit.
        {"data size field at the end of the scanned bytes",
         Riff(Chunk("fmt ", FmtBody(1, 44100, 16)) + Junk(8140) + Chunk("data", Samples16({3}))), 0, {3}, 44100},
        // 12 + 12 + 8 + 8155 = 8187: the format record lies past the scanned bytes.
        {"format tag at the last place searched",
         Riff(Chunk("data", Samples16({1, 2})) + Junk(8155) + Chunk("fmt ", FmtBody(1, 16000, 16))), 0, {1, 2},
         16000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes("take.wav", c.bytes);
        m_Chooser = TAnsweringChooser(c.answer);
        m_Sound.Load("take.wav");
        EXPECT_THAT(m_Messages.Boxes(), IsEmpty());
        EXPECT_EQ(SamplesOf(m_Sound), c.samples);
        EXPECT_EQ(m_Sound.Format(), MonoPcm16Format(c.rate));
    }
}

TEST_F(WaveLoad, RefusesBadFilesWithAMessageAndKeepsTheSound)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string message; // "load" stands for "Can not load " and the file name
    };
    const std::string fmt16 = Chunk("fmt ", FmtBody(1, 44100, 16));
    const std::string load = "load";
    const std::string strange = "Strange kind of data!";
    const Case cases[] = {
        {"an empty file", "", load},
        {"four bytes", "RIFF", load},
        {"RIFF with no WAVE", "RIFF" + Le32(4), load},
        {"no data tag", Riff(fmt16), load},
        {"no format tag", Riff(Chunk("data", Samples16({1}))), load},
        {"data size 0", Riff(fmt16 + Chunk("data", "")), load},
        {"data size 0xFFFFFFFF", Riff(fmt16 + ChunkClaiming("data", 0xFFFFFFFF, Samples16({1}))), load},
        {"data size 2^31", Riff(fmt16 + ChunkClaiming("data", 0x80000000, Samples16({1}))), load},
        {"data past the first 8192 bytes", Riff(fmt16 + Chunk("LIST", std::string(9000, 'x')) + Chunk("data", "ab")),
         load},
        // 12 + 24 + 8 + 8141 = 8185: the size field would end past the scan limit.
        {"data size field past the scanned bytes", Riff(fmt16 + Junk(8141) + Chunk("data", "ab")), load},
        {"data tag split by the scan limit", Riff(fmt16 + Junk(8146) + Chunk("data", "ab")), load},
        {"format tag split by the scan limit", Riff(Chunk("data", "ab") + Junk(8162) + fmt16), load},
        {"24-bit samples", Pcm(1, 44100, 24, std::string(6, '\1')), strange},
        {"4-bit samples", Pcm(1, 44100, 4, std::string(6, '\1')), strange},
        {"0 channels", Pcm(0, 44100, 16, Samples16({1, 2})), strange},
        {"3 channels of 16 bits", Pcm(3, 44100, 16, Samples16({1, 2, 3})), strange},
        {"a format chunk with a 2-byte body", Riff(Chunk("fmt ", Le16(1)) + Chunk("data", Samples16({1, 2}))), strange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMessageLog messages;
        WriteBytes("bad.wav", c.bytes);
        m_Sound.Load("bad.wav");
        const MessageBoxRequest expected{c.message == load ? "Can not load bad.wav" : c.message, "Error"};
        ASSERT_EQ(messages.Boxes().size(), 1u);
        EXPECT_EQ(messages.Boxes()[0].Text, expected.Text);
        EXPECT_EQ(messages.Boxes()[0].Caption, "Error");
        EXPECT_EQ(messages.Boxes()[0].Owner, MessageBoxOwner::None);
        ExpectTakeUnchanged();
    }
}

TEST_F(WaveLoad, AFileThatCannotBeReadCannotBeLoaded)
{
    std::filesystem::create_directory("folder.wav");
    m_Sound.Load("missing.wav");
    m_Sound.Load("folder.wav");
    EXPECT_THAT(m_Messages.Texts(), ElementsAre("Can not load missing.wav", "Can not load folder.wav"));
    ExpectTakeUnchanged();
}

TEST_F(WaveLoad, OnlyNamesEndingInWavLoadInAnyLetterCase)
{
    struct Case {
        const char* fileName;
        bool goodFile;
        std::vector<std::string> messages;
        bool loads;
    };
    const Case cases[] = {
        {"song.wav", true, {}, true},
        {"SONG.WAV", true, {}, true},
        {"Song.Wav", true, {}, true},
        {"song.mp3", true, {}, false},
        {"song.aif", true, {}, false},
        {"none.mp3", false, {"Can not load none.mp3"}, false},
        {"abc", true, {"Can not load abc"}, false},
        {".wav", true, {"Can not load .wav"}, false},
        {"", false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        TMessageLog messages;
        m_Sound.SetSamples(kTake);
        if (*c.fileName)
            WriteBytes(c.fileName, c.goodFile ? Mono16({9, 8}) : "no tags here");
        m_Sound.Load(c.fileName);
        EXPECT_EQ(messages.Texts(), c.messages);
        EXPECT_EQ(SamplesOf(m_Sound), (c.loads ? std::vector<short>{9, 8} : kTake));
    }
}

TEST_F(WaveLoad, AStereoFileAsksForTheChannelFirst)
{
    TAnsweringChooser right(1);
    SetChannelChooser(&right);
    const std::string path = m_Dir / "stereo.wav";
    WriteBytes(path, Pcm(2, 44100, 16, Samples16({1, 2})));
    m_Sound.Load(path.c_str());
    EXPECT_THAT(right.m_Asked, ElementsAre(path));
    EXPECT_THAT(right.m_Suggested, ElementsAre(0));
    EXPECT_THAT(SamplesOf(m_Sound), ElementsAre(2));

    // The question comes before the kind of data is checked.
    WriteBytes(path, Pcm(2, 44100, 24, std::string(12, '\1')));
    m_Sound.Load(path.c_str());
    EXPECT_EQ(right.m_Asked.size(), 2u);
    EXPECT_THAT(m_Messages.Texts(), ElementsAre("Strange kind of data!"));
}

TEST_F(WaveLoad, ThePresetOrAMissingChooserAnswersWithoutAsking)
{
    WriteBytes("stereo.wav", Pcm(2, 44100, 16, Samples16({1, 2})));
    WriteBytes("mono.wav", Mono16({5}));
    struct Case {
        const char* name;
        TChannelChooser* chooser;
        int preset;
        const char* file;
        std::vector<short> samples;
    };
    TAnsweringChooser chooser(0);
    const Case cases[] = {
        {"preset right", &chooser, 1, "stereo.wav", {2}},
        {"preset left", &chooser, 0, "stereo.wav", {1}},
        {"no chooser: left", nullptr, -1, "stereo.wav", {1}},
        {"a mono file asks nothing", &chooser, -1, "mono.wav", {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chooser.SetPreset(c.preset);
        SetChannelChooser(c.chooser);
        m_Sound.Load(c.file);
        EXPECT_EQ(SamplesOf(m_Sound), c.samples);
        EXPECT_THAT(chooser.m_Asked, IsEmpty());
    }
}

TEST_F(WaveLoad, AnAnswerOtherThanLeftOrRightTakesTheLeftChannel)
{
    TAnsweringChooser odd(7);
    SetChannelChooser(&odd);
    WriteBytes("stereo.wav", Pcm(2, 44100, 8, Bytes({0x81, 0x82})));
    m_Sound.Load("stereo.wav");
    EXPECT_THAT(SamplesOf(m_Sound), ElementsAre(256));
}

TEST_F(WaveLoad, TheLargestDataSizeLoadsAsSilenceAfterTheSamplesRead)
{
    // 2^31 - 1 bytes of 16-bit stereo frames: 536870911 samples, of which the file holds one.
    WriteBytes("huge.wav", Riff(Chunk("fmt ", FmtBody(2, 44100, 16)) + ChunkClaiming("data", 0x7FFFFFFF, Samples16({4, 5}))));
    m_Sound.Load("huge.wav");
    if (!m_Messages.Boxes().empty())
        GTEST_SKIP() << "no memory for the buffer here: " << m_Messages.Boxes()[0].Text;
    ASSERT_EQ(m_Sound.SampleCount(), 536870911);
    EXPECT_EQ(m_Sound.Samples()[0], 4);
    EXPECT_EQ(m_Sound.Samples()[1], 0);
    EXPECT_EQ(m_Sound.Samples()[536870910], 0);
}

TEST_F(WaveLoad, LeavesTheBufferAloneWhileTheDevicePlaysIt)
{
    WriteBytes("take.wav", Mono16({1, 2, 3, 4}));
    const short* held = m_Sound.Samples();
    m_Sound.SetPlaying(true);
    m_Sound.Load("take.wav");
    EXPECT_EQ(m_Sound.Samples(), held);
    m_Sound.SetPlaying(false);
    ExpectTakeUnchanged();
}

// Records what the MP3 step receives.
class Mp3Recorder : public TSettableWaveSignal {
public:
    using TSettableWaveSignal::TSettableWaveSignal;
    void LoadMp3(const std::string& fileName, std::int32_t dataOffset, const TWaveFormat& format,
                 std::uint32_t dataSize) override
    {
        m_Calls.push_back({fileName, dataOffset, format, dataSize});
    }
    struct Call {
        std::string FileName;
        std::int32_t DataOffset;
        TWaveFormat Format;
        std::uint32_t DataSize;
    };
    std::vector<Call> m_Calls;
};

TEST_F(WaveLoad, AnMp3NameGoesToTheMp3StepWithTheScannedChunks)
{
    Mp3Recorder sound(nullptr);
    WriteBytes("song.Mp3", Pcm(2, 32000, 16, Samples16({1, 2, 3, 4})));
    sound.Load("song.Mp3");
    ASSERT_EQ(sound.m_Calls.size(), 1u);
    EXPECT_EQ(sound.m_Calls[0].FileName, "song.Mp3");
    EXPECT_EQ(sound.m_Calls[0].DataOffset, 44);
    EXPECT_EQ(sound.m_Calls[0].DataSize, 8u);
    EXPECT_EQ(sound.m_Calls[0].Format, (TWaveFormat{1, 2, 32000, 128000, 4, 16, 0x6164})); // "da" follows the 16-byte body
    EXPECT_THAT(m_Chooser.m_Asked, IsEmpty());
}

TEST_F(WaveLoad, ScanFindsTheChunksOrReportsZero)
{
    WriteBytes("a.wav", Pcm(2, 22050, 8, "abcdef"));
    TWaveFormat format;
    std::int32_t offset = -1;
    EXPECT_EQ(ScanWaveFile("a.wav", format, &offset), 6u);
    EXPECT_EQ(offset, 44);
    EXPECT_EQ(format, (TWaveFormat{1, 2, 22050, 44100, 2, 8, 0x6164})); // "da" follows the 16-byte body
    EXPECT_EQ(ScanWaveFile("a.wav", format, nullptr), 6u);
    EXPECT_EQ(ScanWaveFile("missing.wav", format, &offset), 0u);
}

TEST_F(WaveLoad, ASavedSoundLoadsBackTheSame)
{
    std::vector<float> floats;
    for (int i = 0; i < 5000; ++i)
        floats.push_back(static_cast<float>((i % 97) - 48) / 48.0f);
    WaveSignal original(nullptr);
    original.SetLength(static_cast<int>(floats.size()));
    original.FillFromFloats(floats.data(), 44100, 1);
    ASSERT_TRUE(original.Save("round.wav"));

    m_Sound.Load("round.wav");
    EXPECT_THAT(m_Messages.Boxes(), IsEmpty());
    EXPECT_EQ(SamplesOf(m_Sound), SamplesOf(original));
    EXPECT_EQ(m_Sound.Format(), original.Format());
}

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
    ASSERT_EQ(std::system("sox -n -r 11025 -b 8 -c 1 low.wav synth 0.1 sine 440"), 0);
    ASSERT_EQ(std::system("sox -n -r 8000 -b 16 -c 2 two.wav synth 0.05 sine 440 sine 1000"), 0);
    struct Case {
        const char* file;
        int answer;
        const char* soxReading; // the samples that we expect, as sox gives them
        std::uint32_t rate;
    };
    const Case cases[] = {
        {"low.wav", 0, "sox low.wav -t raw -e signed -b 16 -", 11025},
        {"two.wav", 0, "sox two.wav -t raw - remix 1", 8000},
        {"two.wav", 1, "sox two.wav -t raw - remix 2", 8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.soxReading);
        m_Chooser = TAnsweringChooser(c.answer);
        m_Sound.Load(c.file);
        const std::vector<short> expected = RawSamples(RunAndCapture(c.soxReading));
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(SamplesOf(m_Sound), expected);
        EXPECT_EQ(m_Sound.Format(), MonoPcm16Format(c.rate));
    }
    EXPECT_THAT(m_Messages.Boxes(), IsEmpty());
}

TEST_F(WaveLoad, AFileWrittenByPythonsWaveModuleLoads)
{
    if (!HaveTool("python3"))
        GTEST_SKIP() << "python3 is missing";
    const std::string script = "import wave; w = wave.open('py.wav', 'wb'); w.setnchannels(2); w.setsampwidth(1); "
                               "w.setframerate(11025); w.writeframes(bytes([0, 255, 128, 1, 200, 100])); w.close()";
    ASSERT_EQ(std::system(("python3 -c \"" + script + "\"").c_str()), 0);
    m_Chooser = TAnsweringChooser(1);
    m_Sound.Load("py.wav");
    EXPECT_THAT(SamplesOf(m_Sound), ElementsAre(32512, -32512, -7168));
    EXPECT_EQ(m_Sound.Format(), MonoPcm16Format(11025));
}

} // namespace
