/*
 * Brings a mix's peak to the level its file kind wants and hands it to the encoder, either from a
 * whole mix in memory or from a MixStream read as the file is written. The kinds that are not
 * lossy are scaled once from the peak. A lossy kind is encoded, decoded again and, when the
 * decoded peak passes the ceiling, encoded anew from the mix at a lower level. The memory and
 * stream paths repeat the same formulas, which must stay in step for both to give the same bytes.
 */
#include "MixEncoding.h"

#include "Mp3Encoder.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

// 2^23 - 1, used for both signs, so that a peak of either sign reaches the same magnitude and
// -8388608 never occurs.
constexpr double kPcm24FullScale = 8388607.0;
// Each further try aims this far below full scale, in dB, beyond what the decoding passed it.
constexpr double kRetryMarginDb = 0.3;
// The decoded file must stay this far below full scale: decoders differ in their last bits.
constexpr double kDecodedCeilingDb = -0.1;
// After the last try its encoding is kept, whatever its decoded peak.
constexpr int kMostTries = 4;

double PeakOf(std::span<const float> mix)
{
    double peak = 0.0;
    for (float value : mix)
        peak = std::max(peak, static_cast<double>(std::abs(value)));
    return peak;
}

std::vector<float> Scaled(std::span<const float> mix, double factor)
{
    std::vector<float> scaled(mix.size());
    std::transform(mix.begin(), mix.end(), scaled.begin(),
                   [factor](float value) { return static_cast<float>(value * factor); });
    return scaled;
}

// Ogg Vorbis at libsndfile's usual quality keeps 18.8 kHz and loses 19.5 kHz; at its best it
// keeps everything below 22 kHz.
constexpr double kVorbisUsualTopHz = 18500.0;
constexpr double kVorbisBestLevel = 0.0;
// LAME's lowpass starts this far above the highest tone, so that its slope leaves the tone whole.
constexpr double kMp3LowpassMarginHz = 500.0;
// Below this LAME's own lowpass (17.5 kHz at -V2) already keeps the tone.
constexpr double kMp3OwnLowpassHz = 16500.0;
constexpr double kOpusTopHz = 20000.0;
constexpr double kEveryToneHz = 22050.0;

double DbToGain(double db)
{
    // -1 dB gives about 0.891, -0.1 dB about 0.989.
    return std::pow(10.0, db / 20.0);
}

// One encoding of the scaled mix, with the settings that keep the highest tone.
EncodedSound EncodeOnce(SoundFileKind kind, std::span<const float> scaled, int sampleRate, int channels,
                        double highestToneHz)
{
    if (kind == SoundFileKind::Mp3) {
        // A tone of 17000 Hz asks for a lowpass at 17500 Hz, while one near the top is held to
        // kHighestLowpassHz. 0 leaves the choice to LAME.
        const int lowpass = highestToneHz > kMp3OwnLowpassHz
                                ? static_cast<int>(std::min<double>(Mp3Encoder::kHighestLowpassHz,
                                                                    highestToneHz + kMp3LowpassMarginHz))
                                : 0;
        return Mp3Encoder::Encode(scaled, sampleRate, channels, lowpass);
    }
    const bool best = kind == SoundFileKind::OggVorbis && highestToneHz > kVorbisUsualTopHz;
    const double level = best ? kVorbisBestLevel : -1.0;
    return SoundFileEncoder::Encode(kind, scaled, sampleRate, channels, level);
}

double Pcm24Scale(double peak)
{
    // A silent mix has the peak 0; the scale of 0 avoids the division and keeps it silent.
    return peak > 0.0 ? kPcm24FullScale / peak : 0.0;
}

int ToPcm24(float value, double scale)
{
    // With a peak of 0.5 the scale is 16777214, and 0.25 becomes 4194303.5, which the default
    // rounding mode takes to the even 4194304. The clamp holds back a value that exceeds the given
    // peak.
    return static_cast<int>(std::clamp(std::nearbyint(value * scale), -kPcm24FullScale, kPcm24FullScale));
}

// The mix's values times factor, in single precision as Scaled makes them.
SampleSource<float> ScaledSource(const MixStream& mix, double factor)
{
    // The mix is held by reference and must outlive the source. Filling and scaling both happen in
    // the caller's buffer, so no second one is needed.
    return [&mix, factor](float* to, std::size_t items) {
        if (!mix.Fill(to, items))
            return false;
        std::transform(to, to + items, to, [factor](float value) { return static_cast<float>(value * factor); });
        return true;
    };
}

std::optional<FileEncodingError> EncodeOnceInto(int file, SoundFileKind kind, const MixStream& mix, double factor,
                                                double highestToneHz)
{
    const SampleSource<float> scaled = ScaledSource(mix, factor);
    const long long items = mix.Frames * mix.Channels;
    if (kind == SoundFileKind::Mp3) {
        const int lowpass = highestToneHz > kMp3OwnLowpassHz
                                ? static_cast<int>(std::min<double>(Mp3Encoder::kHighestLowpassHz,
                                                                    highestToneHz + kMp3LowpassMarginHz))
                                : 0;
        return Mp3Encoder::EncodeInto(file, scaled, mix.Frames, mix.RateHz, mix.Channels, lowpass);
    }
    const bool best = kind == SoundFileKind::OggVorbis && highestToneHz > kVorbisUsualTopHz;
    const double level = best ? kVorbisBestLevel : -1.0;
    return SoundFileEncoder::EncodeInto(file, kind, scaled, items, mix.RateHz, mix.Channels, level);
}

std::optional<FileEncodingError> WriteLossyInto(int file, SoundFileKind kind, const MixStream& mix,
                                                double highestToneHz)
{
    double targetDb = kLossyPeakDb;
    for (int attempt = 0; attempt < kMostTries; ++attempt) {
        // A shorter new encoding would otherwise leave the tail of the earlier one in the file.
        if (::ftruncate(file, 0) != 0)
            return FileEncodingError{FileError{errno}, {}};
        // The last pass has read the mix to its end, so each try must go back to the first frame.
        mix.Restart();
        const double factor = mix.Peak > 0.0 ? DbToGain(targetDb) / mix.Peak : 0.0;
        const std::optional<FileEncodingError> failure = EncodeOnceInto(file, kind, mix, factor, highestToneHz);
        if (failure)
            return failure;
        const std::optional<double> decoded = SoundFileEncoder::DecodedPeak(file, mix.Frames, mix.RateHz);
        // Without a decoded peak there is nothing to compare, and the file stands as written.
        if (!decoded || *decoded <= DbToGain(kDecodedCeilingDb))
            return std::nullopt;
        // A decoded peak of 1.1 is 0.83 dB above full scale, so the target falls by 0.83 + 0.1 +
        // 0.3 = 1.23 dB, from -1 to -2.23. This line is reached only above the ceiling, so each
        // step is more than 0.3 dB.
        targetDb -= 20.0 * std::log10(*decoded) - kDecodedCeilingDb + kRetryMarginDb;
    }
    return std::nullopt;
}

} // namespace

std::optional<FileEncodingError> WriteMixInto(int file, SoundFileKind kind, const MixStream& mix, double highestToneHz)
{
    if (IsLossyKind(kind))
        return WriteLossyInto(file, kind, mix, highestToneHz);
    mix.Restart();
    const long long items = mix.Frames * mix.Channels;
    if (kind == SoundFileKind::Wav24 || kind == SoundFileKind::Flac24) {
        const double scale = Pcm24Scale(mix.Peak);
        // Lives outside the lambda so that later calls reuse its memory.
        std::vector<float> values;
        const SampleSource<int> pcm = [&](int* to, std::size_t count) {
            values.resize(count);
            if (!mix.Fill(values.data(), count))
                return false;
            std::transform(values.begin(), values.end(), to, [scale](float value) { return ToPcm24(value, scale); });
            return true;
        };
        return SoundFileEncoder::Encode24Into(file, kind, pcm, items, mix.RateHz, mix.Channels);
    }
    // The peak becomes 1.0, and a silent mix stays at 0.
    const SampleSource<float> scaled = ScaledSource(mix, mix.Peak > 0.0 ? 1.0 / mix.Peak : 0.0);
    return SoundFileEncoder::EncodeInto(file, kind, scaled, items, mix.RateHz, mix.Channels);
}

std::vector<int> MixToPcm24(std::span<const float> mix)
{
    const double peak = PeakOf(mix);
    const double scale = Pcm24Scale(peak);
    std::vector<int> samples(mix.size());
    std::transform(mix.begin(), mix.end(), samples.begin(), [scale](float value) { return ToPcm24(value, scale); });
    return samples;
}

std::vector<float> MixToFloat(std::span<const float> mix)
{
    const double peak = PeakOf(mix);
    return Scaled(mix, peak > 0.0 ? 1.0 / peak : 0.0);
}

double HighestCarriedHz(SoundFileKind kind)
{
    if (kind == SoundFileKind::Mp3)
        return Mp3Encoder::kHighestLowpassHz;
    if (kind == SoundFileKind::OggOpus)
        return kOpusTopHz;
    return kEveryToneHz;
}

EncodedSound EncodeLossyMix(SoundFileKind kind, std::span<const float> mix, int sampleRate, int channels,
                            double highestToneHz)
{
    const double peak = PeakOf(mix);
    double targetDb = kLossyPeakDb;
    EncodedSound encoded;
    for (int attempt = 0; attempt < kMostTries; ++attempt) {
        // Scaled from the original mix on each try, since targetDb is a level for the mix's own
        // peak, not a step from the try before.
        const std::vector<float> scaled = Scaled(mix, peak > 0.0 ? DbToGain(targetDb) / peak : 0.0);
        encoded = EncodeOnce(kind, std::span<const float>(scaled), sampleRate, channels, highestToneHz);
        if (!encoded.Ok())
            return encoded;
        // DecodedPeak is given frames, not values: a stereo mix of 88200 values counts 44100.
        const std::optional<double> decoded = SoundFileEncoder::DecodedPeak(
            encoded.Bytes, static_cast<long long>(mix.size()) / channels, sampleRate);
        if (!decoded || *decoded <= DbToGain(kDecodedCeilingDb))
            return encoded;
        targetDb -= 20.0 * std::log10(*decoded) - kDecodedCeilingDb + kRetryMarginDb;
    }
    return encoded;
}
