#pragma once

#include <random>
#include <vector>

// What is done to a conversion's float samples before they become a file.

// Fades the sound in over its first and out over its last fadeMs milliseconds, along half a
// cosine, which starts and ends flat (no click of its own). Frames interleave `channels`
// samples. A fade longer than half the sound meets in the middle.
void FadeEnds(std::vector<float>& samples, int channels, double fadeMs);

// The fade's length in frames at the sample rate.
int FadeFrames(double fadeMs);

// Triangular dither of one 16-bit step's width either way, from a fixed seed, so that the same
// sound is dithered the same way every time (the stems are split against it).
class TpdfDither {
public:
    // The next value to add before rounding, in 16-bit steps: -1 ... +1.
    double Next() { return m_Step(m_Random) - m_Step(m_Random); }

private:
    std::mt19937_64 m_Random{0x7d1f4e2u};
    std::uniform_real_distribution<double> m_Step{0.0, 1.0};
};
