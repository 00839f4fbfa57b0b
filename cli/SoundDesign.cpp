/*
 * Reads the sound design options and applies them to the colour table. The parsers return nothing
 * for malformed or out-of-range text, and ApplySoundDesign relies on that: it uses a pan's slot as
 * an index without checking it again.
 */
#include "SoundDesign.h"

#include "OptionValues.h"
#include "core/NumberText.h"
#include "palette/ColorTable.h"

#include <utility>

namespace {

// The slot before '=' and the text after it.
std::optional<std::pair<std::string_view, std::string_view>> SplitAtEquals(std::string_view text)
{
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    return std::pair{text.substr(0, equals), text.substr(equals + 1)};
}

// The enabled slots in use, from left to right.
void Spread(ColorTable& table)
{
    std::vector<int> sounding;
    for (int slot = 0; slot < table.ColorCount; ++slot) {
        if (table.Tones[slot].Enabled != 0)
            sounding.push_back(slot);
    }
    // A single slot keeps its pan; going on would divide 0 by 0 below.
    if (sounding.size() < 2)
        return;
    const double last = static_cast<double>(sounding.size() - 1);
    // Equal steps from -1 to 1: three sounding slots get -1, 0 and 1, four get -1, -1/3, 1/3 and
    // 1.
    for (std::size_t n = 0; n < sounding.size(); ++n)
        table.Tones[sounding[n]].Pan = -1.0 + 2.0 * static_cast<double>(n) / last;
}

} // namespace

std::optional<PanSetting> ParsePanSetting(std::string_view text)
{
    const auto parts = SplitAtEquals(text);
    if (!parts)
        return std::nullopt;
    const std::optional<int> slot = ParseSlot(parts->first);
    const std::optional<double> pan = ParseDecimal(parts->second);
    // The range test is negated rather than reversed so that a NaN, which fails every comparison,
    // is refused too.
    if (!slot || !pan || !(*pan >= -1.0 && *pan <= 1.0))
        return std::nullopt;
    return PanSetting{*slot, *pan};
}

std::optional<TimbreSetting> ParseTimbreSetting(std::string_view text)
{
    const auto parts = SplitAtEquals(text);
    if (!parts)
        return std::nullopt;
    const std::optional<ToneTimbre> timbre = TimbreFromName(parts->second);
    if (!timbre)
        return std::nullopt;
    // Tested before ParseSlot, which accepts only numbers; the empty slot stands for the whole
    // table.
    if (parts->first == "all")
        return TimbreSetting{std::nullopt, *timbre};
    const std::optional<int> slot = ParseSlot(parts->first);
    if (!slot)
        return std::nullopt;
    return TimbreSetting{*slot, *timbre};
}

std::optional<SampleDepth> ParseSampleDepth(std::string_view text)
{
    if (text == "16")
        return SampleDepth::Pcm16;
    if (text == "24")
        return SampleDepth::Pcm24;
    if (text == "float")
        return SampleDepth::Float;
    return std::nullopt;
}

std::optional<double> ParseFadeMs(std::string_view text)
{
    const std::optional<double> ms = ParseDecimal(text);
    if (!ms || !(*ms >= 0.0 && *ms <= kLongestFadeMs))
        return std::nullopt;
    return ms;
}

void ApplySoundDesign(const SoundDesignOptions& options, ColorTable& table)
{
    // Later settings overwrite earlier ones, so "all=KIND" followed by "3=KIND" leaves slot 3 with
    // its own timbre, while the reverse order loses it.
    for (const TimbreSetting& setting : options.Timbres) {
        for (int slot = 0; slot < kColorTableSize; ++slot) {
            if (!setting.Slot || *setting.Slot == slot)
                table.Tones[slot].Timbre = setting.Timbre;
        }
    }
    // Runs before the single pans so that they win. A slot with its own pan still takes up a place
    // in the spread.
    if (options.Spread)
        Spread(table);
    for (const PanSetting& setting : options.Pans)
        table.Tones[setting.Slot].Pan = setting.Pan;
}
