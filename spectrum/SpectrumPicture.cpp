/*
 * Scales the grid of cells to pixels. Each pixel's column and line select a range of frames and
 * rows, whose loudest cell is turned into a level between the darkest and brightest loudness and
 * then into a colour.
 */
#include "SpectrumPicture.h"

#include "Spectrogram.h"

#include <algorithm>
#include <utility>

namespace {

// The cells first ... end - 1 of count that pixel i of pixels covers: at least one.
std::pair<int, int> CellsOfPixel(int i, int pixels, int count)
{
    // 10 cells on 4 pixels split into 0-1, 2-4, 5-6 and 7-9, without gaps or overlap. With 3 cells
    // on 6 pixels, pixel 0 would get none, so its end is raised to 1.
    const int first = static_cast<int>(static_cast<long long>(i) * count / pixels);
    const int end = static_cast<int>(static_cast<long long>(i + 1) * count / pixels);
    return {first, std::max(end, first + 1)};
}

} // namespace

SpectrumPicture SpectrumPicture::Draw(const Spectrogram& spectrum, int width, int height, float topDb, float rangeDb)
{
    SpectrumPicture picture;
    // A range that is zero, negative or NaN gives an empty picture, as the level is divided by it.
    if (spectrum.Empty() || width <= 0 || height <= 0 || !(rangeDb > 0.0f))
        return picture;
    picture.Width = width;
    picture.Height = height;
    picture.Pixels.resize(static_cast<std::size_t>(width) * height);
    for (int x = 0; x < width; ++x) {
        const auto [firstFrame, endFrame] = CellsOfPixel(x, width, spectrum.Frames());
        for (int y = 0; y < height; ++y) {
            const auto [firstRow, endRow] = CellsOfPixel(height - 1 - y, height, spectrum.Rows());
            float loudest = Spectrogram::kFloorDb;
            for (int frame = firstFrame; frame < endFrame; ++frame) {
                for (int row = firstRow; row < endRow; ++row)
                    loudest = std::max(loudest, spectrum.Db(frame, row));
            }
            // With topDb 0 and rangeDb 80, a cell at -20 dB gets level 0.75. Levels outside 0 to 1
            // are left to SpectrumColor to limit.
            picture.Pixels[static_cast<std::size_t>(y) * width + x] = SpectrumColor(1.0 - (topDb - loudest) / rangeDb);
        }
    }
    return picture;
}
