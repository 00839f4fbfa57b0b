/*
 * Scales the frames near both ends of a sound in place, one gain for all channels of a frame. The
 * whole-sound and piecewise versions share the same length and gain helpers, so their results
 * agree. The piecewise one keeps no state: pieces may come in any order, but each only once, since
 * gains multiply.
 */
#include "SoundFinish.h"

#include "ImageToSound.h"

#include <algorithm>
#include <cmath>
#include <numbers>

int FadeFrames(double fadeMs)
{
    // Written as a negation so that NaN also gives 0.
    if (!(fadeMs > 0.0))
        return 0;
    // The cap keeps huge or infinite lengths within int before the cast.
    return static_cast<int>(std::min(std::round(fadeMs * kSampleRate / 1000.0), 2147483647.0));
}

namespace {

// 0 at the very first (and last) frame, rising to 1 where the fade ends.
double FadeGain(long long i, long long length)
{
    return 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / length);
}

} // namespace

void FadeEnds(std::vector<float>& samples, int channels, double fadeMs)
{
    const long long frames = static_cast<long long>(samples.size()) / channels;
    // With 5 frames and a long fade, length is 2 and the middle frame stays untouched.
    const long long length = std::min<long long>(FadeFrames(fadeMs), frames / 2);
    for (long long i = 0; i < length; ++i) {
        const double gain = FadeGain(i, length);
        for (int c = 0; c < channels; ++c) {
            samples[i * channels + c] = static_cast<float>(samples[i * channels + c] * gain);
            const long long end = (frames - 1 - i) * channels + c;
            samples[end] = static_cast<float>(samples[end] * gain);
        }
    }
}

void FadeFramesOf(float* frames, long long firstFrame, long long count, int channels, long long totalFrames,
                  double fadeMs)
{
    const long long length = std::min<long long>(FadeFrames(fadeMs), totalFrames / 2);
    if (length == 0)
        return;
    const long long end = firstFrame + count;
    // The fade in, then the fade out: length is at most half the sound, so they never meet.
    for (long long f = firstFrame; f < std::min(end, length); ++f) {
        const double gain = FadeGain(f, length);
        for (int c = 0; c < channels; ++c) {
            float& sample = frames[(f - firstFrame) * channels + c];
            sample = static_cast<float>(sample * gain);
        }
    }
    // Of 10 frames with length 3, frames 7, 8, 9 take gains 2, 1, 0.
    for (long long f = std::max(firstFrame, totalFrames - length); f < end; ++f) {
        const double gain = FadeGain(totalFrames - 1 - f, length);
        for (int c = 0; c < channels; ++c) {
            float& sample = frames[(f - firstFrame) * channels + c];
            sample = static_cast<float>(sample * gain);
        }
    }
}
