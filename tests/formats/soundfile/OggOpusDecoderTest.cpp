// The Ogg Opus decoder that finds the lossy peak while the file is written, held to libsndfile's
// reading of the same file: the same float frames bit for bit, and so the same peak, for files
// with the pre-skip longer than the sound, an end trimmed within a packet, many pages, an output
// gain and a decoding rate below 48 kHz (both set in the header as another writer would).

#include "formats/soundfile/OggOpusDecoder.h"
#include "formats/soundfile/OggOpusPeak.h"
#include "formats/soundfile/SoundFileEncoder.h"

#include <gtest/gtest.h>

#include <ogg/ogg.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

struct Memory {
    const std::vector<unsigned char>& Bytes;
    sf_count_t Position = 0;
};

sf_count_t Length(void* user) { return static_cast<sf_count_t>(static_cast<Memory*>(user)->Bytes.size()); }
sf_count_t Tell(void* user) { return static_cast<Memory*>(user)->Position; }
sf_count_t Write(const void*, sf_count_t, void*) { return 0; }

sf_count_t Seek(sf_count_t offset, int whence, void* user)
{
    Memory& memory = *static_cast<Memory*>(user);
    const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? memory.Position : Length(user);
    memory.Position = std::clamp<sf_count_t>(base + offset, 0, Length(user));
    return memory.Position;
}

sf_count_t Read(void* to, sf_count_t count, void* user)
{
    Memory& memory = *static_cast<Memory*>(user);
    const sf_count_t available = std::min(count, Length(user) - memory.Position);
    std::memcpy(to, memory.Bytes.data() + memory.Position, static_cast<std::size_t>(available));
    memory.Position += available;
    return available;
}

// Every frame libsndfile reads from the file, and its rate.
std::vector<float> LibsndfileFrames(const std::vector<unsigned char>& bytes, int& rateHz)
{
    Memory memory{bytes};
    SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
    SF_INFO info{};
    SNDFILE* sound = sf_open_virtual(&io, SFM_READ, &info, &memory);
    EXPECT_NE(sound, nullptr) << sf_strerror(nullptr);
    if (!sound)
        return {};
    rateHz = info.samplerate;
    std::vector<float> frames;
    std::vector<float> block(static_cast<std::size_t>(1000 * info.channels));
    for (sf_count_t got; (got = sf_readf_float(sound, block.data(), 1000)) > 0;)
        frames.insert(frames.end(), block.begin(), block.begin() + got * info.channels);
    sf_close(sound);
    return frames;
}

// Every frame the decoder gives, fed bytes in pieces of piece bytes.
std::vector<float> DecodedFrames(const std::vector<unsigned char>& bytes, std::size_t piece)
{
    std::vector<float> frames;
    const OggOpusDecoder* self = nullptr;
    OggOpusDecoder decoder([&](const float* values, int count) {
        frames.insert(frames.end(), values, values + static_cast<std::ptrdiff_t>(count) * self->Channels());
    });
    self = &decoder;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        decoder.Feed(bytes.data() + at, std::min(piece, bytes.size() - at));
    EXPECT_FALSE(decoder.Failed());
    EXPECT_TRUE(decoder.Ended());
    return frames;
}

// Sines and a little noise, up to 0.9 of full scale.
std::vector<float> Sound(long long frames, int channels, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    std::vector<float> values(static_cast<std::size_t>(frames * channels));
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double t = static_cast<double>(i / static_cast<std::size_t>(channels)) / 44100.0;
        values[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * (440.0 + 110.0 * (i % channels)) * t) +
                                       0.3 * std::sin(2 * M_PI * 5123.0 * t)) + noise(random);
    }
    return values;
}

// Sets the header's output gain (Q7.8 dB) and input rate, as another writer may, and the
// page's checksum to match.
void SetHeader(std::vector<unsigned char>& bytes, int gain, int inputRateHz)
{
    ASSERT_EQ(std::memcmp(bytes.data(), "OggS", 4), 0);
    ogg_page page{};
    page.header = bytes.data();
    page.header_len = 27 + bytes[26];
    page.body = bytes.data() + page.header_len;
    page.body_len = 19;
    unsigned char* head = page.body;
    ASSERT_EQ(std::memcmp(head, "OpusHead", 8), 0);
    for (int i = 0; i < 4; ++i)
        head[12 + i] = static_cast<unsigned char>(inputRateHz >> (8 * i));
    head[16] = static_cast<unsigned char>(gain & 0xFF);
    head[17] = static_cast<unsigned char>((gain >> 8) & 0xFF);
    ogg_page_checksum_set(&page);
}

TEST(OggOpusDecoder, GivesTheFramesLibsndfileReadsAndTheSamePeak)
{
    struct Case {
        const char* Name;
        long long Frames;
        int Channels;
        int Gain;        // Q7.8 dB, 0 as the program writes
        int InputRateHz; // as the program writes: 48000
    };
    const Case cases[] = {
        {"mono, 1 s", 44100, 1, 0, 48000},
        {"stereo, 2.5 s", 110250, 2, 0, 48000},
        {"shorter than the pre-skip", 100, 1, 0, 48000},
        {"an end within a packet", 44100 + 777, 2, 0, 48000},
        {"many pages", 20 * 44100 + 13, 1, 0, 48000},
        {"an output gain up", 44100, 2, 3 * 256, 48000},
        {"an output gain down", 44100, 1, -6 * 256 - 77, 48000},
        {"decoded at 16 kHz", 44100 + 5, 1, 0, 16000},
        {"decoded at 8 kHz", 30000, 2, 0, 8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<float> sound = Sound(c.Frames, c.Channels, 7);
        EncodedSound encoded = SoundFileEncoder::Encode(SoundFileKind::OggOpus, std::span<const float>(sound), 44100,
                                                        c.Channels);
        ASSERT_TRUE(encoded.Ok()) << *encoded.Error;
        if (c.Gain != 0 || c.InputRateHz != 48000)
            SetHeader(encoded.Bytes, c.Gain, c.InputRateHz);
        int rateHz = 0;
        const std::vector<float> expected = LibsndfileFrames(encoded.Bytes, rateHz);
        ASSERT_FALSE(expected.empty());
        for (std::size_t piece : {std::size_t(1), std::size_t(4096), encoded.Bytes.size()}) {
            const std::vector<float> decoded = DecodedFrames(encoded.Bytes, piece);
            ASSERT_EQ(decoded.size(), expected.size()) << "pieces of " << piece;
            EXPECT_EQ(std::memcmp(decoded.data(), expected.data(), decoded.size() * sizeof(float)), 0)
                << "pieces of " << piece;
        }
        // The peak of the frames the sound had before it was resampled, as the lossy check reads.
        for (long long frames : {c.Frames, c.Frames / 3}) {
            OggOpusPeak peak(frames, 44100);
            peak.Take(encoded.Bytes.data(), encoded.Bytes.size() / 2, 0);
            peak.Take(encoded.Bytes.data() + encoded.Bytes.size() / 2, encoded.Bytes.size() - encoded.Bytes.size() / 2,
                      static_cast<long long>(encoded.Bytes.size() / 2));
            const std::optional<double> found = peak.Finish();
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(*found, SoundFileEncoder::DecodedPeak(encoded.Bytes, frames, 44100).value());
        }
    }
}

TEST(OggOpusPeak, AWriteOutOfOrderOrAStreamNotUnderstoodLeavesThePeakToLibsndfile)
{
    const std::vector<float> sound = Sound(44100, 1, 3);
    const EncodedSound encoded =
        SoundFileEncoder::Encode(SoundFileKind::OggOpus, std::span<const float>(sound), 44100, 1);
    ASSERT_TRUE(encoded.Ok());
    const std::size_t half = encoded.Bytes.size() / 2;
    {
        OggOpusPeak peak(44100, 44100);
        peak.Take(encoded.Bytes.data(), half, 0);
        peak.Take(encoded.Bytes.data(), 10, 0); // a header written again
        peak.Take(encoded.Bytes.data() + half, encoded.Bytes.size() - half, static_cast<long long>(half));
        EXPECT_FALSE(peak.Finish().has_value());
    }
    {
        OggOpusPeak peak(44100, 44100);
        peak.Take(encoded.Bytes.data(), half, 0); // the file cut short: no last page
        EXPECT_FALSE(peak.Finish().has_value());
    }
    {
        std::vector<unsigned char> broken = encoded.Bytes;
        broken[half] ^= 0x55; // a page whose checksum fails: libogg skips it, libsndfile reads on
        OggOpusPeak peak(44100, 44100);
        peak.Take(broken.data(), broken.size(), 0);
        EXPECT_FALSE(peak.Finish().has_value());
    }
}

} // namespace
