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
    // Try the two-letter names first so that "C#4" is not read as "C" with octave "#4".
    for (int length : {2, 1}) {
        for (int nameIndex = 0; nameIndex < static_cast<int>(NoteNames.size()); ++nameIndex) {
            std::string_view name = NoteNames[nameIndex];
            if (static_cast<int>(name.size()) != length || !text.starts_with(name))
                continue;
            std::string_view octaveText = text.substr(name.size());
            if (octaveText.empty() || octaveText.front() == '-' || octaveText.front() == '+')
                return std::nullopt;
            std::optional<int> octave = ParseInteger(octaveText);
            if (!octave || *octave < kLowestListedOctave || *octave > kHighestListedOctave)
                return std::nullopt;
            ToneSetting tone;
            tone.IsNote = true;
            tone.NameIndex = nameIndex;
            tone.Octave = *octave;
            return tone;
        }
    }
    return std::nullopt;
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
    if (!value.empty() && value.front() >= 'A' && value.front() <= 'G') {
        tone = ParseNote(value);
    } else if (std::optional<double> frequencyHz = ParseDecimal(value);
               frequencyHz && *frequencyHz > 0.0 && *frequencyHz <= kHighestFrequencyHz) {
        tone = ToneSetting{};
        tone->IsNote = false;
        tone->FrequencyHz = *frequencyHz;
    }
    if (tone)
        tone->Slot = *slot;
    return tone;
}

std::string DefaultOutputPath(const std::string& picturePath)
{
    return std::filesystem::path(picturePath).replace_extension(".wav").string();
}
