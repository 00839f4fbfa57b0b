#pragma once

#include <optional>
#include <string>

// The tones that may be typed, the same wherever they are typed: on the command line, in a tone
// mapping and in the dialogs. A frequency must sound at its own pitch: from 16 Hz, where the
// octaves begin, to below half the sample rate, where a sine tone folds back (22050 Hz itself
// samples to zeros). A note may lie higher, as the note step's own notes do from slot 21 on
// (C11 and up); it is kept and said to be heard folded back.

// Half the sample rate of every sound (44100 Hz).
constexpr double kFoldingFrequencyHz = 22050.0;
constexpr double kLowestTypedFrequencyHz = 16.0;
// C0 (16.35 Hz) to B31: the lowest the octaves give, the highest note step reaches slot 31 with C31.
constexpr int kLowestTypedOctave = 0;
constexpr int kHighestTypedOctave = 31;

bool IsTypedFrequency(double frequencyHz);
bool IsTypedNote(int note);

// The reasons a refusal gives, worded alike everywhere: "a frequency of 16 Hz or more and below
// 22050 Hz" and "a note C, C# or Db, D, ... B with an octave 0 to 31, such as A4 or Bb2".
std::string TypedFrequencyText();
std::string TypedNoteText();

// The pitch a tone above half the sample rate is heard at: its distance to the nearest whole
// multiple of the sample rate. Nothing for a tone that does not fold back.
std::optional<double> FoldedFrequency(double frequencyHz);

class TColorTone;

// Where a sounding slot's tone is heard when it folds back: "heard at 10611.93 Hz" (with the
// given decimal separator); empty for a disabled slot or one that sounds at its own pitch.
std::string FoldedText(const TColorTone& tone, char decimalSeparator);
