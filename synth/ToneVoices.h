#pragma once

#include "palette/ColorTable.h"

#include <array>
#include <vector>

// One sine of a colour's sound: a partial of its timbre, on its colour's loudness, weighted into
// each channel by the partial's share of the timbre and the colour's pan.
struct ToneVoice {
    int Slot = 0;
    double FrequencyHz = 0.0;
    double Phase = 0.0;               // radians at the first sample
    std::array<double, 2> Gain{};     // left (or the one channel), right
};

// Every voice of a conversion, slot after slot, each slot's partials from the lowest up.
struct VoicePlan {
    int Channels = 1;
    std::vector<ToneVoice> Voices;
};

// Whether the table asks for more than one centred sine per colour: a used slot panned off
// centre or given another timbre. Without, the conversion is the plain mix of sines.
bool NeedsVoices(const ColorTable& table);
// Whether a used slot is panned off centre, which makes the sound stereo. Disabled slots count
// too, so that a stem (one slot alone) is stereo exactly when its mix is.
bool IsStereo(const ColorTable& table);

// The voices of the table's enabled slots.
VoicePlan PlanVoices(const ColorTable& table);

// The equal-power law: cos and sin of (pan + 1) pi / 4; -1 is left only, 0 is 0.707 in both.
std::array<double, 2> PanGains(double pan);

// A timbre's partials: frequency and weight, the phase where it starts. The periodic timbres
// are Fourier series cut below half the sample rate (the fundamental always sounds, as a sine's
// does); noise is many partials at scattered frequencies and phases over a band a third of an
// octave wide, the same for the same slot and frequency.
struct TimbrePartial {
    double FrequencyHz = 0.0;
    double Weight = 0.0;
    double Phase = 0.0;
};
std::vector<TimbrePartial> PartialsOf(ToneTimbre timbre, double frequencyHz, int slot);
