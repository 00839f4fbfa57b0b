#pragma once

#include <span>
#include <vector>

// Splits a mix into stems, one tone each, that sum back to the mix's samples exactly. Each stem
// is its tone scaled by the mix's one scale and put on a grid (whole 16-bit steps, or 1/256 of
// a step for float stems); a stem holds the change its tone brings to the running sum on that
// grid, and the last stem also takes up the mix's own rounding. So the sum of the stems, in any
// order, is the mix; a stem differs from its tone alone by at most a grid step or two.
class StemSplitter {
public:
    // Steps of the grid in one 16-bit step: 1 for 16-bit stems, 256 for float stems. 256 keeps
    // every value and every partial sum up to twice full scale exact in a float's 24 bits.
    StemSplitter(std::span<const short> mix, double scale, int gridPerStep);

    // The next tone alone (in the conversion's units, before scaling), in slot order; last is
    // true for the last stem. The stem in 16-bit steps.
    std::vector<double> Next(std::span<const float> tone, bool last);

private:
    std::span<const short> m_Mix;
    double m_dScale;
    double m_dGrid;
    std::vector<double> m_RunningSum; // the tones so far, unscaled
    std::vector<double> m_Placed;     // the stems so far, on the grid
};
