#pragma once

#include "ToneBank.h"
#include "ToneVoices.h"

#include <array>
#include <vector>

struct TAmplitudeRamp;

// The fast mix of a table's voices (pans, timbres): the voices in banks of kColorTableSize
// tones, chained bank after bank through running sums, once per channel, so that every sample
// adds its voices in their order as the plain conversion does. One thread: a table of voices
// is an option, and its voices are many only where a timbre asks for them.
class VoiceMixer {
public:
    VoiceMixer(const VoicePlan& plan, const TAmplitudeRamp& ramp);

    // Mixes the frames first ... first + count - 1 of one column into frames (count frames of
    // the plan's channels, interleaved), every voice gliding from its slot's start to its
    // slot's target amplitude (kColorTableSize each), times its gain. A column may be mixed in
    // several pieces, one after another: each frame comes out the same.
    void MixColumn(const double* starts, const double* targets, int first, int count, float* frames);

private:
    // The running sums of a chunk of one column stay in the first-level cache.
    static constexpr int kChunk = 512;

    struct Bank {
        ToneBank Tones;
        std::array<int, kColorTableSize> Slot{};
        std::array<double, kColorTableSize> Gain{};
        int Count = 0;
        alignas(32) std::array<double, kColorTableSize> Starts{};
        alignas(32) std::array<double, kColorTableSize> Deltas{};
    };

    void MixChunk(std::vector<Bank>& banks, int channel, int first, int count, float* frames);

    int m_nChannels = 1;
    double m_ThreeN = 0.0;
    double m_NCubed = 0.0;
    std::array<std::vector<Bank>, 2> m_Banks; // per channel, the same voices
    alignas(64) std::array<double, kChunk> m_Sums{};
    std::array<float, kChunk> m_Chunk{};
};
