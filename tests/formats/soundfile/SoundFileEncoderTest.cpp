/*
 * Encodes short sounds in memory with SoundFileEncoder and checks the bytes by decoding them again
 * with libsndfile, so no sound goes through a file on disk. The choice of a kind by file name is
 * checked separately, from a table of paths. DecodedFloats returns the samples and fills in the
 * rate, channels and format that libsndfile found. It keeps its read position in one static
 * object, so two decodes must not overlap.
 */
#include "formats/soundfile/SoundFileEncoder.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cstring>
#include <vector>

namespace {

TEST(EncodedKindForPath, OnlyTheLibrarysExtensionsLeaveTheProgramsOwnWav)
{
    struct Case {
        const char* Path;
        std::optional<SoundFileKind> Kind;
    };
    // Case does not matter and the last extension decides, so a.flac.wav gives no kind. A dot in a
    // directory name is not taken for an extension, and neither is a name that consists of nothing
    // else, like .mp3.
    const Case cases[] = {
        {"a.flac", SoundFileKind::Flac},     {"dir.x/A.FLAC", SoundFileKind::Flac},
        {"a.ogg", SoundFileKind::OggVorbis}, {"a.oga", SoundFileKind::OggVorbis},
        {"a.Opus", SoundFileKind::OggOpus},  {"a.mp3", SoundFileKind::Mp3},
        {"a.wav", std::nullopt},             {"a.WAV", std::nullopt},
        {"a", std::nullopt},                 {"flac", std::nullopt},
        {"a.flac.wav", std::nullopt},        {"a.aiff", std::nullopt},
        {".mp3", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        EXPECT_EQ(EncodedKindForPath(c.Path), c.Kind);
    }
}

// Reads encoded bytes back through libsndfile from memory.
struct Reader {
    // Borrowed from the caller, whose vector must outlive the decoding.
    const std::vector<unsigned char>* Bytes;
    sf_count_t Position = 0;
};

std::vector<float> DecodedFloats(const std::vector<unsigned char>& bytes, SF_INFO& info)
{
    // libsndfile takes plain function pointers, so the lambdas below cannot capture; they can
    // still name a static object. It is set afresh on each call, or a second decode would go on in
    // the old bytes.
    static Reader reader;
    reader = Reader{&bytes, 0};
    SF_VIRTUAL_IO io{};
    io.get_filelen = [](void*) { return static_cast<sf_count_t>(reader.Bytes->size()); };
    io.seek = [](sf_count_t offset, int whence, void*) {
        reader.Position = (whence == SEEK_SET ? 0 : whence == SEEK_CUR ? reader.Position : static_cast<sf_count_t>(reader.Bytes->size())) + offset;
        return reader.Position;
    };
    io.read = [](void* out, sf_count_t count, void*) {
        // Cut to what is left: 10 bytes asked for with 4 remaining gives 4, and at the end the
        // result is 0.
        const sf_count_t n = std::min<sf_count_t>(count, static_cast<sf_count_t>(reader.Bytes->size()) - reader.Position);
        std::memcpy(out, reader.Bytes->data() + reader.Position, static_cast<std::size_t>(n));
        reader.Position += n;
        return n;
    };
    io.write = [](const void*, sf_count_t, void*) { return sf_count_t{0}; };
    io.tell = [](void*) { return reader.Position; };
    // libsndfile expects a zero format field when it opens a file that describes itself.
    info = SF_INFO{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, nullptr);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    if (!file)
        return {};
    sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_FALSE);
    // A FLAC stream of no samples counts as one of unknown length: read to the end.
    std::vector<float> samples;
    // The block holds 4096 frames for one channel only, and n counts frames, so this reads mono
    // sounds.
    float block[4096];
    for (sf_count_t n; (n = sf_readf_float(file, block, 4096)) > 0;)
        samples.insert(samples.end(), block, block + n);
    sf_close(file);
    return samples;
}

TEST(SoundFileEncoder, FloatWavKeepsEveryValueExactlyBeyondFullScaleToo)
{
    // 1/8388608 is the smallest step of 24-bit audio, 1.75 and -2.0 would clip in an integer
    // format, and 0.1f shows any rounding.
    const std::vector<float> values = {0.0f, 1.0f / 8388608.0f, -0.5f, 1.75f, -2.0f, 0.1f};
    const EncodedSound encoded = SoundFileEncoder::Encode(SoundFileKind::WavFloat, std::span<const float>(values), 44100);
    ASSERT_TRUE(encoded.Ok()) << encoded.Error;
    SF_INFO info;
    EXPECT_EQ(DecodedFloats(encoded.Bytes, info), values);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
}

TEST(SoundFileEncoder, EveryKindIsWrittenAndOpusIsResampledTo48000Hz)
{
    std::vector<short> samples(4410);
    // A sawtooth from -15000 to 14700 that repeats every 100 samples, 441 times a second. The sum
    // is unsigned and wraps for the first 50 steps; the cast to short brings back the negative
    // value.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<short>((i % 100) * 300 - 15000);
    for (SoundFileKind kind : {SoundFileKind::Wav16, SoundFileKind::Flac, SoundFileKind::OggVorbis,
                               SoundFileKind::OggOpus, SoundFileKind::Mp3}) {
        SCOPED_TRACE(std::string(SoundFileKindName(kind)));
        ASSERT_TRUE(SoundFileEncoder::CanWrite(kind));
        const EncodedSound encoded = SoundFileEncoder::Encode(kind, std::span<const short>(samples), 44100);
        ASSERT_TRUE(encoded.Ok()) << encoded.Error;
        SF_INFO info;
        const std::vector<float> decoded = DecodedFloats(encoded.Bytes, info);
        EXPECT_EQ(info.samplerate, kind == SoundFileKind::OggOpus ? 48000 : 44100);
        EXPECT_EQ(info.channels, 1);
    }
}

TEST(SoundFileEncoder, AnEmptySoundIsAValidFileOrAnErrorButNeverAnEmptyFile)
{
    for (SoundFileKind kind : {SoundFileKind::Wav16, SoundFileKind::Flac, SoundFileKind::OggVorbis,
                               SoundFileKind::OggOpus, SoundFileKind::Mp3}) {
        SCOPED_TRACE(std::string(SoundFileKindName(kind)));
        const EncodedSound encoded = SoundFileEncoder::Encode(kind, std::span<const short>(), 44100);
        // These two can store a header with no samples after it; the other kinds must refuse with
        // a reason and leave no bytes.
        const bool lossless = kind == SoundFileKind::Wav16 || kind == SoundFileKind::Flac;
        EXPECT_EQ(encoded.Ok(), lossless) << encoded.Error;
        if (!encoded.Ok()) {
            EXPECT_NE(encoded.Error.find("empty sound"), std::string::npos) << encoded.Error;
            EXPECT_TRUE(encoded.Bytes.empty());
            continue;
        }
        ASSERT_FALSE(encoded.Bytes.empty());
        if (kind == SoundFileKind::Flac || kind == SoundFileKind::Wav16) {
            SF_INFO info;
            EXPECT_TRUE(DecodedFloats(encoded.Bytes, info).empty());
        }
    }
}

} // namespace
