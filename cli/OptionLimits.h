#pragma once

#include "core/NoteArithmetic.h"
#include "palette/ColorTable.h"
#include "synth/ImageToSound.h"

// The ranges that the command line accepts; the help text states them. Slots are 0 ...
// kColorTableSize - 1, octaves those the Color Properties dialog lists (kLowestListedOctave ...
// kHighestListedOctave).

constexpr double kLowestRangeDb = 0.0;
constexpr double kHighestRangeDb = 1000.0;
constexpr int kLowestNoteStep = -12;
constexpr int kHighestNoteStep = 12;
// Half the sample rate: a higher tone would fold back into the audible range.
constexpr double kHighestFrequencyHz = kSampleRate / 2;
