#include "ColorCensus.h"

#include "core/TCanvas.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

namespace {

constexpr int kFullLevel = 0xFF;

void CountPixels(const TCanvas& canvas, int width, int height, ColorCountMap& census)
{
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            TColor c = canvas.GetPixel(x, y);
            if (c != kBlack)
                ++census[c];
        }
    }
}

// Tries ever coarser levels until at most one colour per slot remains and rewrites the
// picture at that level; returns the level.
int Downgrade(TCanvas& canvas, int width, int height, ColorCountMap& census)
{
    for (int level = kFullLevel; level != 0; level = (level << 1) & 0xFF) {
        if (CountMaskedColors(census, level) <= kColorTableSize) {
            ApplyColorMask(canvas, width, height, census, level);
            return level;
        }
    }
    return 0; // not reached: at level 0x80 at most 8 values remain
}

} // namespace

int CountMaskedColors(const ColorCountMap& census, int level)
{
    TColor mask = ColorMask(level);
    std::set<TColor> masked;
    for (const auto& [color, count] : census)
        masked.insert(color & mask);
    return static_cast<int>(masked.size());
}

int ApplyColorMask(TCanvas& canvas, int width, int height, ColorCountMap& census, int level)
{
    TColor mask = ColorMask(level);
    census.clear();
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            // A dark pixel whose bits all fall below the mask keeps its colour and is not
            // counted, so it never matches a table colour and stays silent.
            TColor v = canvas.GetPixel(x, y) & mask;
            if (v != kBlack) {
                ++census[v];
                canvas.SetPixel(x, y, v);
            }
        }
    }
    return static_cast<int>(census.size());
}

ReferenceCensus TakeCensusReference(TCanvas& canvas, int width, int height, bool downgrade)
{
    ReferenceCensus result;
    CountPixels(canvas, width, height, result.Census);
    if (downgrade)
        result.Level = Downgrade(canvas, width, height, result.Census);
    return result;
}

std::string CountColorsReference(const std::string& fileName, TCanvas& canvas, int width, int height,
                                 bool downgrade, ColorTable& table)
{
    const ReferenceCensus result = TakeCensusReference(canvas, width, height, downgrade);
    std::vector<TColor> lowest;
    for (const auto& [color, count] : result.Census) {
        if (lowest.size() == std::size_t{kColorTableSize})
            break;
        lowest.push_back(color);
    }
    return FillColorTable(fileName, static_cast<int>(result.Census.size()), lowest, table);
}
