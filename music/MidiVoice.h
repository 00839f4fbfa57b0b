#pragma once

#include "palette/ToneTimbre.h"

// How a colour's timbre and pan are given in a MIDI file.

// The General MIDI program (0-based) nearest each timbre: the flute for a sine, the ocarina for a
// triangle, the square and saw leads, breath noise for noise.
int MidiProgramOf(ToneTimbre timbre);
// Pan (CC 10): -1 is 0 (left), 0 is 64 (centre), 1 is 127 (right).
int MidiPanOf(double pan);

constexpr int kMidiPanController = 10;
