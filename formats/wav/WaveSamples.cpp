#include "WaveSamples.h"

#include "core/HugePages.h"

#include <algorithm>

WaveSampleBuffer AllocateWaveSamples(int count)
{
    const auto n = static_cast<std::size_t>(std::max(count, 1));
    WaveSampleBuffer samples(static_cast<short*>(std::calloc(n, sizeof(short))));
    // A long sound's untouched zero pages come as huge pages when they are first written.
    if (samples && n * sizeof(short) >= kHugePagesFromBytes)
        AdviseHugePages(samples.get(), n * sizeof(short));
    return samples;
}
