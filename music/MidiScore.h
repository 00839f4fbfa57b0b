#pragma once

#include "formats/midi/MidiFile.h"

#include <string>
#include <vector>

class TCanvas;
struct ColorTable;

struct MidiScoreResult {
    bool Ok = false;
    std::string Error;             // why there is no score, when !Ok
    std::vector<std::uint8_t> Bytes; // the Standard MIDI File
    int ColorTracks = 0;
    std::vector<int> LeftOutSlots; // sounding slots whose tone lies beyond MIDI's 128 notes
};

// The picture's score as a Standard MIDI File of type 1: a first track with the tempo, then
// one track per sounding colour, named by the colour, on a channel of its own (port 1 and on
// past the fifteenth; channel 10, the drums, is left out). A track plays the slot's note (a
// frequency that is no note: the nearest note, bent to the frequency, with the bend range set
// by RPN 0), from where the colour begins to sound to where it falls silent, with its loudness
// per column as expression (CC 11). The tempo and division make one tick one sample, so the
// file lasts exactly as long as the sound.
MidiScoreResult MakeMidiScore(const TCanvas& canvas, int width, int height, const ColorTable& table,
                              double durationS, double rangeDb, const std::string& title);

// General MIDI's flute: of its instruments the nearest to a sine tone.
constexpr int kMidiProgram = 73;
constexpr int kMidiTicksPerQuarter = 22050;
constexpr int kMidiMicrosecondsPerQuarter = 500000; // 120 beats a minute
constexpr int kMidiBendRangeSemitones = 2;
