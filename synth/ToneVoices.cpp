#include "ToneVoices.h"

#include "ImageToSound.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace {

constexpr double kNyquistHz = kSampleRate / 2;
// A saw on C0 has 1348 harmonics below half the sample rate; a tone far below the lowest note
// keeps its lowest ones only, so that its cost stays bounded.
constexpr int kMostHarmonics = 2048;
// Noise: about one partial per 2 Hz of its band (a band at A4 is 102 Hz wide), dense enough to
// sound as noise, within bounds.
constexpr double kNoiseHzPerPartial = 2.0;
constexpr int kFewestNoisePartials = 24;
constexpr int kMostNoisePartials = 400;

bool IsUsed(const ColorTable& table, int slot)
{
    return slot >= 0 && slot < table.ColorCount && slot < kColorTableSize;
}

// Harmonic n of a Fourier series whose weight the shape gives, for every n with n f below half
// the sample rate.
template <class Weight> std::vector<TimbrePartial> Harmonics(double frequencyHz, int step, Weight weight)
{
    std::vector<TimbrePartial> partials;
    const double f = std::abs(frequencyHz);
    for (int n = 1; n <= kMostHarmonics; n += step) {
        if (n > 1 && !(n * f < kNyquistHz))
            break;
        partials.push_back({n * frequencyHz, weight(n), 0.0});
    }
    return partials;
}

std::vector<TimbrePartial> NoiseBand(double frequencyHz, int slot)
{
    const double f = std::abs(frequencyHz);
    const double low = f * std::exp2(-1.0 / 6.0);
    const double high = std::min(f * std::exp2(1.0 / 6.0), kNyquistHz);
    if (!(low < high))
        return {{frequencyHz, 1.0, 0.0}};
    const int count = std::clamp(static_cast<int>((high - low) / kNoiseHzPerPartial), kFewestNoisePartials,
                                 kMostNoisePartials);
    // A fixed generator and seed: the same table always gives the same sound.
    std::mt19937_64 random(0x5eed0000u + static_cast<unsigned>(slot));
    std::uniform_real_distribution<double> logPosition(std::log(low), std::log(high));
    std::uniform_real_distribution<double> phase(0.0, 2.0 * std::numbers::pi);
    std::vector<TimbrePartial> partials(static_cast<std::size_t>(count));
    // Of equal weights, so that the band carries the power of a sine of the same amplitude.
    const double weight = 1.0 / std::sqrt(static_cast<double>(count));
    for (TimbrePartial& partial : partials) {
        partial.FrequencyHz = std::exp(logPosition(random));
        partial.Phase = phase(random);
        partial.Weight = weight;
    }
    std::sort(partials.begin(), partials.end(),
              [](const TimbrePartial& a, const TimbrePartial& b) { return a.FrequencyHz < b.FrequencyHz; });
    return partials;
}

} // namespace

bool IsStereo(const ColorTable& table)
{
    for (int slot = 0; IsUsed(table, slot); ++slot) {
        if (table.Tones[slot].Pan != 0.0)
            return true;
    }
    return false;
}

bool NeedsVoices(const ColorTable& table)
{
    for (int slot = 0; IsUsed(table, slot); ++slot) {
        if (table.Tones[slot].Timbre != ToneTimbre::Sine)
            return true;
    }
    return IsStereo(table);
}

std::array<double, 2> PanGains(double pan)
{
    const double angle = (std::clamp(pan, -1.0, 1.0) + 1.0) * std::numbers::pi / 4.0;
    // The far ends exactly silent in the other channel (cos pi/2 is 6e-17 in doubles).
    return {pan >= 1.0 ? 0.0 : std::cos(angle), pan <= -1.0 ? 0.0 : std::sin(angle)};
}

std::vector<TimbrePartial> PartialsOf(ToneTimbre timbre, double frequencyHz, int slot)
{
    using std::numbers::pi;
    switch (timbre) {
    case ToneTimbre::Sine:
        break;
    case ToneTimbre::Triangle:
        return Harmonics(frequencyHz, 2, [](int n) { return (n % 4 == 1 ? 8.0 : -8.0) / (pi * pi * n * n); });
    case ToneTimbre::Square:
        return Harmonics(frequencyHz, 2, [](int n) { return 4.0 / (pi * n); });
    case ToneTimbre::Sawtooth:
        return Harmonics(frequencyHz, 1, [](int n) { return (n % 2 == 1 ? 2.0 : -2.0) / (pi * n); });
    case ToneTimbre::Noise:
        return NoiseBand(frequencyHz, slot);
    }
    return {{frequencyHz, 1.0, 0.0}};
}

VoicePlan PlanVoices(const ColorTable& table)
{
    VoicePlan plan;
    const bool stereo = IsStereo(table);
    plan.Channels = stereo ? 2 : 1;
    for (int slot = 0; IsUsed(table, slot); ++slot) {
        const TColorTone& tone = table.Tones[slot];
        if (tone.Enabled == 0)
            continue;
        const std::array<double, 2> pan = stereo ? PanGains(tone.Pan) : std::array<double, 2>{1.0, 0.0};
        for (const TimbrePartial& partial : PartialsOf(tone.Timbre, tone.Freq, slot))
            plan.Voices.push_back({slot, partial.FrequencyHz, partial.Phase,
                                   {partial.Weight * pan[0], partial.Weight * pan[1]}});
    }
    return plan;
}
