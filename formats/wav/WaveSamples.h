#pragma once

#include <cstdlib>
#include <memory>

struct WaveSampleFree {
    void operator()(short* p) const { std::free(p); }
};
// A sound's 16-bit samples, from the C allocator so that a long sound's zero pages come
// untouched from the system.
using WaveSampleBuffer = std::unique_ptr<short[], WaveSampleFree>;

// count zeroed samples (at least one is allocated, so that a buffer of 0 samples still exists),
// or null when they cannot be allocated.
WaveSampleBuffer AllocateWaveSamples(int count);
