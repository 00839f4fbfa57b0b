/*
 * Turns the text of option values into slots, notes and tones, and a default output name. The
 * readers signal failure by an empty optional; ParseToneSetting builds on two of the others and
 * also fills in a message.
 */
#include "OptionValues.h"

#include "OptionLimits.h"
#include "palette/ColorTable.h"
#include "palette/TColorTone.h"
#include "palette/ToneLimits.h"

#include <cctype>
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
    if (!note || !IsTypedNote(*note))
        return std::nullopt;
    ToneSetting tone;
    tone.IsNote = true;
    tone.NameIndex = NameIndexOf(*note);
    tone.Octave = OctaveOf(*note);
    return tone;
}

std::optional<int> ParseScaleNote(std::string_view text)
{
    std::optional<int> note = NoteFromText(text);
    if (!note || OctaveOf(*note) < kLowestListedOctave || OctaveOf(*note) > kHighestListedOctave)
        return std::nullopt;
    return note;
}

std::optional<ToneSetting> ParseToneSetting(std::string_view text, std::string& error)
{
    std::size_t equals = text.find('=');
    // Without the npos test, substr would return the whole text: "5" would pass as slot 5, and
    // equals + 1 would wrap round to 0.
    std::optional<int> slot = equals == std::string_view::npos ? std::nullopt : ParseSlot(text.substr(0, equals));
    if (!slot) {
        error = "not SLOT=NOTE or SLOT=HZ with a slot 0 to " + std::to_string(kColorTableSize - 1);
        return std::nullopt;
    }
    // Only the first '=' splits, so any later one stays in the value and has to get past the
    // value's reader.
    std::string_view value = text.substr(equals + 1);

    std::optional<ToneSetting> tone;
    // A value that starts with a letter is meant as a note, even when no note has its name.
    if (!value.empty() && std::isalpha(static_cast<unsigned char>(value.front()))) {
        tone = ParseNote(value);
        if (!tone)
            error = "the note is not " + TypedNoteText();
    } else {
        // An empty value, as in "3=", also lands here and is reported as a bad frequency.
        std::optional<double> frequencyHz = ParseDecimal(value);
        if (frequencyHz && IsTypedFrequency(*frequencyHz)) {
            tone = ToneSetting{};
            tone->IsNote = false;
            tone->FrequencyHz = *frequencyHz;
        } else {
            error = "the frequency is not " + TypedFrequencyText();
        }
    }
    // Neither branch sets the slot, so it is filled in here; otherwise each tone would go to slot
    // 0.
    if (tone)
        tone->Slot = *slot;
    return tone;
}

std::string DefaultOutputPath(const std::string& picturePath)
{
    // Only the last extension is replaced: "a.b.png" becomes "a.b.wav".
    return std::filesystem::path(picturePath).replace_extension(".wav").string();
}
