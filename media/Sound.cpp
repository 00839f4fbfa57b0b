#include "Sound.h"

#include "core/ParallelWork.h"
#include "core/TpdfDither.h"
#include "core/WorkerThreads.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr float kFullScale = 32767.0f;
// A thread costs some tens of microseconds to start, what scaling a quarter million samples
// takes; the threads' runs start on whole cache lines of both buffers.
constexpr int kFewestSamplesPerThread = 1 << 18;
constexpr int kSamplesPerGrain = 64;

int PartsFor(int samples)
{
    return std::clamp(samples / kFewestSamplesPerThread, 1, WorkerThreads());
}

short TruncToSample(float v)
{
    if (std::isnan(v))
        return 0;
    return static_cast<short>(std::clamp(v, -kFullScale, kFullScale));
}

short TruncToSample(double v)
{
    if (std::isnan(v))
        return 0;
    return static_cast<short>(std::clamp<double>(v, -kFullScale, kFullScale));
}

// The largest magnitude among the values, 0 for none. Long sounds are scanned by several
// threads, each over a run of its own; the largest and smallest values do not depend on the
// order in which they are found.
float PeakOf(const float* data, int count)
{
    const int parts = PartsFor(count);
    std::vector<std::pair<float, float>> extremes(static_cast<std::size_t>(parts));
    RunInParallel(parts, [&](int part) {
        const PartRange range = RangeOfPart(count, part, parts, kSamplesPerGrain);
        float maximum = 0.0f, minimum = 0.0f;
        for (long long i = range.First; i < range.End; ++i) {
            if (data[i] > maximum)
                maximum = data[i];
            if (data[i] < minimum)
                minimum = data[i];
        }
        extremes[part] = {maximum, minimum};
    });
    float maximum = 0.0f, minimum = 0.0f;
    for (const auto& [partMaximum, partMinimum] : extremes) {
        maximum = std::max(maximum, partMaximum);
        minimum = std::min(minimum, partMinimum);
    }
    return std::max(maximum, std::fabs(minimum));
}

} // namespace

double FullScaleFactor(const float* data, int count)
{
    return FullScaleFactorOfPeak(PeakOf(data, count));
}

double FullScaleFactorOfPeak(float peak)
{
    if (peak == 0.0f)
        return 0.0;
    const float scale = kFullScale / peak;
    return std::isfinite(scale) ? scale : static_cast<double>(kFullScale) / peak;
}

bool ScaleToFullRange(const float* data, int count, short* samples)
{
    const float peak = PeakOf(data, count);
    if (peak == 0.0f)
        return false;
    const float scale = kFullScale / peak;
    // A peak below 32767 / FLT_MAX (about 9.6e-35) makes the single-precision scale
    // infinite, which would turn the sound into a full-scale square wave; double holds it.
    const double wideScale = static_cast<double>(kFullScale) / peak;
    const int parts = PartsFor(count);
    RunInParallel(parts, [&](int part) {
        const PartRange range = RangeOfPart(count, part, parts, kSamplesPerGrain);
        if (std::isfinite(scale)) {
            for (long long i = range.First; i < range.End; ++i)
                samples[i] = TruncToSample(data[i] * scale);
        } else {
            for (long long i = range.First; i < range.End; ++i)
                samples[i] = TruncToSample(static_cast<double>(data[i]) * wideScale);
        }
    });
    return true;
}

// One dither sequence from its start, so the same values are always dithered alike; in
// order, so one thread.
bool ScaleToFullRangeDithered(const float* data, int count, short* samples)
{
    const double scale = FullScaleFactor(data, count);
    if (scale == 0.0)
        return false;
    TpdfDither dither;
    for (int i = 0; i < count; ++i) {
        const double value = std::nearbyint(data[i] * scale + dither.Next());
        samples[i] = static_cast<short>(std::clamp(value, -32768.0, static_cast<double>(kFullScale)));
    }
    return true;
}

FullRangeScaler::FullRangeScaler(float peak, bool dither)
    : m_Peak(peak), m_Scale(peak != 0.0f ? kFullScale / peak : 0.0f),
      m_WideScale(peak != 0.0f ? static_cast<double>(kFullScale) / peak : 0.0), m_bDither(dither)
{
}

void FullRangeScaler::Scale(const float* data, int count, short* samples)
{
    if (m_Peak == 0.0f) {
        std::fill_n(samples, count, short(0));
        return;
    }
    if (m_bDither) {
        // FullScaleFactor's scale, in double precision.
        const double scale = std::isfinite(m_Scale) ? m_Scale : m_WideScale;
        for (int i = 0; i < count; ++i) {
            const double value = std::nearbyint(data[i] * scale + m_Dither.Next());
            samples[i] = static_cast<short>(std::clamp(value, -32768.0, static_cast<double>(kFullScale)));
        }
    } else if (std::isfinite(m_Scale)) {
        for (int i = 0; i < count; ++i)
            samples[i] = TruncToSample(data[i] * m_Scale);
    } else {
        for (int i = 0; i < count; ++i)
            samples[i] = TruncToSample(static_cast<double>(data[i]) * m_WideScale);
    }
}

Sound SoundFromFloats(const std::vector<float>& data, int rateHz, int channels, bool dither)
{
    Sound sound;
    sound.RateHz = rateHz;
    sound.Channels = channels;
    sound.Samples.resize(data.size());
    const int count = static_cast<int>(data.size());
    if (dither)
        ScaleToFullRangeDithered(data.data(), count, sound.Samples.data());
    else
        ScaleToFullRange(data.data(), count, sound.Samples.data());
    return sound;
}
