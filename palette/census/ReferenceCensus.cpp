#include "ColorCensus.h"

#include "core/TCanvas.h"

#include <algorithm>
#include <cstdint>
#include <set>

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

void GiveColorsToSlots(const ColorCountMap& census, ColorTable& table)
{
    auto key = census.begin();
    for (int slot = 0; slot < table.ColorCount; ++slot, ++key)
        table.Tones[slot].SetColor(key->first);
}

} // namespace

TColor ColorMask(int level)
{
    std::uint32_t byte = static_cast<std::uint32_t>(level) & 0xFF;
    return static_cast<TColor>(0xFF000000u | byte * 0x010101u);
}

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

std::string FileNamePart(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

ReferenceCensus TakeCensusReference(TCanvas& canvas, int width, int height, bool downgrade)
{
    ReferenceCensus result;
    CountPixels(canvas, width, height, result.Census);
    if (downgrade)
        result.Level = Downgrade(canvas, width, height, result.Census);
    return result;
}

std::string CensusCaption(const std::string& fileName, int count)
{
    return "Sonopix: " + FileNamePart(fileName) + " [" + std::to_string(count) + " colors]";
}

std::string CountColorsReference(const std::string& fileName, TCanvas& canvas, int width, int height,
                                 bool downgrade, ColorTable& table)
{
    const ReferenceCensus result = TakeCensusReference(canvas, width, height, downgrade);
    const int count = static_cast<int>(result.Census.size());
    table.ColorCount = std::min(kColorTableSize, count);
    GiveColorsToSlots(result.Census, table);
    return CensusCaption(fileName, count);
}
