/*
 * Builds a level's channel mask and turns a finished census into table colours and a caption.
 */
#include "ColorCensus.h"

#include <algorithm>
#include <cstdint>

TColor ColorMask(int level)
{
    // Copies the level's low eight bits into each channel, so 0xE0 gives 0xFFE0E0E0.
    std::uint32_t byte = static_cast<std::uint32_t>(level) & 0xFF;
    return static_cast<TColor>(0xFF000000u | byte * 0x010101u);
}

std::string FileNamePart(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string CensusCaption(const std::string& fileName, int count)
{
    return "Sonopix: " + FileNamePart(fileName) + " [" + std::to_string(count) + " colors]";
}

std::string FillColorTable(const std::string& fileName, int count, const std::vector<TColor>& lowest,
                           ColorTable& table)
{
    table.ColorCount = std::min(kColorTableSize, count);
    // Slots from ColorCount on keep their old colour, and tones stay unchanged.
    for (int slot = 0; slot < table.ColorCount; ++slot)
        table.Tones[slot].SetColor(lowest[slot]);
    // The count is unclamped here: 40 colours fill 32 slots yet read "[40 colors]".
    return CensusCaption(fileName, count);
}
