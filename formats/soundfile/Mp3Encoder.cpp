/*
 * Encodes float samples as a VBR MP3 with LAME. EncodeFrames does the work for both entry points:
 * it opens the library before any other LAME call, pulls blocks from a sample source, passes the
 * bytes to Append, flushes the encoder and last puts the tag frame over the start of the output.
 * Encode supplies a memory buffer for this and EncodeInto an open file, so the two differ in their
 * callbacks and in how they report errors.
 */
#include "Mp3Encoder.h"

#include "CodecLibraries.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// VBR at LAME's second-best quality, -V2, its standard setting for music.
constexpr float kVbrQuality = 2.0f;
constexpr int kFramesPerBlock = 4096;

// Closes through the opened library's table; unique_ptr skips the call for null.
struct LameClose {
    void operator()(lame_global_flags* flags) const { Mp3Lame().lame_close(flags); }
};
using Lame = std::unique_ptr<lame_global_flags, LameClose>;

// Gives an empty pointer when LAME cannot start or refuses the settings. All settings must come
// before lame_init_params, which puts them into effect.
Lame Open(int sampleRate, int channels, int lowpassHz)
{
    Lame lame(Mp3Lame().lame_init());
    if (!lame)
        return lame;
    Mp3Lame().lame_set_in_samplerate(lame.get(), sampleRate);
    Mp3Lame().lame_set_num_channels(lame.get(), channels);
    Mp3Lame().lame_set_mode(lame.get(), channels == 1 ? MONO : JOINT_STEREO);
    Mp3Lame().lame_set_VBR(lame.get(), vbr_default);
    Mp3Lame().lame_set_VBR_quality(lame.get(), kVbrQuality);
    // The first frame is kept for the tag that gives decoders the exact length.
    Mp3Lame().lame_set_bWriteVbrTag(lame.get(), 1);
    if (lowpassHz > 0)
        Mp3Lame().lame_set_lowpassfreq(lame.get(), lowpassHz);
    if (Mp3Lame().lame_init_params(lame.get()) < 0)
        lame.reset();
    return lame;
}

// Worst case of LAME's output for a block: 1.25 times its samples and 7200 bytes.
std::size_t RoomFor(int frames)
{
    // 4096 frames get 5120 + 7200 = 12320 bytes; 0 frames get the 7200 used for the tag.
    return static_cast<std::size_t>(frames) * 5 / 4 + 7200;
}

// Where the encoded bytes go: appended, and the tag frame put over the file's first bytes.
struct Mp3Output {
    std::function<bool(const unsigned char* bytes, std::size_t size)> Append;
    std::function<bool(const unsigned char* bytes, std::size_t size)> PutTag;
    std::size_t Written = 0;
};

// Encodes the frames from the source, kFramesPerBlock at a time; the error when it cannot.
std::optional<std::string> EncodeFrames(const SampleSource<float>& source, std::size_t frames, int sampleRate,
                                        int channels, int lowpassHz, Mp3Output& output)
{
    if (!OpenLameLibrary())
        return "cannot write MP3: " + CannotLoadText(kLameModule);
    Lame lame = Open(sampleRate, channels, lowpassHz);
    if (!lame)
        return "LAME cannot encode this sound as MP3";
    std::vector<unsigned char> block(RoomFor(kFramesPerBlock));
    std::vector<float> samples(static_cast<std::size_t>(kFramesPerBlock) * static_cast<std::size_t>(channels));
    // LAME holds samples back and may give 0 bytes for a block, which is no failure and needs no
    // Append.
    const auto append = [&output](const unsigned char* bytes, int size) {
        output.Written += static_cast<std::size_t>(size);
        return size <= 0 || output.Append(bytes, static_cast<std::size_t>(size));
    };
    for (std::size_t done = 0; done < frames; done += kFramesPerBlock) {
        // 10000 frames come as 4096, 4096 and 1808.
        const int count = static_cast<int>(std::min<std::size_t>(kFramesPerBlock, frames - done));
        const float* from = samples.data();
        if (!source(samples.data(), static_cast<std::size_t>(count) * static_cast<std::size_t>(channels)))
            return "the sound could not be made";
        // The mono call wants a left and a right buffer, so it gets the same one twice. Two
        // channels go in interleaved, and count is in frames in both cases.
        const int made = channels == 1
                             ? Mp3Lame().lame_encode_buffer_ieee_float(lame.get(), from, from, count, block.data(),
                                                             static_cast<int>(block.size()))
                             : Mp3Lame().lame_encode_buffer_interleaved_ieee_float(
                                   lame.get(), from, count, block.data(), static_cast<int>(block.size()));
        if (made < 0)
            return "LAME failed to encode the sound as MP3 (" + std::to_string(made) + ")";
        if (!append(block.data(), made))
            return "cannot write the MP3 file";
    }
    // Brings out what LAME still held back; it must come before the tag, which describes the
    // finished stream.
    const int flushed = Mp3Lame().lame_encode_flush(lame.get(), block.data(), static_cast<int>(block.size()));
    if (flushed > 0 && !append(block.data(), flushed))
        return "cannot write the MP3 file";
    // The tag frame takes the place LAME kept for it at the start.
    std::vector<unsigned char> tag(RoomFor(0));
    const std::size_t tagSize = Mp3Lame().lame_get_lametag_frame(lame.get(), tag.data(), tag.size());
    // LAME returns the size it needs when the buffer is too small, without filling it, hence the
    // check against the tag buffer. The tag must not be longer than Written either, as PutTag
    // overwrites bytes already there.
    if (tagSize > 0 && tagSize <= output.Written && tagSize <= tag.size() && !output.PutTag(tag.data(), tagSize))
        return "cannot write the MP3 file";
    if (output.Written == 0)
        return "LAME wrote no MP3 file of the sound";
    return std::nullopt;
}

bool WriteAt(int file, const unsigned char* bytes, std::size_t size, off_t offset, int& error)
{
    while (size > 0) {
        // pwrite may take only part of the bytes, so the loop goes on from where it stopped, and
        // an interrupted call is repeated. A result of 0 sets no errno and is reported as EIO,
        // which also keeps the loop from running forever.
        const ssize_t n = ::pwrite(file, bytes, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

} // namespace

EncodedSound Mp3Encoder::Encode(std::span<const float> samples, int sampleRate, int channels, int lowpassHz)
{
    EncodedSound encoded;
    std::vector<unsigned char>& bytes = encoded.Bytes;
    Mp3Output output;
    output.Append = [&bytes](const unsigned char* from, std::size_t size) {
        bytes.insert(bytes.end(), from, from + size);
        return true;
    };
    output.PutTag = [&bytes](const unsigned char* from, std::size_t size) {
        std::copy(from, from + size, bytes.begin());
        return true;
    };
    // Keeps the source's place between calls, as each block continues where the last one ended.
    std::size_t done = 0;
    const SampleSource<float> source = [&](float* to, std::size_t items) {
        std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(done), items, to);
        done += items;
        return true;
    };
    const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
    encoded.Error = EncodeFrames(source, frames, sampleRate, channels, lowpassHz, output);
    // A failure midway may leave bytes behind, which must not pass for a finished file.
    if (!encoded.Ok())
        encoded.Bytes.clear();
    return encoded;
}

std::optional<FileEncodingError> Mp3Encoder::EncodeInto(int file, const SampleSource<float>& source, long long frames,
                                                        int sampleRate, int channels, int lowpassHz)
{
    // Stays 0 unless a write fails, so it tells a file error from one of the encoder.
    int error = 0;
    off_t end = 0;
    Mp3Output output;
    output.Append = [&](const unsigned char* from, std::size_t size) {
        if (!WriteAt(file, from, size, end, error))
            return false;
        end += static_cast<off_t>(size);
        return true;
    };
    // Written at offset 0, and end stays where it is.
    output.PutTag = [&](const unsigned char* from, std::size_t size) { return WriteAt(file, from, size, 0, error); };
    std::optional<std::string> encoded =
        EncodeFrames(source, static_cast<std::size_t>(frames), sampleRate, channels, lowpassHz, output);
    return EncodingFailure(error, std::move(encoded));
}
