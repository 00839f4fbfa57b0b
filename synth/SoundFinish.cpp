#include "SoundFinish.h"

#include "ImageToSound.h"

#include <algorithm>
#include <cmath>
#include <numbers>

int FadeFrames(double fadeMs)
{
    if (!(fadeMs > 0.0))
        return 0;
    return static_cast<int>(std::min(std::round(fadeMs * kSampleRate / 1000.0), 2147483647.0));
}

void FadeEnds(std::vector<float>& samples, int channels, double fadeMs)
{
    const long long frames = static_cast<long long>(samples.size()) / channels;
    const long long length = std::min<long long>(FadeFrames(fadeMs), frames / 2);
    for (long long i = 0; i < length; ++i) {
        // 0 at the very first (and last) frame, rising to 1 where the fade ends.
        const double gain = 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / length);
        for (int c = 0; c < channels; ++c) {
            samples[i * channels + c] = static_cast<float>(samples[i * channels + c] * gain);
            const long long end = (frames - 1 - i) * channels + c;
            samples[end] = static_cast<float>(samples[end] * gain);
        }
    }
}
