#pragma once

#include "ToneTimbre.h"
#include "core/TColor.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// One slot of the colour table: a picture colour and the tone that sounds for it, either a
// note of the equal-tempered scale (note mode) or a free frequency (frequency mode).
class TColorTone {
public:
    // Note mode, enabled, with the next note of the process-wide note sequence.
    TColorTone();

    void SetColor(TColor color);
    // Note = nameIndex + 12 * octave, unchecked; Freq follows.
    void SetNote(int nameIndex, int octave);
    // Frequency mode; Note becomes the lowest note at or above the frequency, or -1.
    void SetFreq(double frequencyHz);

    TColor GetColor() const { return Color; }
    double GetFreq() const { return Freq; }

    static double NoteToFreq(int note);
    static int FreqToNote(double frequencyHz);
    // The note nearest in pitch, within a quarter tone either way; none for a frequency that is
    // not positive and finite.
    static std::optional<int> NearestNote(double frequencyHz);

    TColor Color = 0;
    double Freq = 0.0;            // Hz, current in both modes
    std::int32_t Note = 0;        // semitones above C of octave 0
    std::uint8_t IsNote = 1;
    std::uint8_t Enabled = 1;
    // Where the tone stands between the speakers: -1 left, 0 centre (mono), +1 right.
    double Pan = 0.0;
    ToneTimbre Timbre = ToneTimbre::Sine;
};

// The process-wide note sequence that default construction and AssignNotes share.
struct NoteSequence {
    static int NextNote; // starts at 0
    static int NoteStep; // starts at 6
};

extern const std::array<const char*, 12> NoteNames;

// The note's name and octave, "A4" for 57; a negative note counts down from C0, so -1 is
// "B-1" and -6 is "F#-1".
std::string NoteText(int note);
// The note of a text that NoteText writes: a name of NoteNames followed by a whole octave,
// which may be negative ("A4" is 57, "B-1" is -1, "F#15" is 186), or a flat in its place
// ("Bb2" is A#2, "Cb4" is B3); nothing for any other text.
std::optional<int> NoteFromText(std::string_view text);

// Gives record i the note i * step, in note mode; resets the note sequence to step.
void AssignNotes(int step, TColorTone* first, int count);

// "-disabled-", "Note A4" or "Freq. 440.00 Hz" (with the given decimal separator).
std::string LabelText(const TColorTone& tone, char decimalSeparator);
// "255, 128, 0": red, green, blue.
std::string RgbText(const TColorTone& tone);
// "#28D2D2": the colour as six hexadecimal digits.
std::string HexText(TColor color);
// A palette row as a screen reader reads it: "slot 3, #28D2D2, note F#1", "slot 4, #FF0000,
// 441.00 Hz" or "slot 5, #000000, disabled".
std::string SpokenRowText(const TColorTone& tone, int slot, char decimalSeparator);
// A frequency with exactly two decimals, as the label and the frequency box show it.
std::string FrequencyText(double frequencyHz, char decimalSeparator);
