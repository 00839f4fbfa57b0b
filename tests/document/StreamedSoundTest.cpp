#include "document/Document.h"
#include "document/StreamedSound.h"

#include "core/TBitmap.h"
#include "formats/bmp/BitmapFile.h"
#include "tests/support/ScratchFiles.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The bytes of a file with what differs from run to run set to 0: each Ogg page's serial
// number and checksum, a float WAV's PEAK chunk's time stamp.
std::string WithoutRunFields(std::string bytes)
{
    if (bytes.compare(0, 4, "OggS") == 0) {
        for (std::size_t at = bytes.find("OggS"); at != std::string::npos; at = bytes.find("OggS", at + 4)) {
            if (at + 26 <= bytes.size()) {
                bytes.replace(at + 14, 4, 4, '\0');
                bytes.replace(at + 22, 4, 4, '\0');
            }
        }
    }
    if (bytes.compare(0, 4, "RIFF") == 0) {
        if (const std::size_t peak = bytes.find("PEAK"); peak != std::string::npos && peak + 16 <= bytes.size())
            bytes.replace(peak + 12, 4, 4, '\0');
    }
    return bytes;
}

// A picture of many colours in blocks, 300 columns by 40 rows.
std::string WriteBlocks(const TScratchFolder& folder)
{
    TBitmap bitmap(300, 40);
    for (int x = 0; x < bitmap.Width(); ++x)
        for (int y = 0; y < bitmap.Height(); ++y)
            bitmap.SetPixel(x, y, MakeColor((x / 10 * 37) % 256, (y / 5 * 91) % 256, ((x / 10 + y / 5) * 53) % 256));
    const std::string path = folder / "blocks.bmp";
    EXPECT_EQ(SaveBitmapFile(bitmap, path), std::nullopt);
    return path;
}

struct Case {
    const char* Name;
    std::optional<SoundFileKind> Kind; // nothing: the program's own 16-bit WAV
    double FadeMs = 0.0;
    bool Dither = false;
    bool Stereo = false;   // slots panned
    bool Timbres = false;  // slots of other timbres
    int StopAfterColumn = -1;
};

class StreamedSoundTest : public testing::Test {
protected:
    void SetUp() override { m_Picture = WriteBlocks(m_Folder); }

    void Prepare(const Case& c)
    {
        ConversionSettings settings;
        settings.DurationS = 2.0;
        settings.FadeMs = c.FadeMs;
        settings.Dither = c.Dither;
        m_Document.SetSettings(settings);
        ASSERT_FALSE(m_Document.OpenPicture(m_Picture, "blocks.bmp"));
        m_Document.EditTones([&](ColorTable& table) {
            for (int slot = 0; slot < table.ColorCount; ++slot) {
                if (c.Stereo && slot % 3 == 0)
                    table.Tones[slot].Pan = slot % 2 == 0 ? -0.7 : 0.4;
                if (c.Timbres && slot % 4 == 1)
                    table.Tones[slot].Timbre = slot % 8 == 1 ? ToneTimbre::Sawtooth : ToneTimbre::Noise;
            }
        });
    }

    static ConversionCallbacks StopAfter(int column, int& seen)
    {
        ConversionCallbacks callbacks;
        callbacks.ShouldStop = [column, &seen] { return seen++ == column; };
        return callbacks;
    }

    TScratchFolder m_Folder;
    Document m_Document;
    std::string m_Picture;
};

// Every kind of file, faded, dithered, in stereo, with timbres, stopped: the file written as
// the sound is made holds the bytes of the file of the whole sound.
TEST_F(StreamedSoundTest, WritesTheBytesOfTheWholeSoundsFile)
{
    const Case cases[] = {
        {"16-bit WAV", std::nullopt},
        {"16-bit WAV, dithered, faded", std::nullopt, 80.0, true},
        {"16-bit WAV, stereo, stopped", std::nullopt, 0.0, false, true, false, 120},
        {"24-bit WAV", SoundFileKind::Wav24},
        {"float WAV, timbres", SoundFileKind::WavFloat, 0.0, false, false, true},
        {"FLAC", SoundFileKind::Flac},
        {"FLAC, dithered, stereo", SoundFileKind::Flac, 0.0, true, true},
        {"24-bit FLAC, faded", SoundFileKind::Flac24, 300.0},
        {"Ogg Vorbis", SoundFileKind::OggVorbis},
        {"Ogg Vorbis, stereo, timbres", SoundFileKind::OggVorbis, 20.0, false, true, true},
        {"Opus", SoundFileKind::OggOpus},
        {"Opus, stereo, stopped", SoundFileKind::OggOpus, 0.0, false, true, false, 200},
        {"MP3", SoundFileKind::Mp3},
        {"MP3, stereo, dithered", SoundFileKind::Mp3, 50.0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Prepare(c);
        int wholeSeen = 0, streamedSeen = 0;
        const ConversionReport whole = m_Document.Convert(StopAfter(c.StopAfterColumn, wholeSeen));
        ASSERT_FALSE(whole.Error);
        const std::string wholePath = m_Folder / "whole.out";
        const std::string streamedPath = m_Folder / "streamed.out";
        const double highestHz = 15000.0;
        ASSERT_EQ(c.Kind ? m_Document.SaveSoundAs(wholePath, *c.Kind, highestHz) : m_Document.SaveSound(wholePath),
                  std::nullopt);

        const std::string expected = WithoutRunFields(ReadFile(wholePath));
        EXPECT_FALSE(expected.empty());
        // A sound this short is kept from the first pass; held to none, it is made again as
        // it is written, as a long one is.
        for (const long long held : {StreamedSound::kMostHeldValues, 0LL}) {
            SCOPED_TRACE(held ? "kept" : "made again");
            StreamedSound streamed(m_Document.Snapshot(), held);
            ASSERT_TRUE(streamed.Ok());
            streamedSeen = 0;
            const ConversionReport report = streamed.Measure(StopAfter(c.StopAfterColumn, streamedSeen));
            ASSERT_FALSE(report.Error);
            EXPECT_EQ(report.SampleCount, whole.SampleCount);
            EXPECT_EQ(report.Stopped, whole.Stopped);
            EXPECT_EQ(streamedSeen, wholeSeen);
            ASSERT_EQ(streamed.Save(streamedPath, c.Kind, highestHz), std::nullopt);
            EXPECT_TRUE(WithoutRunFields(ReadFile(streamedPath)) == expected);
        }
    }
}

// A folder that does not exist: the same message as the whole sound's save, and no file.
TEST_F(StreamedSoundTest, AFileThatCannotBeMadeIsRefusedAsTheWholeSoundsIs)
{
    const std::optional<SoundFileKind> kinds[] = {std::nullopt, SoundFileKind::Flac, SoundFileKind::Wav24,
                                                  SoundFileKind::OggOpus};
    Prepare({"plain", std::nullopt});
    ASSERT_FALSE(m_Document.Convert().Error);
    StreamedSound streamed(m_Document.Snapshot(), 0);
    ASSERT_FALSE(streamed.Measure().Error);
    const std::string path = m_Folder / "missing/sound.out";
    for (const std::optional<SoundFileKind>& kind : kinds) {
        const std::optional<std::string> expected =
            kind ? m_Document.SaveSoundAs(path, *kind, 15000.0) : m_Document.SaveSound(path);
        ASSERT_TRUE(expected);
        EXPECT_EQ(streamed.Save(path, kind, 15000.0), expected);
    }
}

// The plain forms, refused conversions and empty sounds are left to the whole conversion.
TEST_F(StreamedSoundTest, LeavesThePlainFormsAndEmptySoundsToTheWholeConversion)
{
    Prepare({"plain", std::nullopt});
    ConversionInput input = m_Document.Snapshot();
    input.ReferenceForms = true;
    EXPECT_FALSE(StreamedSound(input).Ok());
    input = m_Document.Snapshot();
    input.Settings.DurationS = 0.001;
    EXPECT_FALSE(StreamedSound(input).Ok());
    input.Settings.DurationS = -1.0;
    EXPECT_FALSE(StreamedSound(input).Ok());
    EXPECT_TRUE(StreamedSound(m_Document.Snapshot()).Ok());
}

} // namespace
