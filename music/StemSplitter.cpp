/*
 * Rounds the running sum of the tones instead of each tone, so that rounding errors do not pile
 * up.
 */
#include "StemSplitter.h"

#include <cassert>
#include <cmath>

StemSplitter::StemSplitter(std::span<const short> mix, double scale, int gridPerStep)
    : m_Mix(mix), m_dScale(scale), m_dGrid(gridPerStep), m_RunningSum(mix.size(), 0.0), m_Placed(mix.size(), 0.0)
{
}

std::vector<double> StemSplitter::Next(std::span<const float> tone, bool last)
{
    assert(tone.size() == m_Mix.size());
    std::vector<double> stem(m_Mix.size());
    for (std::size_t i = 0; i < stem.size(); ++i) {
        m_RunningSum[i] += tone[i];
        const double target = last ? m_Mix[i] : std::nearbyint(m_RunningSum[i] * m_dScale * m_dGrid) / m_dGrid;
        // With scaled tones of 10.4 each and grid 1, the sums 10.4 and 20.8 are placed as 10 and
        // 21: the stems are 10 and 11.
        stem[i] = target - m_Placed[i];
        m_Placed[i] = target;
    }
    return stem;
}
