/*
 * Lists a palette as text: the caption, then one SlotLine for each slot below ColorCount, so an
 * empty table gives the caption alone.
 */
#include "PaletteListing.h"

#include "palette/ColorTable.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string HexColorText(TColor color)
{
    // Room for the # and six hex digits plus the terminating null.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", RedOf(color), GreenOf(color), BlueOf(color));
    return text;
}

std::string SlotLine(int slot, const TColorTone& tone)
{
    std::string index = std::to_string(slot);
    // Slot 3 gets one leading space and slot 12 none; min keeps the unsigned subtraction from
    // wrapping.
    return std::string(2 - std::min<std::size_t>(index.size(), 2), ' ') + index + "  " + HexColorText(tone.GetColor()) + "  " + RgbText(tone) + "  " +
           LabelText(tone, '.') + "\n";
}

} // namespace

std::string PaletteListing(const std::string& caption, const ColorTable& table)
{
    std::string listing = caption + "\n";
    for (int slot = 0; slot < table.ColorCount; ++slot)
        listing += SlotLine(slot, table.Tones[slot]);
    return listing;
}
