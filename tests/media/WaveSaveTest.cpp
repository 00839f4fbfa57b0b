/*
 * Checks saving a sound as a mono 16-bit PCM WAV file, from the byte layout up to the message
 * shown when saving fails. The fixture tests save a sound through SaveShowingMessage and then
 * inspect the file bytes, the directory entries or the recorded message boxes. The plain layout
 * tests mostly hand WriteWaveFile a callback instead, so the size and order of its pieces show
 * without touching a disk. Failures are provoked with real conditions: missing folders, /dev/full
 * and a file size limit on the process.
 */
#include "MediaTestSupport.h"
#include "formats/wav/WaveFileLayout.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The cast keeps the low 16 bits, so values wrap through the whole short range: sample 4 is 31676
// and sample 5 is 39595 - 65536 = -25941. As 7919 is odd, a value recurs only after 65536 samples,
// which makes lost or swapped pieces visible. Keep count at or below 271182; beyond that i * 7919
// overflows int.
std::vector<short> Ramp(int count)
{
    std::vector<short> samples(count);
    for (int i = 0; i < count; ++i)
        samples[i] = static_cast<short>(i * 7919);
    return samples;
}

// googletest builds a new fixture object for each test, so directory, log and sound start fresh
// and no test depends on another.
class WaveSave : public testing::Test {
protected:
    TTempDir m_Dir;
    TMessageLog m_Messages;
    TSettableWaveSignal m_Sound;
};

TEST_F(WaveSave, FiveSecondsMakeA441044ByteFile)
{
    const std::vector<short> samples = Ramp(220500);
    m_Sound.SetSamples(samples);
    const std::string path = m_Dir / "five.wav";
    ASSERT_TRUE(SaveShowingMessage(m_Sound, path.c_str()));

    const std::string file = ReadBytes(path);
    ASSERT_EQ(file.size(), 441044u);
    EXPECT_EQ(file.substr(0, 4), "RIFF");
    // The RIFF size leaves out the first 8 bytes, the tag and the size itself: 441044 - 8 =
    // 441036.
    EXPECT_EQ(U32At(file, 4), 441036u);
    EXPECT_EQ(file.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(U32At(file, 16), 16u);
    EXPECT_EQ(U16At(file, 20), 1);     // PCM
    EXPECT_EQ(U16At(file, 22), 1);     // channels
    EXPECT_EQ(U32At(file, 24), 44100u);
    // Byte rate is 44100 samples * 1 channel * 2 bytes.
    EXPECT_EQ(U32At(file, 28), 88200u);
    EXPECT_EQ(U16At(file, 32), 2);     // block align
    EXPECT_EQ(U16At(file, 34), 16);    // bits
    EXPECT_EQ(file.substr(36, 4), "data");
    EXPECT_EQ(U32At(file, 40), 441000u);
    EXPECT_EQ(file.substr(44), Samples16(samples));
    EXPECT_THAT(m_Messages.Boxes(), IsEmpty());
}

TEST_F(WaveSave, NoSamplesMakeTheHeaderAlone)
{
    // An empty sample list still saves, unlike the fresh WaveSignal in
    // ASoundWithoutFormatIsNotSaved: what is refused is a missing format, not a zero length.
    m_Sound.SetSamples({});
    const std::string path = m_Dir / "empty.wav";
    ASSERT_TRUE(SaveShowingMessage(m_Sound, path.c_str()));
    const std::string file = ReadBytes(path);
    ASSERT_EQ(file.size(), 44u);
    EXPECT_EQ(U32At(file, 4), 36u);
    EXPECT_EQ(U32At(file, 40), 0u);
}

TEST(WaveFileLayout, SamplesGoOutInPiecesOf32678)
{
    struct Case {
        int samples;
        std::vector<std::size_t> pieceBytes;
    };
    // The header goes out as a piece of its own, even with no samples. A full piece is 32678 * 2 =
    // 65356 bytes; 70000 samples fill two and leave 70000 - 65356 = 4644 samples, or 9288 bytes.
    const Case cases[] = {
        {0, {44}},
        {32678, {44, 65356}},
        {32679, {44, 65356, 2}},
        {70000, {44, 65356, 65356, 9288}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.samples);
        const std::vector<short> samples = Ramp(c.samples);
        std::vector<std::size_t> pieces;
        std::string written;
        const bool ok = WriteWaveFile(MonoPcm16Format(44100), samples.data(), c.samples,
                                      [&](const void* bytes, std::size_t size) {
                                          pieces.push_back(size);
                                          written.append(static_cast<const char*>(bytes), size);
                                          return true;
                                      });
        EXPECT_TRUE(ok);
        EXPECT_EQ(pieces, c.pieceBytes);
        EXPECT_EQ(written.substr(44), Samples16(samples));
    }
}

TEST(WaveFileLayout, AFailedPieceStopsTheWriting)
{
    const std::vector<short> samples = Ramp(70000);
    int calls = 0;
    // Call 1, the header, succeeds and call 2, the first samples, returns false. Carrying on
    // regardless would bring the count to 4.
    EXPECT_FALSE(WriteWaveFile(MonoPcm16Format(44100), samples.data(), 70000,
                               [&](const void*, std::size_t) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2);
}

TEST(WaveFileLayout, HeaderComputesRateAndAlignFromChannelsAndBits)
{
    // The 12345 and 99 do not fit the other fields and must not reach the header: align is 2
    // channels * 1 byte = 2, and the rate is 8000 * 2 = 16000. The second argument, 10, is a count
    // of bytes, so the RIFF size is 36 + 10 = 46.
    const WaveFormat stereo8{1, 2, 8000, 12345, 99, 8, 0};
    const WaveHeader header = MakeWaveHeader(stereo8, 10);
    const std::string bytes(header.begin(), header.end());
    EXPECT_EQ(U16At(bytes, 22), 2);
    EXPECT_EQ(U32At(bytes, 28), 16000u);
    EXPECT_EQ(U16At(bytes, 32), 2);
    EXPECT_EQ(U32At(bytes, 40), 10u);
    EXPECT_EQ(U32At(bytes, 4), 46u);
}

TEST_F(WaveSave, AFileThatCannotBeCreatedIsReported)
{
    m_Sound.SetSamples(Ramp(10));
    const std::filesystem::path previous = std::filesystem::current_path();
    // The relative names below must resolve inside the temporary directory, where the entry checks
    // would see a stray file. The working directory belongs to the whole process, hence the
    // restore at the end.
    std::filesystem::current_path(m_Dir.Path());
    std::filesystem::create_directory("folder");
    struct Case {
        std::string name;
        const char* reason;
    };
    const Case cases[] = {
        {m_Dir / "missing-folder/out.wav", "No such file or directory"},
        {"", "No such file or directory"},
        {"folder", "Is a directory"},
        {"folder/", "Is a directory"},
    };
    for (const auto& [name, reason] : cases) {
        SCOPED_TRACE(name);
        // A log for each case keeps the count of one box independent of the cases before it.
        TMessageLog messages;
        EXPECT_FALSE(SaveShowingMessage(m_Sound, name.c_str()));
        ASSERT_EQ(messages.Boxes().size(), 1u);
        const MessageBoxRequest& box = messages.Boxes()[0];
        EXPECT_EQ(box.Text, "Can not create " + name + ": " + reason);
        EXPECT_EQ(box.Caption, "Error");
        EXPECT_EQ(box.Buttons, MessageBoxButtons::Ok);
        EXPECT_EQ(box.Owner, MessageBoxOwner::Application);
        EXPECT_THAT(m_Dir.Entries(), ElementsAre("folder"));
        EXPECT_TRUE(std::filesystem::is_empty("folder"));
    }
    std::filesystem::current_path(previous);
}

TEST_F(WaveSave, AFullDiskIsReportedAsAWriteError)
{
    m_Sound.SetSamples(Ramp(70000));
    // /dev/full can be opened but fails writes with ENOSPC, so the error comes after creation and
    // the text says "write", not "create".
    EXPECT_FALSE(SaveShowingMessage(m_Sound, "/dev/full"));
    EXPECT_THAT(m_Messages.Texts(), ElementsAre("Can not write /dev/full: No space left on device"));
    EXPECT_EQ(m_Messages.Boxes()[0].Owner, MessageBoxOwner::Application);
}

TEST_F(WaveSave, ADeviceIsWrittenInPlace)
{
    m_Sound.SetSamples(Ramp(70000));
    EXPECT_TRUE(SaveShowingMessage(m_Sound, "/dev/null"));
    EXPECT_THAT(m_Messages.Boxes(), IsEmpty());
}

// Makes every write past limitBytes fail with EFBIG while it lives.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t limitBytes)
    {
        // By default SIGXFSZ ends the process when a write passes the limit. It has to be ignored
        // before the limit is set, so that the write returns EFBIG instead.
        m_OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_Old);
        rlimit limit = m_Old;
        // Only the soft limit is lowered; with the hard limit untouched, the destructor may raise
        // it again without privileges.
        limit.rlim_cur = limitBytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undoes the constructor in reverse: the limit goes first, so the signal is still ignored as
    // long as the limit applies.
    ~TFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_Old);
        std::signal(SIGXFSZ, m_OldHandler);
    }

private:
    rlimit m_Old{};
    void (*m_OldHandler)(int) = nullptr;
};

TEST_F(WaveSave, AFailedWriteLeavesThePreviousFileAndNoTemporary)
{
    const std::string path = m_Dir / "keep.wav";
    WriteBytes(path, "the previous take");
    m_Sound.SetSamples(Ramp(70000));
    {
        // The 44-byte header fits within 1000 bytes but the first 65356-byte piece does not, so
        // the failure strikes partway. The inner block lifts the limit before the results are
        // examined.
        TFileSizeLimit limit(1000);
        EXPECT_FALSE(SaveShowingMessage(m_Sound, path.c_str()));
    }
    EXPECT_EQ(ReadBytes(path), "the previous take");
    EXPECT_THAT(m_Dir.Entries(), ElementsAre("keep.wav"));
    EXPECT_THAT(m_Messages.Texts(), ElementsAre("Can not write " + path + ": File too large"));
}

TEST_F(WaveSave, ReplacesAnExistingFileAndKeepsItsPermissions)
{
    const std::string path = m_Dir / "take.wav";
    WriteBytes(path, "old");
    ::chmod(path.c_str(), 0640);
    m_Sound.SetSamples(Ramp(100));
    ASSERT_TRUE(SaveShowingMessage(m_Sound, path.c_str()));

    EXPECT_EQ(ReadBytes(path).size(), 244u);
    struct stat st {};
    ::stat(path.c_str(), &st);
    // The mask drops the file type bits and leaves the permission bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_THAT(m_Dir.Entries(), ElementsAre("take.wav"));
}

TEST_F(WaveSave, SavingThroughALinkUpdatesTheFileItPointsTo)
{
    const std::string target = m_Dir / "real.wav";
    const std::string link = m_Dir / "link.wav";
    WriteBytes(target, "old");
    ::symlink(target.c_str(), link.c_str());
    m_Sound.SetSamples(Ramp(3));
    ASSERT_TRUE(SaveShowingMessage(m_Sound, link.c_str()));
    EXPECT_EQ(ReadBytes(target).size(), 50u);
    struct stat st {};
    ::lstat(link.c_str(), &st);
    // lstat describes the link itself, where stat would follow it; a save that replaced the link
    // with a regular file would fail here.
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(WaveSave, ASoundWithoutFormatIsNotSaved)
{
    WaveSignal fresh;
    const std::string path = m_Dir / "nothing.wav";
    EXPECT_FALSE(SaveShowingMessage(fresh, path.c_str()));
    EXPECT_THAT(m_Messages.Texts(), ElementsAre("There is no sound to save. Convert a picture first."));
    EXPECT_THAT(m_Dir.Entries(), IsEmpty());
}

TEST_F(WaveSave, OtherToolsReadTheFileAsSixteenBitMonoPcm)
{
    m_Sound.SetSamples(Ramp(22050));
    const std::string path = m_Dir / "tools.wav";
    ASSERT_TRUE(SaveShowingMessage(m_Sound, path.c_str()));

    if (HaveTool("python3")) {
        const std::string script = "import wave,sys; w=wave.open(sys.argv[1]); "
                                   "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes())";
        EXPECT_EQ(RunAndCapture("python3 -c '" + script + "' " + path), "1 2 44100 22050\n");
    }
    if (HaveTool("sox")) {
        EXPECT_EQ(RunAndCapture("sox --i -c " + path), "1\n");
        EXPECT_EQ(RunAndCapture("sox --i -r " + path), "44100\n");
        EXPECT_EQ(RunAndCapture("sox --i -b " + path), "16\n");
        EXPECT_EQ(RunAndCapture("sox --i -s " + path), "22050\n");
        EXPECT_EQ(RunAndCapture("sox " + path + " -t raw -"), Samples16(Ramp(22050)));
    }
    // The skip comes last so that the checks for whichever tool is present have already run.
    if (!HaveTool("python3") || !HaveTool("sox"))
        GTEST_SKIP() << "python3 or sox is missing";
}

} // namespace
