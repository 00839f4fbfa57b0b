#include "MixEncoding.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPcm24FullScale = 8388607.0;
// Each further try aims this far below full scale, in dB, beyond what the decoding passed it.
constexpr double kRetryMarginDb = 0.3;
// The decoded file must stay this far below full scale: decoders differ in their last bits.
constexpr double kDecodedCeilingDb = -0.1;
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

double DbToGain(double db)
{
    return std::pow(10.0, db / 20.0);
}

} // namespace

std::vector<int> MixToPcm24(std::span<const float> mix)
{
    const double peak = PeakOf(mix);
    const double scale = peak > 0.0 ? kPcm24FullScale / peak : 0.0;
    std::vector<int> samples(mix.size());
    std::transform(mix.begin(), mix.end(), samples.begin(), [scale](float value) {
        return static_cast<int>(std::clamp(std::nearbyint(value * scale), -kPcm24FullScale, kPcm24FullScale));
    });
    return samples;
}

std::vector<float> MixToFloat(std::span<const float> mix)
{
    const double peak = PeakOf(mix);
    return Scaled(mix, peak > 0.0 ? 1.0 / peak : 0.0);
}

EncodedSound EncodeLossyMix(SoundFileKind kind, std::span<const float> mix, int sampleRate, int channels)
{
    const double peak = PeakOf(mix);
    double targetDb = kLossyPeakDb;
    EncodedSound encoded;
    for (int attempt = 0; attempt < kMostTries; ++attempt) {
        const std::vector<float> scaled = Scaled(mix, peak > 0.0 ? DbToGain(targetDb) / peak : 0.0);
        encoded = SoundFileEncoder::Encode(kind, std::span<const float>(scaled), sampleRate, channels);
        if (!encoded.Ok())
            return encoded;
        const std::optional<double> decoded = SoundFileEncoder::DecodedPeak(encoded.Bytes);
        if (!decoded || *decoded <= DbToGain(kDecodedCeilingDb))
            return encoded;
        targetDb -= 20.0 * std::log10(*decoded) - kDecodedCeilingDb + kRetryMarginDb;
    }
    return encoded;
}
