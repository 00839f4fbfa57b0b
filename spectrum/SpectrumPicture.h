#pragma once

#include "SpectrumColorMap.h"

#include <vector>

class Spectrogram;

// The spectrogram drawn at a size of its own, top row (the highest frequencies) first. Each
// pixel shows the loudest cell it covers, so that a short or narrow sound survives shrinking;
// where the picture is larger than the spectrogram, cells repeat.
struct SpectrumPicture {
    // Loudness from topDb (the brightest colour) down to topDb - rangeDb (the darkest).
    static SpectrumPicture Draw(const Spectrogram& spectrum, int width, int height, float topDb, float rangeDb);

    int Width = 0;
    int Height = 0;
    std::vector<SpectrumRgb> Pixels;
};
