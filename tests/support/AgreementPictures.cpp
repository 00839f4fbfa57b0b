/*
 * Paints the test pictures from a seeded generator, so that a seed gives the same picture again
 * within one build. One painter adds noise to smooth waves, the other lays runs of colours from a
 * given list, which RandomColors can supply.
 */
#include "AgreementPictures.h"

#include "core/TBitmap.h"

#include <algorithm>
#include <cmath>

void PaintPhotoLike(TBitmap& bitmap, int width, int height, int noise, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> phase(0.0, 6.283185307179586);
    std::uniform_int_distribution<int> jitter(-noise, noise);
    // A braced list is evaluated from left to right, so the six phases are drawn in a fixed order.
    const double phases[6] = {phase(random), phase(random), phase(random), phase(random), phase(random), phase(random)};
    bitmap.SetSize(width, height);
    auto channel = [](double value) { return std::clamp(static_cast<int>(value), 0, 255); };
    for (int y = 0; y < height; ++y) {
        TColor* row = bitmap.Row(y);
        const double v = static_cast<double>(y) / height;
        for (int x = 0; x < width; ++x) {
            const double u = static_cast<double>(x) / width;
            const int red = channel(128 + 90 * std::sin(6.0 * u + phases[0]) * std::cos(2.0 * v + phases[1]));
            const int green = channel(128 + 80 * std::sin(3.0 * v + phases[2]) + 30 * std::cos(5.0 * u + phases[3]));
            const int blue = channel(100 + 100 * u * v + 40 * std::sin(4.0 * (u + v) + phases[4]));
            row[x] = MakeColor(std::clamp(red + jitter(random), 0, 255), std::clamp(green + jitter(random), 0, 255),
                               std::clamp(blue + jitter(random), 0, 255));
        }
    }
}

void PaintPatches(TBitmap& bitmap, int width, int height, const std::vector<TColor>& colors, std::uint32_t seed)
{
    std::mt19937 random(seed);
    // colors must hold at least one entry, or size() - 1 wraps round to a huge index.
    std::uniform_int_distribution<std::size_t> pick(0, colors.size() - 1);
    std::geometric_distribution<int> run(0.15);
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        TColor* row = bitmap.Row(y);
        // Each row repeats the row above in part, so that patches grow in both directions.
        for (int x = 0; x < width;) {
            // The distribution starts at 0, so the added 1 keeps every run at least one pixel long
            // and the loop moving. The average is about 6.7 pixels before the row's end cuts a run
            // short.
            const int length = std::min(width - x, 1 + run(random));
            const bool copyAbove = y > 0 && random() % 2 == 0;
            const TColor color = colors[pick(random)];
            for (int i = 0; i < length; ++i, ++x)
                row[x] = copyAbove ? bitmap.Row(y - 1)[x] : color;
        }
    }
}

std::vector<TColor> RandomColors(int count, std::mt19937& random)
{
    // The dark colours always take the first four places, so a caller that doesn't want them can
    // erase those.
    std::vector<TColor> colors = {kBlack, MakeColor(1, 0, 0), MakeColor(0, 1, 1), MakeColor(1, 1, 1)};
    std::uniform_int_distribution<int> channel(0, 255);
    while (static_cast<int>(colors.size()) < count)
        colors.push_back(MakeColor(channel(random), channel(random), channel(random)));
    // Matters only for a count below four, where it cuts the fixed colours short.
    colors.resize(static_cast<std::size_t>(count));
    return colors;
}
