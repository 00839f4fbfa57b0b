#pragma once

#include <cmath>

// The step between the labels of a time axis: 1, 2 or 5 times a power of ten seconds, the
// smallest such step at least minimumStepS long.
inline double TimeStep(double minimumStepS)
{
    const double power = std::pow(10.0, std::floor(std::log10(minimumStepS)));
    for (double factor : {1.0, 2.0, 5.0}) {
        if (factor * power >= minimumStepS)
            return factor * power;
    }
    return 10.0 * power;
}
