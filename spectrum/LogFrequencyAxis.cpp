/*
 * Converts between frequency and position by counting octaves above the lowest frequency.
 */
#include "LogFrequencyAxis.h"

#include <cassert>
#include <cmath>
#include <limits>

LogFrequencyAxis::LogFrequencyAxis(double lowestHz, double highestHz)
    : m_LowestHz(lowestHz), m_HighestHz(highestHz), m_Octaves(std::log2(highestHz / lowestHz))
{
    assert(lowestHz > 0.0 && highestHz > lowestHz);
}

double LogFrequencyAxis::PositionOf(double frequencyHz) const
{
    // Written as a negation so that NaN takes this branch too.
    if (!(frequencyHz > 0.0))
        return -std::numeric_limits<double>::infinity();
    // On an axis from 100 to 1600 Hz, which is 4 octaves, 400 Hz lies 2 octaves up, at 0.5.
    return std::log2(frequencyHz / m_LowestHz) / m_Octaves;
}

double LogFrequencyAxis::FrequencyAt(double position) const
{
    return m_LowestHz * std::exp2(position * m_Octaves);
}
