#pragma once

#include "palette/ToneTimbre.h"

#include <optional>
#include <string_view>
#include <vector>

struct ColorTable;

struct PanSetting {
    int Slot = 0;
    double Pan = 0.0; // -1 left ... +1 right
};

struct TimbreSetting {
    std::optional<int> Slot; // none: every slot
    ToneTimbre Timbre = ToneTimbre::Sine;
};

// How the mix's samples are written: 16-bit (the default), 24-bit or 32-bit float.
enum class SampleDepth { Pcm16, Pcm24, Float };

// The command line's sound design: where and how the colours sound and how the mix is written.
// Every default leaves the sound as the plain mono mix of sines.
struct SoundDesignOptions {
    std::vector<PanSetting> Pans;       // in the order given
    bool Spread = false;                // pan the sounding colours from left to right
    std::vector<TimbreSetting> Timbres; // in the order given
    double FadeMs = 0.0;
    SampleDepth Depth = SampleDepth::Pcm16;
    bool Dither = false;
};

// "SLOT=P" with P from -1 to 1.
std::optional<PanSetting> ParsePanSetting(std::string_view text);
// "SLOT=KIND" or "all=KIND", KIND a name TimbreFromName reads.
std::optional<TimbreSetting> ParseTimbreSetting(std::string_view text);
// "16", "24" or "float".
std::optional<SampleDepth> ParseSampleDepth(std::string_view text);
// A fade of 0 up to a minute, in milliseconds.
std::optional<double> ParseFadeMs(std::string_view text);
constexpr double kLongestFadeMs = 60000.0;

// After the tones: each timbre in the order given, then the spread, then each pan.
void ApplySoundDesign(const SoundDesignOptions& options, ColorTable& table);
