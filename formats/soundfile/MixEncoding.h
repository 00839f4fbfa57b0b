#pragma once

#include "SoundFileEncoder.h"

#include <span>
#include <vector>

// The mix's float samples (any scale) written at a depth other than the 16 bits of the sound
// object, each from the same floats: the peak at full scale.

// Rounded to the nearest of 24 bits' steps, the peak at 8388607.
std::vector<int> MixToPcm24(std::span<const float> mix);
// Divided by the peak, which becomes 1.0.
std::vector<float> MixToFloat(std::span<const float> mix);

// A lossy file (Ogg Vorbis, Opus, MP3) of the float mix with its peak at -1 dBFS. An encoder
// may still decode louder than its input (a tone near its band's edge rings): the encoding is
// then made again, quieter by what it passed full scale, until it decodes within it.
EncodedSound EncodeLossyMix(SoundFileKind kind, std::span<const float> mix, int sampleRate, int channels);

constexpr double kLossyPeakDb = -1.0;
