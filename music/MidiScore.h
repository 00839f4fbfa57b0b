#pragma once

#include "formats/midi/MidiFile.h"

#include <optional>
#include <string>
#include <vector>

class Scale;
class TCanvas;
struct ColorTable;

struct MidiScoreResult {
    std::optional<std::string> Error; // why there is no score
    bool Ok() const { return !Error; }
    // The Standard MIDI Files, at least one: the first with the first 15 sounding colours, each
    // further one with the next 15.
    std::vector<std::vector<std::uint8_t>> Files;
    int ColorTracks = 0;
    std::vector<int> LeftOutSlots; // sounding slots whose tone lies beyond MIDI's 128 notes
};

// The picture's score as Standard MIDI Files of type 1, each a first track with the tempo (and
// the scale's key signature, when a scale gave the tones), then one track per sounding colour,
// named by slot, tone and colour ("03 A4 #28D2D2"), on a channel of its own. A General MIDI
// player has 15 channels besides the drums' channel 10, so a score of more colours goes on in
// further files that play alongside the first. A track plays the slot's note (a frequency that
// is no note: the nearest note, bent to the frequency, with the bend range set by RPN 0), from
// where the colour begins to sound to where it falls silent, each note struck with the velocity
// of its loudest column and following the loudness per column below that as expression (CC 11).
// The tempo and division make one tick one sample, so the files last exactly as long as the sound.
MidiScoreResult MakeMidiScore(const TCanvas& canvas, int width, int height, const ColorTable& table,
                              double durationS, double rangeDb, const std::string& title,
                              const Scale* scale = nullptr);

// Where part N of a score is written: the path itself for part 1, then "sea-2.mid", "sea-3.mid".
std::string MidiPartPath(const std::string& path, int part);

// General MIDI's flute: of its instruments the nearest to a sine tone.
constexpr int kMidiProgram = 73;
constexpr int kMidiTicksPerQuarter = 22050;
constexpr int kMidiMicrosecondsPerQuarter = 500000; // 120 beats a minute
constexpr int kMidiBendRangeSemitones = 2;
