/*
 * Decides which notes and frequencies may be typed in, words those ranges for messages, and works
 * out where a frequency above the folding limit is heard.
 */
#include "ToneLimits.h"

#include "TColorTone.h"
#include "core/NoteArithmetic.h"

#include <cmath>

bool IsTypedFrequency(double frequencyHz)
{
    // Not-a-number fails both comparisons and is refused.
    return frequencyHz >= kLowestTypedFrequencyHz && frequencyHz < kFoldingFrequencyHz;
}

bool IsTypedNote(int note)
{
    return OctaveOf(note) >= kLowestTypedOctave && OctaveOf(note) <= kHighestTypedOctave;
}

std::string TypedFrequencyText()
{
    return "a frequency of 16 Hz or more and below 22050 Hz";
}

std::string TypedNoteText()
{
    return "a note C, C# or Db, D, ... B with an octave " + std::to_string(kLowestTypedOctave) + " to " +
           std::to_string(kHighestTypedOctave) + ", such as A4 or Bb2";
}

std::optional<double> FoldedFrequency(double frequencyHz)
{
    if (!(frequencyHz > kFoldingFrequencyHz) || !std::isfinite(frequencyHz))
        return std::nullopt;
    constexpr double kSampleRateHz = 2 * kFoldingFrequencyHz;
    // Takes the distance to the nearest multiple of the sample rate: with folding at 22050 Hz,
    // 30000 Hz rounds to one multiple and gives |30000 - 44100| = 14100 Hz.
    return std::abs(frequencyHz - kSampleRateHz * std::round(frequencyHz / kSampleRateHz));
}

std::string FoldedText(const TColorTone& tone, char decimalSeparator)
{
    const std::optional<double> heardHz = tone.Enabled ? FoldedFrequency(tone.GetFreq()) : std::nullopt;
    if (!heardHz)
        return {};
    return "heard at " + FrequencyText(*heardHz, decimalSeparator) + " Hz";
}
