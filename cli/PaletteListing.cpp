/*
 * Formats the colour table as text: a listing with one line per slot in use, and a single warning
 * that gathers the folded tones. Both take the wording for a tone from the same label and folding
 * helpers, so a slot reads alike in each.
 */
#include "PaletteListing.h"

#include "palette/ColorTable.h"
#include "palette/ToneLimits.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string HexColorText(TColor color)
{
    // '#', six digits and the terminating null fill the eight bytes exactly.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", RedOf(color), GreenOf(color), BlueOf(color));
    return text;
}

std::string SlotLine(int slot, const TColorTone& tone)
{
    std::string index = std::to_string(slot);
    const std::string folded = FoldedText(tone, '.');
    // The min keeps the unsigned subtraction from wrapping; slot 3 gets one space in front, slot
    // 12 none.
    return std::string(2 - std::min<std::size_t>(index.size(), 2), ' ') + index + "  " + HexColorText(tone.GetColor()) + "  " + RgbText(tone) + "  " +
           LabelText(tone, '.') + (folded.empty() ? "" : ", " + folded) + "\n";
}

} // namespace

std::string PaletteListing(const std::string& caption, const ColorTable& table)
{
    std::string listing = caption + "\n";
    for (int slot = 0; slot < table.ColorCount; ++slot)
        listing += SlotLine(slot, table.Tones[slot]);
    return listing;
}

std::string FoldedSlotsWarning(const ColorTable& table)
{
    std::string slots;
    int count = 0;
    for (int slot = 0; slot < table.ColorCount; ++slot) {
        const TColorTone& tone = table.Tones[slot];
        const std::string folded = FoldedText(tone, '.');
        if (folded.empty() || tone.GetColor() == kBlack)
            continue;
        // The count does double duty: zero means no separator yet, and its final value picks
        // singular or plural below.
        slots += (count++ == 0 ? "" : "; ") + std::string("slot ") + std::to_string(slot) + " (" +
                 LabelText(tone, '.') + ") " + folded;
    }
    if (count == 0)
        return {};
    return std::string(count == 1 ? "1 sounding slot lies" : std::to_string(count) + " sounding slots lie") +
           " above 22050 Hz, half the sample rate, and " + (count == 1 ? "is" : "are") +
           " heard folded back at another pitch: " + slots;
}
