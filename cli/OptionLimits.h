#pragma once

// The ranges that the command line accepts; the help text states them.

constexpr double kHighestRangeDb = 1000.0;
constexpr int kLowestNoteStep = -12;
constexpr int kHighestNoteStep = 12;
// The octaves that the Color Properties dialog lists.
constexpr int kLowestOctave = 0;
constexpr int kHighestOctave = 9;
// Half the sample rate: a higher tone would fold back into the audible range.
constexpr double kHighestFrequencyHz = 22050.0;
