#pragma once

// A logarithmic frequency axis from LowestHz (position 0) to HighestHz (position 1): equal
// steps of position are equal musical intervals.
class LogFrequencyAxis {
public:
    // 0 < lowestHz < highestHz.
    LogFrequencyAxis(double lowestHz, double highestHz);

    double LowestHz() const { return m_LowestHz; }
    double HighestHz() const { return m_HighestHz; }
    // Below 0 under LowestHz, above 1 over HighestHz; not positive frequencies lie at -infinity.
    double PositionOf(double frequencyHz) const;
    double FrequencyAt(double position) const;

private:
    double m_LowestHz = 0.0;
    double m_HighestHz = 0.0;
    double m_Octaves = 0.0; // from the lowest to the highest frequency
};
