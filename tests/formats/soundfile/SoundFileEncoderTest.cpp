/*
 * Encodes generated sounds in memory with SoundFileEncoder, decodes the bytes again through
 * libsndfile, and compares what comes back with what went in. DecodedFloats is the path back: it
 * serves the encoded bytes to libsndfile through callbacks on one shared static reader, so two
 * decodings must not run at once. Float WAV is held to exact equality, while the lossy kinds are
 * judged by sample rate, length and RmsOf's level in windows away from the ends. The sounds are
 * mono, and DecodedFloats relies on that. One table test stands apart and checks which file
 * extensions select an encoded kind.
 */
#include "formats/soundfile/SoundFileEncoder.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

TEST(EncodedKindForPath, OnlyTheLibrarysExtensionsLeaveTheProgramsOwnWav)
{
    struct Case {
        const char* Path;
        std::optional<SoundFileKind> Kind;
    };
    // The last extension decides, in upper or lower case: "a.flac.wav" gives no kind because it
    // ends in .wav. A bare "flac" and the dot file ".mp3" have no extension at all, so they give
    // none either.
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
    // Not owned: the vector has to outlive the reading, which holds here because the file is
    // closed before DecodedFloats returns.
    const std::vector<unsigned char>* Bytes;
    sf_count_t Position = 0;
};

// Full scale is 1.0 when normalised; else the file's own units (32768 for 16-bit ones).
std::vector<float> DecodedFloats(const std::vector<unsigned char>& bytes, SF_INFO& info, bool normalised = false)
{
    // Static, so that the lambdas below can use it without a capture; only captureless lambdas
    // convert to the plain function pointers libsndfile takes. The next line resets it, so no call
    // starts at the position the last one left.
    static Reader reader;
    reader = Reader{&bytes, 0};
    SF_VIRTUAL_IO io{};
    io.get_filelen = [](void*) { return static_cast<sf_count_t>(reader.Bytes->size()); };
    io.seek = [](sf_count_t offset, int whence, void*) {
        reader.Position = (whence == SEEK_SET ? 0 : whence == SEEK_CUR ? reader.Position : static_cast<sf_count_t>(reader.Bytes->size())) + offset;
        return reader.Position;
    };
    io.read = [](void* out, sf_count_t count, void*) {
        // A read near the end is cut to the bytes that are left: with 100 bytes, position 90 and a
        // count of 64, 10 are copied. At the end it gives 0, which libsndfile takes as the end of
        // the file.
        const sf_count_t n = std::min<sf_count_t>(count, static_cast<sf_count_t>(reader.Bytes->size()) - reader.Position);
        std::memcpy(out, reader.Bytes->data() + reader.Position, static_cast<std::size_t>(n));
        reader.Position += n;
        return n;
    };
    io.write = [](const void*, sf_count_t, void*) { return sf_count_t{0}; };
    io.tell = [](void*) { return reader.Position; };
    info = SF_INFO{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, nullptr);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    if (!file)
        return {};
    // libsndfile normalises floats unless told otherwise, so the file's own units have to be asked
    // for, and before the first read.
    sf_command(file, SFC_SET_NORM_FLOAT, nullptr, normalised ? SF_TRUE : SF_FALSE);
    // A FLAC stream of no samples counts as one of unknown length: read to the end.
    std::vector<float> samples;
    // The block has room for 4096 frames of one channel, and the insert below takes n frames as n
    // samples. Both hold for mono only; a stereo sound would need twice the room and n times the
    // channels.
    float block[4096];
    for (sf_count_t n; (n = sf_readf_float(file, block, 4096)) > 0;)
        samples.insert(samples.end(), block, block + n);
    sf_close(file);
    return samples;
}

TEST(SoundFileEncoder, FloatWavKeepsEveryValueExactlyBeyondFullScaleToo)
{
    // 1/8388608 is 2^-23, the smallest step of 24-bit samples, and 1.75 and -2.0 lie beyond full
    // scale. Rounding to integers or clipping on the way would therefore break the exact
    // comparison below.
    const std::vector<float> values = {0.0f, 1.0f / 8388608.0f, -0.5f, 1.75f, -2.0f, 0.1f};
    const EncodedSound encoded = SoundFileEncoder::Encode(SoundFileKind::WavFloat, std::span<const float>(values), 44100);
    ASSERT_TRUE(encoded.Ok()) << encoded.Error.value_or("");
    SF_INFO info;
    EXPECT_EQ(DecodedFloats(encoded.Bytes, info), values);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
}

TEST(SoundFileEncoder, EveryKindIsWrittenAndOpusIsResampledTo48000Hz)
{
    std::vector<short> samples(4410);
    // A sawtooth from -15000 to 14700 that repeats every 100 samples, which is 441 Hz at 44100 Hz;
    // the whole sound lasts a tenth of a second.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<short>((i % 100) * 300 - 15000);
    for (SoundFileKind kind : {SoundFileKind::Wav16, SoundFileKind::Flac, SoundFileKind::OggVorbis,
                               SoundFileKind::OggOpus, SoundFileKind::Mp3}) {
        SCOPED_TRACE(std::string(SoundFileKindName(kind)));
        // Asked before encoding, so that a kind this libsndfile cannot write stops the test here
        // with its reason.
        ASSERT_EQ(SoundFileEncoder::CannotWrite(kind), std::nullopt);
        const EncodedSound encoded = SoundFileEncoder::Encode(kind, std::span<const short>(samples), 44100);
        ASSERT_TRUE(encoded.Ok()) << encoded.Error.value_or("");
        SF_INFO info;
        const std::vector<float> decoded = DecodedFloats(encoded.Bytes, info);
        EXPECT_EQ(info.samplerate, kind == SoundFileKind::OggOpus ? 48000 : 44100);
        EXPECT_EQ(info.channels, 1);
    }
}

// The root mean square of samples [first, first + count).
double RmsOf(const std::vector<float>& samples, std::size_t first, std::size_t count)
{
    double sum = 0.0;
    for (std::size_t i = first; i < first + count && i < samples.size(); ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    // Divides by the count asked for, even when the samples end sooner, so missing ones weigh as
    // silence. A window only half filled reads about 3 dB low, which the 0.5 dB limit below
    // catches.
    return std::sqrt(sum / static_cast<double>(count));
}

// A long sound once crashed the Ogg Vorbis writer (libvorbis took the whole sound at once);
// ten minutes is well past that, and each kind must keep the tone to its end.
TEST(SoundFileEncoder, EveryKindWritesTenMinutesWholeWithTheToneToTheEnd)
{
    constexpr int kRate = 44100;
    constexpr std::size_t kFrames = 10 * 60 * kRate;
    constexpr double kAmplitude = 0.5;
    std::vector<short> samples(kFrames);
    for (std::size_t i = 0; i < kFrames; ++i)
        samples[i] = static_cast<short>(std::lround(kAmplitude * 32767.0 * std::sin(2.0 * M_PI * 441.0 * i / kRate)));
    // The RMS of a sine is its amplitude over the square root of 2, here about 0.354. It compares
    // directly with the decoded samples because they are read normalised, with full scale at 1.0.
    const double toneRms = kAmplitude / std::sqrt(2.0);
    for (SoundFileKind kind : {SoundFileKind::Wav16, SoundFileKind::Flac, SoundFileKind::OggVorbis,
                               SoundFileKind::OggOpus, SoundFileKind::Mp3}) {
        SCOPED_TRACE(std::string(SoundFileKindName(kind)));
        const EncodedSound encoded = SoundFileEncoder::Encode(kind, std::span<const short>(samples), kRate);
        ASSERT_TRUE(encoded.Ok()) << encoded.Error.value_or("");
        SF_INFO info;
        const std::vector<float> decoded = DecodedFloats(encoded.Bytes, info, true);
        const double rate = kind == SoundFileKind::OggOpus ? 48000.0 : kRate;
        // For Opus 26460000 * 48000 / 44100 = 28800000 frames; the other kinds keep 26460000.
        const double expected = static_cast<double>(kFrames) * rate / kRate;
        // The lossy encoders may add a frame of their own at either end.
        EXPECT_NEAR(static_cast<double>(decoded.size()), expected, 2.0 * 1152) << "frames";
        const std::size_t second = static_cast<std::size_t>(rate);
        // Starts two seconds before the expected end, so the window measured covers 598 s to 599
        // s. The second left after it keeps padding or a slightly shorter decoding out of the
        // level.
        const std::size_t lastSecond = static_cast<std::size_t>(expected) - 2 * second;
        EXPECT_NEAR(20.0 * std::log10(RmsOf(decoded, lastSecond, second) / toneRms), 0.0, 0.5) << "dB near the end";
        EXPECT_NEAR(20.0 * std::log10(RmsOf(decoded, second, second) / toneRms), 0.0, 0.5) << "dB near the start";
    }
}

// The resampling to 48000 Hz must keep every tone's level, up to where Opus itself begins to
// roll off (20 kHz loses 0.8 dB in the encoder, whatever the resampler).
TEST(SoundFileEncoder, OpusKeepsTheLevelOfEveryToneUpTo19kHz)
{
    constexpr int kRate = 44100;
    constexpr double kAmplitude = 0.25;
    for (double frequencyHz : {50.0, 440.0, 4000.0, 12000.0, 17000.0, 19000.0}) {
        SCOPED_TRACE(frequencyHz);
        std::vector<float> tone(2 * kRate);
        for (std::size_t i = 0; i < tone.size(); ++i)
            tone[i] = static_cast<float>(kAmplitude * std::sin(2.0 * M_PI * frequencyHz * i / kRate));
        const EncodedSound encoded = SoundFileEncoder::Encode(SoundFileKind::OggOpus, std::span<const float>(tone), kRate);
        ASSERT_TRUE(encoded.Ok()) << encoded.Error.value_or("");
        SF_INFO info;
        const std::vector<float> decoded = DecodedFloats(encoded.Bytes, info, true);
        // The window runs from 0.5 s to 1.5 s of the two seconds at 48000 Hz, clear of the
        // encoder's start and end. The limit of 0.1 dB is a little over 1 percent of the
        // amplitude.
        const double levelDb = 20.0 * std::log10(RmsOf(decoded, 24000, 48000) / (kAmplitude / std::sqrt(2.0)));
        EXPECT_NEAR(levelDb, 0.0, 0.1);
    }
}

TEST(SoundFileEncoder, AnEmptySoundIsAValidFileOrAnErrorButNeverAnEmptyFile)
{
    for (SoundFileKind kind : {SoundFileKind::Wav16, SoundFileKind::Flac, SoundFileKind::OggVorbis,
                               SoundFileKind::OggOpus, SoundFileKind::Mp3}) {
        SCOPED_TRACE(std::string(SoundFileKindName(kind)));
        const EncodedSound encoded = SoundFileEncoder::Encode(kind, std::span<const short>(), 44100);
        // The two lossless kinds can hold a sound of no samples, so they must succeed and decode
        // to nothing. The lossy ones must refuse with a message naming the empty sound, and hand
        // back no bytes.
        const bool lossless = kind == SoundFileKind::Wav16 || kind == SoundFileKind::Flac;
        EXPECT_EQ(encoded.Ok(), lossless) << encoded.Error.value_or("");
        if (!encoded.Ok()) {
            EXPECT_NE(encoded.Error->find("empty sound"), std::string::npos) << encoded.Error.value_or("");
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
