#pragma once

#include "TColorTone.h"

#include <array>

constexpr int kColorTableSize = 32;

// The window's colour table: 32 slots, default-constructed in slot order, of which the
// first ColorCount are in use.
struct ColorTable {
    std::array<TColorTone, kColorTableSize> Tones;
    int ColorCount = 0;
};
