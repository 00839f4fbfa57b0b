/*
 * Builds the text from fixed-point numbers written independently of the locale, and appends the
 * note only when one is found for the frequency.
 */
#include "CursorReadout.h"

#include "palette/TColorTone.h"

#include <charconv>
#include <optional>

namespace {

std::string Fixed(double value, int decimals, char decimalSeparator)
{
    // That double has 309 digits before the point, which leaves ample room for a sign and the
    // decimals used here.
    char buffer[400]; // the largest double in fixed form
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string text = ec == std::errc() ? std::string(buffer, end) : std::string();
    for (char& c : text) {
        // std::to_chars writes a point in every locale, so this is the one character to replace.
        if (c == '.')
            c = decimalSeparator;
    }
    return text;
}

} // namespace

std::string CursorReadout(double timeS, double frequencyHz, char decimalSeparator)
{
    std::string text = Fixed(timeS, 2, decimalSeparator) + " s  " + Fixed(frequencyHz, 1, decimalSeparator) + " Hz";
    if (const std::optional<int> note = TColorTone::NearestNote(frequencyHz))
        text += "  " + NoteText(*note);
    return text;
}
