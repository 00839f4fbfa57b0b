#pragma once

#include "core/NoteArithmetic.h"
#include "palette/ColorTable.h"
#include "palette/ToneLimits.h"
#include "synth/ImageToSound.h"

// The ranges that the command line accepts; the help text states them. Slots are 0 ...
// kColorTableSize - 1, tones those of palette/ToneLimits.h, the notes a scale starts from and
// folds back at those the Scale dialog offers (octaves kLowestListedOctave ... kHighestListedOctave).

constexpr double kLowestRangeDb = 0.0;
constexpr double kHighestRangeDb = 1000.0;
constexpr int kLowestNoteStep = -12;
constexpr int kHighestNoteStep = 12;
static_assert(kFoldingFrequencyHz == kSampleRate / 2);
