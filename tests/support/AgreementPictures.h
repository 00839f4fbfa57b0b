#pragma once

#include "core/TColor.h"

#include <cstdint>
#include <random>
#include <vector>

class TBitmap;

// Pictures for comparing the fast paths with the reference ones, drawn from a seed so that a
// failure can be repeated.

// Smooth colour ramps in every channel plus noise of up to `noise` steps, as a camera gives.
void PaintPhotoLike(TBitmap& bitmap, int width, int height, int noise, std::uint32_t seed);
// Every pixel one of the given colours, in patches of random sizes.
void PaintPatches(TBitmap& bitmap, int width, int height, const std::vector<TColor>& colors, std::uint32_t seed);
// count random colours, black and near-black ones among them, that mask to black at once.
std::vector<TColor> RandomColors(int count, std::mt19937& random);
