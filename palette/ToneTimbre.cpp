/*
 * Turns timbres into their written names and back, through one name list whose order must follow
 * both the enum's values and kTimbres.
 */
#include "ToneTimbre.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

constexpr std::array<std::string_view, kTimbreCount> kNames = {"sine", "triangle", "square", "saw", "noise"};

std::string Lowered(std::string_view text)
{
    std::string lowered(text);
    // std::tolower is undefined for a negative char, so each byte goes through unsigned char
    // first.
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered;
}

} // namespace

std::string_view TimbreName(ToneTimbre timbre)
{
    return kNames[static_cast<std::size_t>(timbre)];
}

std::optional<ToneTimbre> TimbreFromName(std::string_view name)
{
    const std::string lowered = Lowered(name);
    if (lowered == "sawtooth")
        return ToneTimbre::Sawtooth;
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (lowered == kNames[i])
            return kTimbres[i];
    }
    return std::nullopt;
}
