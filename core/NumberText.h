#pragma once

#include <optional>
#include <string>
#include <string_view>

// Reading numbers from text, the program's two ways. (StrToInt.h reads integers as the class
// library does.)

// Typed numbers, as the window reads its boxes: the whole text in the locale's form, else the
// leading number with a point, else 0. Never fails, never gives infinity or NaN.
double TextToNumber(const std::string& text, char decimalSeparator);
// A typed Duration or Range the way the window reads it: TextToNumber, rounded to single
// precision (so "5.1" becomes 5.099999904632568).
double ReadTypedSetting(const std::string& text, char decimalSeparator);

// Strict readers, as the command line reads option values: the whole text must be the number,
// with a point as the decimal separator; anything else, and anything out of range, is none.

// A finite decimal number such as "5", "0.25", "-3" or "1e3".
std::optional<double> ParseDecimal(std::string_view text);
// A decimal number read as ReadTypedSetting reads it, so rounded to single precision ("5.1"
// gives 5.099999904632568). None when single precision cannot hold it.
std::optional<double> ParseTypedSetting(std::string_view text);
// A decimal integer such as "12" or "-3" that fits in an int.
std::optional<int> ParseInteger(std::string_view text);
