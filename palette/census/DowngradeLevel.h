#pragma once

#include "ColorTally.h"

#include <cstdint>
#include <vector>

// The downgrade worked out on the distinct colours alone (all with a zero top byte), without
// going back to the pixels.

// The first level of 0xFF, 0xFE, 0xFC ... 0x80 at which the colours, masked, take at most
// one value per slot of the colour table, black counted among the values as
// CountMaskedColors counts it.
int DowngradeLevel(const std::vector<TColor>& colors);

// The census that rewriting the pixels at the level gives: the non-black masked colours, each
// with the pixels of all the colours that mask to it.
ColorCounts MaskedCounts(const ColorCounts& census, int level);

// The non-black colours of a table that holds one pixel sum for every packed value at `bits`
// bits per channel (PackedColor.h), in ascending order.
ColorCounts CountsFromPackedSums(const std::vector<std::int64_t>& sums, int bits);
