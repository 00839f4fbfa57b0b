/*
 * Builds synthetic pictures in memory: noisy gradients, overlapping rectangles, and a grid of
 * patches that each keep to one colour cell. The random generators start from fixed seeds, so a
 * program run again measures the same pixels. Wave works out its sines once per column and once
 * per row; the pixel loops only add two of those values and some noise, which keeps large pictures
 * quick to make.
 */
#include "BenchPictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <random>

namespace {

constexpr double kTwoPi = 6.283185307179586;

// A small fast generator: the pictures have tens of millions of pixels.
class NoiseSource {
public:
    // The seed must not be 0: shifting and xoring 0 gives 0 again, and Jitter would then return
    // -amplitude for good.
    explicit NoiseSource(std::uint64_t seed) : m_State(seed) {}

    // Mixes the 64-bit state with three shift-and-xor steps and hands out its low 32 bits.
    std::uint32_t Next()
    {
        m_State ^= m_State << 13;
        m_State ^= m_State >> 7;
        m_State ^= m_State << 17;
        return static_cast<std::uint32_t>(m_State);
    }

    // -amplitude ... amplitude.
    int Jitter(int amplitude) { return static_cast<int>(Next() % (2 * amplitude + 1)) - amplitude; }

private:
    std::uint64_t m_State;
};

int Channel(int value)
{
    return std::clamp(value, 0, 255);
}

// One value per column or row: a slow wave of the given amplitude and number of periods.
std::vector<double> Wave(int length, double amplitude, double periods, double phase)
{
    std::vector<double> wave(static_cast<std::size_t>(length));
    // The product is a double before it is divided by length, so i / length is not cut to a whole
    // number.
    for (int i = 0; i < length; ++i)
        wave[i] = amplitude * std::sin(kTwoPi * periods * i / length + phase);
    return wave;
}

// Patch edges along one side: count parts of random lengths, each a multiple of 16 pixels.
std::vector<int> Edges(int length, int count, std::mt19937& random)
{
    std::vector<int> weights(static_cast<std::size_t>(count));
    std::uniform_int_distribution<int> weight(2, 5);
    for (int& w : weights)
        w = weight(random);
    // The weights are shares of the total, not pixels, so the same draw fits a side of any length.
    const int total = std::accumulate(weights.begin(), weights.end(), 0);
    std::vector<int> edges = {0};
    int sum = 0;
    for (int i = 0; i + 1 < count; ++i) {
        sum += weights[i];
        // Rounded down to the 16-pixel grid: with length 1920, sum 3 and total 28, 5760 / 28 is
        // 205, and the edge falls on 192. The product is taken in 64 bits so that a long side
        // cannot overflow it.
        edges.push_back(static_cast<int>(static_cast<long long>(length) * sum / total) / 16 * 16);
    }
    // The last edge is the length itself, unrounded, so that the parts cover the whole side.
    edges.push_back(length);
    return edges;
}

} // namespace

BenchPicture PhotoLikePicture(int width, int height)
{
    const std::vector<double> redAcross = Wave(width, 70, 1.1, 0.3), greenAcross = Wave(width, 50, 0.7, 1.6);
    const std::vector<double> blueAcross = Wave(width, 30, 0.5, 4.0), redDown = Wave(height, 40, 0.4, 2.0);
    const std::vector<double> greenDown = Wave(height, 60, 0.9, 1.0), blueDown = Wave(height, 50, 1.3, 0.2);
    NoiseSource noise(0x9E3779B97F4A7C15ull);
    BenchPicture picture{width, height, std::vector<TColor>(static_cast<std::size_t>(width) * height)};
    TColor* pixel = picture.Pixels.data();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The waves add at most 70 + 40 and the noise 3, so red stays within 15 ... 241 and
            // Channel has nothing to cut off; larger amplitudes would flatten the peaks.
            const int red = 128 + static_cast<int>(redAcross[x] + redDown[y]) + noise.Jitter(3);
            const int green = 128 + static_cast<int>(greenAcross[x] + greenDown[y]) + noise.Jitter(3);
            const int blue = 128 + static_cast<int>(blueAcross[x] + blueDown[y]) + noise.Jitter(3);
            *pixel++ = MakeColor(Channel(red), Channel(green), Channel(blue));
        }
    }
    return picture;
}

BenchPicture FewColorPicture(int width, int height, int count)
{
    std::mt19937 random(20);
    // Starts at 1, so no channel is ever 0 and black cannot occur among the colours.
    std::uniform_int_distribution<int> channel(1, 255);
    std::vector<TColor> colors;
    // Draws again whenever a colour is already there, so the list ends up with exactly count
    // different ones.
    while (static_cast<int>(colors.size()) < count) {
        const TColor c = MakeColor(channel(random), channel(random), channel(random));
        if (std::find(colors.begin(), colors.end(), c) == colors.end())
            colors.push_back(c);
    }
    BenchPicture picture{width, height, std::vector<TColor>(static_cast<std::size_t>(width) * height)};
    // Rectangles drawn over each other; the first ones cover the whole picture so that every
    // colour is sure to show.
    std::uniform_int_distribution<int> left(0, width - 1), top(0, height - 1);
    // The strips take up the first count rounds, so count must lie within 1 ... 400: 0 would
    // divide by zero, and above 400 the right side would stay undrawn.
    for (int i = 0; i < 400; ++i) {
        const TColor color = colors[i % count];
        // For a width of 320 and 20 colours, strip 3 runs from 48 to 64 over the full height.
        // Later rectangles start anywhere.
        const int x0 = i < count ? width * i / count : left(random), y0 = i < count ? 0 : top(random);
        // The 1 keeps a later rectangle from being empty, and min cuts it off at the right border.
        const int x1 = i < count ? width * (i + 1) / count : std::min(width, x0 + 1 + left(random) / 4);
        const int y1 = i < count ? height : std::min(height, y0 + 1 + top(random) / 4);
        for (int y = y0; y < y1; ++y)
            std::fill(picture.Pixels.begin() + static_cast<std::ptrdiff_t>(y) * width + x0,
                      picture.Pixels.begin() + static_cast<std::ptrdiff_t>(y) * width + x1, color);
    }
    return picture;
}

BenchPicture ThirtyTwoCellPicture(int width, int height)
{
    std::mt19937 random(32);
    // Cells 1 ... 63 of the 64 that two bits of red, green and blue make; 32 of them.
    std::vector<int> cells(63);
    std::iota(cells.begin(), cells.end(), 1);
    // Shuffling all the cells and keeping the first 32 gives every patch a different cell, with no
    // need to look for duplicates.
    std::shuffle(cells.begin(), cells.end(), random);
    cells.resize(32);
    const std::vector<int> across = Edges(width, 8, random), down = Edges(height, 4, random);
    const std::vector<double> waveAcross = Wave(width, 12, 3.0, 0.0), waveDown = Wave(height, 6, 2.0, 1.0);
    NoiseSource noise(0xC2B2AE3D27D4EB4Full);
    BenchPicture picture{width, height, std::vector<TColor>(static_cast<std::size_t>(width) * height)};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 8; ++column) {
            // Bits 0 and 1 give red, 2 and 3 green, 4 and 5 blue: cell 27 has the parts 3, 2 and
            // 1, so its middle is 224, 160, 96.
            const int cell = cells[row * 8 + column];
            // The middle of the cell in each channel; the picture stays within 22 steps of it,
            // 10 steps inside the cell.
            const int red = (cell & 3) * 64 + 32, green = ((cell >> 2) & 3) * 64 + 32, blue = (cell >> 4) * 64 + 32;
            for (int y = down[row]; y < down[row + 1]; ++y) {
                TColor* pixel = picture.Pixels.data() + static_cast<std::size_t>(y) * width;
                for (int x = across[column]; x < across[column + 1]; ++x) {
                    const int shade = static_cast<int>(waveAcross[x] + waveDown[y]);
                    // Needs no clamping: the middles run from 32 to 224 and the deviation is at
                    // most 12 + 6 + 4 = 22, which leaves 10 ... 246. Green moves against red, so
                    // the shading changes the hue as well as the brightness.
                    pixel[x] = MakeColor(red + shade + noise.Jitter(4), green - shade + noise.Jitter(4),
                                         blue + shade / 2 + noise.Jitter(4));
                }
            }
        }
    }
    return picture;
}
