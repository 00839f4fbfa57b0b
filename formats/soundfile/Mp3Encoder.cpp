#include "Mp3Encoder.h"

#include <lame/lame.h>

#include <memory>

namespace {

// VBR at LAME's second-best quality, -V2, its standard setting for music.
constexpr float kVbrQuality = 2.0f;
constexpr int kFramesPerBlock = 4096;

struct LameClose {
    void operator()(lame_global_flags* flags) const { lame_close(flags); }
};
using Lame = std::unique_ptr<lame_global_flags, LameClose>;

Lame Open(int sampleRate, int channels, int lowpassHz)
{
    Lame lame(lame_init());
    if (!lame)
        return lame;
    lame_set_in_samplerate(lame.get(), sampleRate);
    lame_set_num_channels(lame.get(), channels);
    lame_set_mode(lame.get(), channels == 1 ? MONO : JOINT_STEREO);
    lame_set_VBR(lame.get(), vbr_default);
    lame_set_VBR_quality(lame.get(), kVbrQuality);
    // The first frame is kept for the tag that gives decoders the exact length.
    lame_set_bWriteVbrTag(lame.get(), 1);
    if (lowpassHz > 0)
        lame_set_lowpassfreq(lame.get(), lowpassHz);
    if (lame_init_params(lame.get()) < 0)
        lame.reset();
    return lame;
}

// Worst case of LAME's output for a block: 1.25 times its samples and 7200 bytes.
std::size_t RoomFor(int frames)
{
    return static_cast<std::size_t>(frames) * 5 / 4 + 7200;
}

} // namespace

EncodedSound Mp3Encoder::Encode(std::span<const float> samples, int sampleRate, int channels, int lowpassHz)
{
    EncodedSound encoded;
    Lame lame = Open(sampleRate, channels, lowpassHz);
    if (!lame) {
        encoded.Error = "LAME cannot encode this sound as MP3";
        return encoded;
    }
    std::vector<unsigned char>& bytes = encoded.Bytes;
    std::vector<unsigned char> block(RoomFor(kFramesPerBlock));
    const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
    for (std::size_t done = 0; done < frames; done += kFramesPerBlock) {
        const int count = static_cast<int>(std::min<std::size_t>(kFramesPerBlock, frames - done));
        const float* from = samples.data() + done * static_cast<std::size_t>(channels);
        const int made = channels == 1
                             ? lame_encode_buffer_ieee_float(lame.get(), from, from, count, block.data(),
                                                             static_cast<int>(block.size()))
                             : lame_encode_buffer_interleaved_ieee_float(lame.get(), from, count, block.data(),
                                                                         static_cast<int>(block.size()));
        if (made < 0) {
            encoded.Error = "LAME failed to encode the sound as MP3 (" + std::to_string(made) + ")";
            encoded.Bytes.clear();
            return encoded;
        }
        bytes.insert(bytes.end(), block.begin(), block.begin() + made);
    }
    const int flushed = lame_encode_flush(lame.get(), block.data(), static_cast<int>(block.size()));
    if (flushed > 0)
        bytes.insert(bytes.end(), block.begin(), block.begin() + flushed);
    // The tag frame takes the place LAME kept for it at the start.
    std::vector<unsigned char> tag(RoomFor(0));
    const std::size_t tagSize = lame_get_lametag_frame(lame.get(), tag.data(), tag.size());
    if (tagSize > 0 && tagSize <= bytes.size() && tagSize <= tag.size())
        std::copy(tag.begin(), tag.begin() + static_cast<std::ptrdiff_t>(tagSize), bytes.begin());
    if (bytes.empty())
        encoded.Error = "LAME wrote no MP3 file of the sound";
    return encoded;
}
