#pragma once

#include "palette/ColorTable.h"
#include "synth/ConversionStream.h"
#include "synth/TAmplitudeRamp.h"
#include "synth/ToneBank.h"

#include <array>
#include <vector>

class ColumnLoudness;

// A slot's tone alone for its stem, handed out block by block from the sound's first sample.
class StemSource {
public:
    virtual ~StemSource() = default;
    virtual void Next(float* samples, int count) = 0;
};

// One slot's tone alone, made block by block: the samples that the conversion of a table in
// which only this slot is enabled gives. It runs the conversion's own tone bank on the
// conversion's own column amplitudes, so the floats are those exactly, without converting the
// picture once more.
class StemTone : public StemSource {
public:
    // loudness must outlive the tone; samplesPerColumn is the conversion's (at least 2).
    StemTone(const ColorTable& table, int slot, const ColumnLoudness& loudness, int samplesPerColumn);

    // The next count samples of the tone, from the sound's first sample on.
    void Next(float* samples, int count) override;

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

// A slot's sound alone taken whole from its own conversion, finished as the mix was: for the
// voices of pans and timbres (stereo frames interleave) and for faded sounds, which the plain
// tone above does not make.
class WholeStemTone : public StemSource {
public:
    explicit WholeStemTone(std::vector<float> samples) : m_Samples(std::move(samples)) {}
    void Next(float* samples, int count) override;

private:
    std::vector<float> m_Samples;
    std::size_t m_nNext = 0;
};

// A slot's sound alone made piece by piece by its own conversion (ConversionStream), finished
// as the mix was: WholeStemTone's samples without holding them, for a sound that is not held.
class StreamedStemTone : public StemSource {
public:
    // The picture must stay, unwritten, as long as the tone; table holds this slot alone.
    StreamedStemTone(const TBitmap& picture, int width, int height, const ColorTable& table, double durationS,
                     double rangeDb, double fadeMs);
    void Next(float* samples, int count) override;

private:
    ConversionStream m_Stream;
};
