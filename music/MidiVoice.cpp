/*
 * Maps a tone's timbre and pan to the numbers MIDI uses, by a fixed table and by a scale split at
 * the centre.
 */
#include "MidiVoice.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kFlute = 73;
constexpr int kOcarina = 79;
constexpr int kSquareLead = 80;
constexpr int kSawLead = 81;
constexpr int kBreathNoise = 121;
constexpr int kCentre = 64;

} // namespace

int MidiProgramOf(ToneTimbre timbre)
{
    switch (timbre) {
    // Leaves the switch for the flute below, which also serves any value without a case.
    case ToneTimbre::Sine:
        break;
    case ToneTimbre::Triangle:
        return kOcarina;
    case ToneTimbre::Square:
        return kSquareLead;
    case ToneTimbre::Sawtooth:
        return kSawLead;
    case ToneTimbre::Noise:
        return kBreathNoise;
    }
    return kFlute;
}

int MidiPanOf(double pan)
{
    const double clamped = std::clamp(pan, -1.0, 1.0);
    // 64 steps to the left of the centre and 63 to the right.
    const double steps = clamped < 0.0 ? kCentre * clamped : (127 - kCentre) * clamped;
    // A pan of 0.5 gives 64 + 31.5, rounded to 96; -0.5 gives 32.
    return std::clamp(static_cast<int>(std::lround(kCentre + steps)), 0, 127);
}
