#pragma once

#include <string>

// Reads the whole text as a 32-bit integer: leading spaces, an optional sign, then decimal
// digits, or hexadecimal digits after "$", "x", "X", "0x" or "0X", and nothing after them.
// The value must lie in -2147483648 ... 2147483647 in either notation, so "$FFFFFFFF" is
// refused rather than read as -1. Throws ELibraryError "'TEXT' is not a valid integer value"
// otherwise.
int StrToInt(const std::string& text);
