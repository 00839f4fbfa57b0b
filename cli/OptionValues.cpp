/*
 * Turns option texts into checked values, with an empty optional for whatever is malformed or out
 * of range. ParseToneSetting splits a setting at its first equals sign and leaves the parts to
 * ParseSlot and to ParseNote or the decimal reader.
 */
#include "OptionValues.h"

#include "OptionLimits.h"
#include "palette/ColorTable.h"
#include "palette/TColorTone.h"

#include <filesystem>

std::optional<int> ParseSlot(std::string_view text)
{
    std::optional<int> slot = ParseInteger(text);
    if (!slot || *slot < 0 || *slot >= kColorTableSize)
        return std::nullopt;
    return slot;
}

std::optional<ToneSetting> ParseNote(std::string_view text)
{
    std::optional<int> note = NoteFromText(text);
    if (!note || OctaveOf(*note) < kLowestListedOctave || OctaveOf(*note) > kHighestListedOctave)
        return std::nullopt;
    ToneSetting tone;
    tone.IsNote = true;
    tone.NameIndex = NameIndexOf(*note);
    tone.Octave = OctaveOf(*note);
    return tone;
}

std::optional<ToneSetting> ParseToneSetting(std::string_view text)
{
    std::size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    std::optional<int> slot = ParseSlot(text.substr(0, equals));
    if (!slot)
        return std::nullopt;
    std::string_view value = text.substr(equals + 1);

    std::optional<ToneSetting> tone;
    // A capital A to G settles on a note, with no second try as a number. 3=A4 gives slot 3 a name
    // and octave, 3=440 a free 440 Hz, and 3=0 is refused.
    if (!value.empty() && value.front() >= 'A' && value.front() <= 'G') {
        tone = ParseNote(value);
    } else if (std::optional<double> frequencyHz = ParseDecimal(value);
               frequencyHz && *frequencyHz > 0.0 && *frequencyHz <= kHighestFrequencyHz) {
        tone = ToneSetting{};
        tone->IsNote = false;
        tone->FrequencyHz = *frequencyHz;
    }
    // ParseNote leaves Slot at 0, so the real slot is filled in here for both kinds.
    if (tone)
        tone->Slot = *slot;
    return tone;
}

std::string DefaultOutputPath(const std::string& picturePath)
{
    return std::filesystem::path(picturePath).replace_extension(".wav").string();
}
