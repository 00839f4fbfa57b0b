/*
 * Works out which enabled, in-use slots a lossy encoder would drop, judging each by the pitch it
 * is heard at. Both public functions walk the whole table through the same two helpers, so they
 * agree on which slots sound and at what pitch.
 */
#include "LossyTones.h"

#include "formats/soundfile/MixEncoding.h"
#include "palette/ColorTable.h"
#include "palette/ToneLimits.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

double HeardHz(const TColorTone& tone)
{
    // A tone with no folded value counts by its magnitude, so -440 Hz is compared as 440 Hz.
    return FoldedFrequency(tone.Freq).value_or(std::abs(tone.Freq));
}

bool Sounds(const ColorTable& table, int slot)
{
    // Entries from ColorCount on are unused and stay silent here even when their Enabled flag is
    // set.
    return slot < table.ColorCount && table.Tones[slot].Enabled != 0;
}

} // namespace

double HighestHeardHz(const ColorTable& table)
{
    double highest = 0.0;
    for (int slot = 0; slot < kColorTableSize; ++slot) {
        if (Sounds(table, slot))
            highest = std::max(highest, HeardHz(table.Tones[slot]));
    }
    return highest;
}

std::string UncarriedTonesWarning(const ColorTable& table, SoundFileKind kind)
{
    if (!IsLossyKind(kind))
        return {};
    const double carried = HighestCarriedHz(kind);
    std::vector<std::string> names;
    for (int slot = 0; slot < kColorTableSize; ++slot) {
        if (Sounds(table, slot) && HeardHz(table.Tones[slot]) > carried)
            names.push_back("slot " + std::to_string(slot) + " (" + FrequencyText(HeardHz(table.Tones[slot]), '.') +
                            " Hz)");
    }
    if (names.empty())
        return {};
    std::string list;
    // The separator goes before each name but the first, so three names read "a, b and c".
    for (std::size_t n = 0; n < names.size(); ++n)
        list += (n == 0 ? "" : n + 1 == names.size() ? " and " : ", ") + names[n];
    return std::string(SoundFileKindName(kind)) + " carries no tone above " +
           std::to_string(static_cast<int>(carried)) + " Hz: " + list + (names.size() == 1 ? " is" : " are") +
           " missing from it";
}
