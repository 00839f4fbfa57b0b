#pragma once

#include "SoundFileEncoder.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The mix's float samples (any scale) written at a depth other than the 16 bits of the sound
// object, each from the same floats: the peak at full scale.

// Rounded to the nearest of 24 bits' steps, the peak at 8388607.
std::vector<int> MixToPcm24(std::span<const float> mix);
// Divided by the peak, which becomes 1.0.
std::vector<float> MixToFloat(std::span<const float> mix);

// A lossy file (Ogg Vorbis, Opus, MP3) of the float mix with its peak at -1 dBFS. An encoder
// may still decode louder than its input (a tone near its band's edge rings, Opus may overshoot
// where the sound stops): the encoding is then made again, quieter by what it passed full
// scale, until it decodes within it. The encoders keep every tone up to the highest sounding
// one, as far as the format carries (HighestCarriedHz): MP3 with its lowpass above it, Ogg
// Vorbis at its best quality when that tone lies above what its usual quality keeps.
EncodedSound EncodeLossyMix(SoundFileKind kind, std::span<const float> mix, int sampleRate, int channels,
                            double highestToneHz);

// The highest tone a kind carries at all: 20 kHz for Opus (its full band) and MP3 (the highest
// lowpass LAME takes), every tone below half the sample rate for the others.
double HighestCarriedHz(SoundFileKind kind);

constexpr double kLossyPeakDb = -1.0;

// A mix that can be made again from its start, for a file written as the mix is made: a lossy
// file may take it more than once. Its peak (the largest magnitude) is known beforehand.
struct MixStream {
    std::function<void()> Restart;    // back to the first frame
    SampleSource<float> Fill;         // the next values, in order
    double Peak = 0.0;
    long long Frames = 0;
    int RateHz = 44100;
    int Channels = 1;
};

// The file of the kind that the whole mix gives (MixToPcm24, MixToFloat, EncodeLossyMix),
// written into an open file (read and write, empty) as the mix is made: the same bytes.
std::optional<FileEncodingError> WriteMixInto(int file, SoundFileKind kind, const MixStream& mix, double highestToneHz);
