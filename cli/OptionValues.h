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
// A note name from NoteNames followed by an octave 0..9: "A4", "C#0".
std::optional<ToneSetting> ParseNote(std::string_view text);
// "SLOT=NOTE" or "SLOT=HZ".
std::optional<ToneSetting> ParseToneSetting(std::string_view text);
// The picture's path with its extension replaced by ".wav" (or ".wav" added).
std::string DefaultOutputPath(const std::string& picturePath);
