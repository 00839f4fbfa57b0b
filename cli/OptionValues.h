#pragma once

#include "ConvertOptions.h"

#include <optional>
#include <string>
#include <string_view>

// Strict readers for option values: the whole text must be the value, with a point as the
// decimal separator; anything else, and anything out of range, is no value.

// A finite decimal number such as "5", "0.25", "-3" or "1e3".
std::optional<double> ParseDecimal(std::string_view text);
// A decimal number read by the window's own reader of its Duration and Range boxes, so it is
// rounded to single precision ("5.1" gives 5.099999904632568). No value when single
// precision cannot hold it.
std::optional<double> ParseTypedSetting(std::string_view text);
// A decimal integer such as "12" or "-3" that fits in an int.
std::optional<int> ParseInteger(std::string_view text);
// A slot index 0..31.
std::optional<int> ParseSlot(std::string_view text);
// A note name from NoteNames followed by an octave 0..9: "A4", "C#0".
std::optional<ToneSetting> ParseNote(std::string_view text);
// "SLOT=NOTE" or "SLOT=HZ".
std::optional<ToneSetting> ParseToneSetting(std::string_view text);
// The picture's path with its extension replaced by ".wav" (or ".wav" added).
std::string DefaultOutputPath(const std::string& picturePath);
