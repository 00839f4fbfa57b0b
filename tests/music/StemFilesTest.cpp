// The stems as SaveStems writes them, held to the plain way of making them (one conversion per
// slot, with only that slot enabled, split over the whole sound at once), and the folder they
// go into: all the new stems or none, the picture's earlier stems retired, other files left.

#include "music/StemFiles.h"

#include "core/TBitmap.h"
#include "core/TCanvas.h"
#include "formats/soundfile/SoundFileEncoder.h"
#include "media/WaveSignal.h"
#include "music/ColumnLoudness.h"
#include "music/StemSplitter.h"
#include "palette/ColorTable.h"
#include "synth/ImageToSound.h"
#include "synth/SoundFinish.h"
#include "tests/support/AgreementPictures.h"
#include "tests/support/FailingLargeAllocations.h"
#include "tests/support/ScratchFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>
#include <random>

#include <sys/syscall.h>
#include <unistd.h>

// While g_FailFsyncAt is above 0, the g_FailFsyncAt-th fsync (counted in g_Fsyncs) fails with
// EIO, as a disk that reports a lost write does. (This definition stands in for the C library's
// in the whole test program.)
static std::atomic<int> g_FailFsyncAt{0};
static std::atomic<int> g_Fsyncs{0};

extern "C" int fsync(int fd)
{
    if (g_FailFsyncAt.load() > 0 && g_Fsyncs.fetch_add(1) + 1 == g_FailFsyncAt.load()) {
        errno = EIO;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

using testing::ElementsAreArray;
using testing::HasSubstr;

constexpr double kRangeDb = 60.0;

// A picture, its table and the mix the converter makes of them.
struct Score {
    mutable TBitmap Picture; // its canvas is made on first use
    ColorTable Table;
    double DurationS = 1.0;
    std::unique_ptr<WaveSignal> Mix;
    Sound MixSound; // the same samples as plain data
};

void MakeMix(Score& score)
{
    const ConversionResult result = ConvertPicture(score.Picture.Canvas(), score.Picture.Width(),
                                                   score.Picture.Height(), score.Table, score.DurationS, kRangeDb);
    ASSERT_FALSE(result.Error) << *result.Error;
    score.Mix = std::make_unique<WaveSignal>();
    ASSERT_TRUE(score.Mix->SetLength(static_cast<int>(result.Samples.size())));
    score.Mix->FillFromFloats(result.Samples.data(), static_cast<int>(kSampleRate), 1);
    score.MixSound = score.Mix->ToSound();
}

// count colours in patches with tones from 40 Hz to 5 kHz, every eighth slot disabled.
void PaintScore(Score& score, int width, int height, int count, double durationS, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<TColor> colors = RandomColors(count + 4, random);
    colors.erase(colors.begin(), colors.begin() + 4); // no black and no near-black
    score.Picture.SetSize(width, height, kBlack);
    PaintPatches(score.Picture, width, height, colors, seed);
    std::uniform_real_distribution<double> frequency(40.0, 5000.0);
    score.Table.ColorCount = count;
    for (int slot = 0; slot < count; ++slot) {
        score.Table.Tones[slot].Color = colors[slot];
        score.Table.Tones[slot].Freq = frequency(random);
        score.Table.Tones[slot].Enabled = slot % 8 != 7;
    }
    score.DurationS = durationS;
    MakeMix(score);
}

// The file of each sounding slot, by name, as one conversion per slot makes it; a 16-bit set
// that passes full scale is no set (empty).
std::map<std::string, std::vector<unsigned char>> ReferenceStems(const Score& score, const std::string& name,
                                                                 bool asFloat)
{
    const TCanvas& canvas = score.Picture.Canvas();
    const int width = score.Picture.Width();
    const int height = score.Picture.Height();
    const ColumnLoudness loudness(canvas, width, height, score.Table, kRangeDb);
    const ConversionResult whole = ConvertPicture(canvas, width, height, score.Table, score.DurationS, kRangeDb);
    const double scale = WaveSignal::FullScaleFactor(whole.Samples.data(), score.Mix->SampleCount());
    std::vector<int> slots;
    for (int slot = 0; slot < score.Table.ColorCount; ++slot) {
        if (loudness.Sounds(slot))
            slots.push_back(slot);
    }
    StemSplitter splitter(std::span<const short>(score.Mix->Samples(), score.Mix->SampleCount()), scale,
                          asFloat ? 256 : 1);
    std::map<std::string, std::vector<unsigned char>> files;
    for (std::size_t n = 0; n < slots.size(); ++n) {
        ColorTable alone = score.Table;
        for (int other = 0; other < kColorTableSize; ++other)
            alone.Tones[other].Enabled = other == slots[n] ? alone.Tones[other].Enabled : 0;
        const ConversionResult tone = ConvertPicture(canvas, width, height, alone, score.DurationS, kRangeDb);
        const std::vector<double> stem = splitter.Next(tone.Samples, n + 1 == slots.size());
        EncodedSound encoded;
        if (asFloat) {
            std::vector<float> values;
            for (double value : stem)
                values.push_back(static_cast<float>(value / 32768.0));
            encoded = SoundFileEncoder::Encode(SoundFileKind::WavFloat, std::span<const float>(values), 44100);
        } else {
            std::vector<short> values;
            for (double value : stem) {
                if (value > 32767.0 || value < -32768.0)
                    return {};
                values.push_back(static_cast<short>(value));
            }
            encoded = SoundFileEncoder::Encode(SoundFileKind::Wav16, std::span<const short>(values), 44100);
        }
        files[StemFileName(name, slots[n], score.Table.Tones[slots[n]].Color)] = encoded.Bytes;
    }
    return files;
}

// The file's bytes with the time of its PEAK chunk (float files) cleared: libsndfile puts the
// second the file was written there.
std::vector<unsigned char> WithoutTime(std::vector<unsigned char> bytes)
{
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        std::uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        if (std::memcmp(bytes.data() + at, "PEAK", 4) == 0 && at + 16 <= bytes.size())
            std::memset(bytes.data() + at + 12, 0, 4);
        at += 8 + size + (size & 1);
    }
    return bytes;
}

std::vector<unsigned char> FileBytes(const std::string& path)
{
    const std::string bytes = ReadFile(path);
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

StemReport Save(const Score& score, const std::string& folder, const std::string& name, bool asFloat)
{
    StemRequest request;
    request.Folder = folder;
    request.Name = name;
    request.Float = asFloat;
    return SaveStems(request, score.Picture.Canvas(), score.Picture.Width(), score.Picture.Height(), score.Table,
                     score.DurationS, kRangeDb, score.MixSound);
}

TEST(SaveStems, EveryStemIsByteForByteWhatOneConversionPerSlotMakes)
{
    struct Case {
        const char* Name;
        int Width, Height, Colors;
        double DurationS;
    };
    const Case cases[] = {
        {"32 colours, short columns", 320, 120, 32, 2.0},
        {"6 colours, columns longer than the blocks the stems are made in", 4, 50, 6, 5.0},
        {"a column that ends just past a block", 3, 20, 3, 65537.0 * 2 / 44100.0},
        {"one colour", 50, 10, 1, 1.0},
    };
    for (const Case& c : cases) {
        for (bool asFloat : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (asFloat ? ", float" : ", 16-bit"));
            Score score;
            PaintScore(score, c.Width, c.Height, c.Colors, c.DurationS, 11);
            const auto expected = ReferenceStems(score, "pic", asFloat);
            TScratchFolder folder;
            const StemReport report = Save(score, folder / "", "pic", asFloat);
            if (expected.empty()) {
                ASSERT_TRUE(report.Error.has_value());
                EXPECT_THAT(*report.Error, HasSubstr("passes the 16-bit range"));
                EXPECT_TRUE(folder.Entries().empty());
                continue;
            }
            ASSERT_FALSE(report.Error) << *report.Error;
            std::vector<std::string> names;
            for (const auto& [name, bytes] : expected) {
                names.push_back(name);
                EXPECT_TRUE(WithoutTime(FileBytes(folder / name)) == WithoutTime(bytes)) << name;
            }
            EXPECT_THAT(folder.Entries(), ElementsAreArray(names));
            EXPECT_EQ(report.Paths.size(), names.size());
        }
    }
}

// The folder's files, by name, with the float files' time cleared.
std::map<std::string, std::vector<unsigned char>> FolderFiles(const TScratchFolder& folder)
{
    std::map<std::string, std::vector<unsigned char>> files;
    for (const std::string& name : folder.Entries())
        files[name] = WithoutTime(FileBytes(folder / name));
    return files;
}

// The converter writes the stems of a sound it does not hold (SaveStreamedStems) from the mix's
// 16-bit samples handed in pieces and its peak; the window from the whole mix. Both must give
// the same files for every way a mix is finished.
TEST(SaveStreamedStems, GiveTheFilesThatTheWholeMixGives)
{
    struct Case {
        const char* Name;
        bool Float;
        double FadeMs;
        bool Dither;
        bool Voices; // pans and a timbre: stereo frames
        double DurationS;
    };
    const Case cases[] = {
        {"16-bit", false, 0.0, false, false, 2.0},
        {"float", true, 0.0, false, false, 2.0},
        {"16-bit, faded", false, 300.0, false, false, 2.0},
        {"16-bit, faded and dithered", false, 120.0, true, false, 2.0},
        {"float, dithered", true, 0.0, true, false, 2.0},
        {"16-bit, stereo voices", false, 0.0, false, true, 2.0},
        {"float, stereo voices, faded and dithered", true, 250.0, true, true, 2.0},
        {"float, several blocks of stems and an odd length", true, 40.0, false, false, 65537.0 * 3 / 44100.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Score score;
        PaintScore(score, 90, 40, 7, c.DurationS, 23);
        if (c.Voices) {
            score.Table.Tones[0].Pan = -0.75;
            score.Table.Tones[2].Pan = 0.5;
            score.Table.Tones[3].Timbre = ToneTimbre::Triangle;
        }
        TCanvas& canvas = score.Picture.Canvas();
        const int width = score.Picture.Width();
        const int height = score.Picture.Height();
        ConversionResult whole = ConvertPicture(canvas, width, height, score.Table, score.DurationS, kRangeDb);
        ASSERT_FALSE(whole.Error) << *whole.Error;
        FadeEnds(whole.Samples, whole.Channels, c.FadeMs);
        const Sound mix = SoundFromFloats(whole.Samples, 44100, whole.Channels, c.Dither);
        float peak = 0.0f;
        for (float value : whole.Samples)
            peak = std::max(peak, std::fabs(value));

        StemRequest request;
        request.Name = "pic";
        request.Float = c.Float;
        request.FadeMs = c.FadeMs;
        request.Dither = c.Dither;
        TScratchFolder wholeFolder;
        request.Folder = wholeFolder / "";
        const StemReport wholeReport =
            SaveStems(request, canvas, width, height, score.Table, score.DurationS, kRangeDb, mix);
        ASSERT_FALSE(wholeReport.Error) << *wholeReport.Error;

        TScratchFolder streamedFolder;
        request.Folder = streamedFolder / "";
        std::size_t taken = 0;
        StreamedMix streamed{[&](short* to, std::size_t count) {
                                 std::copy_n(mix.Samples.begin() + static_cast<std::ptrdiff_t>(taken), count, to);
                                 taken += count;
                                 return true;
                             },
                             peak};
        const StemReport streamedReport =
            SaveStreamedStems(request, score.Picture, width, height, score.Table, score.DurationS, kRangeDb, streamed);
        ASSERT_FALSE(streamedReport.Error) << *streamedReport.Error;
        EXPECT_EQ(taken, mix.Samples.size());
        EXPECT_EQ(streamedFolder.Entries().size(), wholeReport.Paths.size());
        EXPECT_TRUE(FolderFiles(streamedFolder) == FolderFiles(wholeFolder));
    }
}

TEST(SaveStreamedStems, AMixThatCannotBeMadeWritesNothing)
{
    Score score;
    PaintScore(score, 40, 20, 4, 3.0, 3); // three blocks of stems: the second cannot be had
    StemRequest request;
    request.Name = "pic";
    request.Float = true; // float stems take any scale, which this mix's made-up peak gives
    TScratchFolder folder;
    request.Folder = folder / "";
    std::size_t calls = 0;
    const StreamedMix failing{[&](short* to, std::size_t count) {
                                  std::fill_n(to, count, short(0));
                                  return ++calls < 2;
                              },
                              1.0f};
    const StemReport report = SaveStreamedStems(request, score.Picture, score.Picture.Width(), score.Picture.Height(),
                                                score.Table, score.DurationS, kRangeDb, failing);
    ASSERT_TRUE(report.Error.has_value());
    EXPECT_THAT(*report.Error, HasSubstr("not enough memory"));
    EXPECT_TRUE(folder.Entries().empty());
}

// A folder with the picture's stems of an earlier run and files that are not its stems.
class StemFolder : public testing::Test {
protected:
    void SetUp() override
    {
        PaintScore(m_Score, 60, 30, 5, 1.0, 5);
        for (const std::string& name : m_Others)
            WriteFile(m_Folder / name, "not a stem of this picture: " + name);
        // The earlier run had a colour that no longer sounds (slot 09) and one that still does.
        WriteFile(m_Folder / "pic-slot09-0A0B0C.wav", "earlier");
        m_Earlier = StemFileName("pic", 0, m_Score.Table.Tones[0].Color);
        WriteFile(m_Folder / m_Earlier, "earlier");
    }

    // Each other file holds what it held.
    void ExpectOthersKept()
    {
        for (const std::string& name : m_Others)
            EXPECT_EQ(ReadFile(m_Folder / name), "not a stem of this picture: " + name) << name;
    }

    // The folder holds what it held before the run.
    void ExpectAsBefore()
    {
        std::vector<std::string> entries = m_Others;
        entries.push_back("pic-slot09-0A0B0C.wav");
        entries.push_back(m_Earlier);
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(m_Folder.Entries(), entries);
        EXPECT_TRUE(ReadFile(m_Folder / "pic-slot09-0A0B0C.wav") == "earlier");
        EXPECT_TRUE(ReadFile(m_Folder / m_Earlier) == "earlier");
        ExpectOthersKept();
    }

    TScratchFolder m_Folder;
    Score m_Score;
    std::string m_Earlier;
    const std::vector<std::string> m_Others = {
        "notes.txt", "other-slot00-FF0000.wav", "pic-slot00-FF0000.wav.txt", "pic-slot1-FF0000.wav",
        "pic-slot02-ff0000.wav", "xpic-slot03-FF0000.wav",
    };
};

TEST_F(StemFolder, ARunReplacesThePicturesEarlierStemsAndLeavesEveryOtherFile)
{
    const StemReport report = Save(m_Score, m_Folder / "", "pic", false);
    ASSERT_FALSE(report.Error) << *report.Error;
    std::vector<std::string> entries = m_Others;
    for (const auto& [name, bytes] : ReferenceStems(m_Score, "pic", false)) {
        entries.push_back(name);
        EXPECT_TRUE(FileBytes(m_Folder / name) == bytes) << name;
    }
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(m_Folder.Entries(), entries);
    ExpectOthersKept();
}

TEST_F(StemFolder, ADiskThatFillsUpAnywhereLeavesTheFolderAsItWas)
{
    const std::size_t stemBytes = 44 + 2 * static_cast<std::size_t>(m_Score.Mix->SampleCount());
    for (const rlim_t room : {rlim_t{0}, rlim_t{44}, rlim_t{stemBytes / 2}, rlim_t{stemBytes - 1}}) {
        SCOPED_TRACE(room);
        StemReport report;
        {
            TFileSizeLimit limit(room);
            report = Save(m_Score, m_Folder / "", "pic", false);
        }
        ASSERT_TRUE(report.Error.has_value());
        EXPECT_THAT(*report.Error, HasSubstr("File too large"));
        ExpectAsBefore();
    }
}

// Every file is flushed, then the hidden folder, and after the moves the folder itself: a flush
// that fails at any of these leaves the folder as it was.
TEST_F(StemFolder, AFlushThatFailsAnywhereLeavesTheFolderAsItWas)
{
    constexpr int kMostFlushes = 100;
    int failAt = 1;
    for (; failAt < kMostFlushes; ++failAt) {
        SCOPED_TRACE(failAt);
        g_Fsyncs = 0;
        g_FailFsyncAt = failAt;
        const StemReport report = Save(m_Score, m_Folder / "", "pic", false);
        g_FailFsyncAt = 0;
        if (!report.Error)
            break;
        EXPECT_THAT(*report.Error, HasSubstr("Input/output error"));
        ExpectAsBefore();
    }
    // One flush per stem, the hidden folder's and the folder's.
    EXPECT_EQ(failAt, static_cast<int>(ReferenceStems(m_Score, "pic", false).size()) + 3);
}

TEST_F(StemFolder, AStemThatCannotBeMovedInMovesTheOthersBackOut)
{
    // The third stem's name is taken by a folder, which no file replaces.
    const std::string blocked = StemFileName("pic", 2, m_Score.Table.Tones[2].Color);
    std::filesystem::create_directory(m_Folder / blocked);
    const StemReport report = Save(m_Score, m_Folder / "", "pic", false);
    ASSERT_TRUE(report.Error.has_value());
    EXPECT_THAT(*report.Error, HasSubstr(blocked + ": Is a directory"));
    std::filesystem::remove(m_Folder / blocked);
    ExpectAsBefore();
}

TEST_F(StemFolder, RunningOutOfMemoryAnywhereIsOneLineAndWritesNothing)
{
    constexpr int kMostLargeAllocations = 1000;
    int failAt = 1;
    for (; failAt < kMostLargeAllocations; ++failAt) {
        SCOPED_TRACE(failAt);
        g_LargeAllocations = 0;
        g_FailAt = failAt;
        const StemReport report = Save(m_Score, m_Folder / "", "pic", false);
        g_FailAt = 0;
        if (!report.Error)
            break;
        EXPECT_THAT(*report.Error, HasSubstr("enough memory"));
        EXPECT_EQ(report.Error->find('\n'), std::string::npos);
        ExpectAsBefore();
    }
    EXPECT_GT(failAt, 3) << "too few large allocations to fail";
    EXPECT_LT(failAt, kMostLargeAllocations) << "never written";
}

} // namespace
