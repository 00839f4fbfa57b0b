#include "TAmplitudeRamp.h"

#include <cassert>

void TAmplitudeRamp::Init(int n)
{
    N = n;
    NCubed = static_cast<double>(static_cast<long double>(n) * n * n);
    // 3n and 2i are whole numbers; 64 bits keep them exact for every column length a sound
    // can have (32 bits would overflow beyond 715827882 samples per column).
    ThreeN = static_cast<double>(3 * static_cast<std::int64_t>(n));
}

long double TAmplitudeRamp::At(int i, double target, double start) const
{
    assert(N > 0);
    const long double difference = static_cast<long double>(target) - start;
    long double value = difference * i;
    value = value * i;
    value = value * (ThreeN - static_cast<long double>(2 * static_cast<std::int64_t>(i)));
    value = value / NCubed;
    return value + start;
}
