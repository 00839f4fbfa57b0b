#pragma once

#include "palette/ColorTable.h"
#include "synth/TAmplitudeRamp.h"
#include "synth/ToneBank.h"

#include <array>

class ColumnLoudness;

// One slot's tone alone, made block by block: the samples that the conversion of a table in
// which only this slot is enabled gives. It runs the conversion's own tone bank on the
// conversion's own column amplitudes, so the floats are those exactly, without converting the
// picture once more.
class StemTone {
public:
    // loudness must outlive the tone; samplesPerColumn is the conversion's (at least 2).
    StemTone(const ColorTable& table, int slot, const ColumnLoudness& loudness, int samplesPerColumn);

    // The next count samples of the tone, from the sound's first sample on.
    void Next(float* samples, int count);

private:
    void BeginColumn();

    // Room past the last slot for the bank's group of four lanes, which reads the amplitudes
    // of the group's unused lanes; they are 0 and add exactly nothing.
    using Amplitudes = std::array<double, kColorTableSize + ToneBank::kLanes>;

    ToneBank m_Bank;
    const ColumnLoudness& m_Loudness;
    int m_nSlot = 0;
    int m_nSamplesPerColumn = 0;
    TAmplitudeRamp m_Ramp;
    int m_nColumn = 0;    // whose samples come next: they glide from column m_nColumn - 1's amplitude
    int m_nInColumn = 0;  // the next sample within that column
    Amplitudes m_Starts{};
    Amplitudes m_Deltas{};
};
