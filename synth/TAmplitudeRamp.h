#pragma once

#include <cstdint>

// The glide of one tone's amplitude across the samples 0 ... N of a column, along
// 3t^2 - 2t^3 with t = i / N: flat at both ends, so neighbouring columns meet smoothly.
struct TAmplitudeRamp {
    // n is the index of the last sample, at least 1.
    void Init(int n);
    // start at i = 0, target at i = N, halfway at i = N / 2.
    long double At(int i, double target, double start) const;

    std::int32_t N = 0;
    double NCubed = 0.0;
    double ThreeN = 0.0;
};
