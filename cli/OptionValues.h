#pragma once

#include "ConvertOptions.h"
#include "core/NumberText.h"

#include <optional>
#include <string>
#include <string_view>

// Strict readers for option values, on top of the strict number readers of core/NumberText.h:
// the whole text must be the value; anything else, and anything out of range, is no value.

// A slot index 0..31.
std::optional<int> ParseSlot(std::string_view text);
// A note of the range that every typed tone takes (TypedNoteText): "A4", "C#0", "Bb2".
std::optional<ToneSetting> ParseNote(std::string_view text);
// A note of the octaves 0..9 that a scale starts from or folds back at, as in the Scale dialog.
std::optional<int> ParseScaleNote(std::string_view text);
// "SLOT=NOTE" or "SLOT=HZ"; on failure error says why, without the option's name.
std::optional<ToneSetting> ParseToneSetting(std::string_view text, std::string& error);
// The picture's path with its extension replaced by ".wav" (or ".wav" added).
std::string DefaultOutputPath(const std::string& picturePath);
