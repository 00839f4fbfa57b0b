#pragma once

#include "core/TColor.h"

#include <cstdint>
#include <vector>

// The pictures the benchmarks measure with, made from a seed each time the program runs.

// width x height pixels, rows from the top.
struct BenchPicture {
    int Width = 0;
    int Height = 0;
    std::vector<TColor> Pixels;
};

// Smooth gradients in every channel plus up to 3 steps of noise, as a camera's photo: about a
// million distinct colours at 12 and at 24 megapixels.
BenchPicture PhotoLikePicture(int width, int height);

// count distinct colours in rectangles of random sizes, as a drawing.
BenchPicture FewColorPicture(int width, int height, int count);

// A grid of 8 x 4 patches, each in its own one of the 32 cells that two bits per channel make
// (black's cell left out), with gradients and noise inside the cell but far from its edges.
// The downgrade leaves exactly 32 colours, also after a JPEG round trip at high quality: the
// patch edges fall on the 16-pixel grid of the encoder's blocks.
BenchPicture ThirtyTwoCellPicture(int width, int height);
