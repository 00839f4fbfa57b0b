#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// The sound of a colour's tone. The periodic ones are band-limited (their harmonics stop below
// half the sample rate); noise is a band a third of an octave wide around the tone.
enum class ToneTimbre : std::uint8_t { Sine, Triangle, Square, Sawtooth, Noise };

constexpr int kTimbreCount = 5;
constexpr std::array<ToneTimbre, kTimbreCount> kTimbres = {ToneTimbre::Sine, ToneTimbre::Triangle,
                                                           ToneTimbre::Square, ToneTimbre::Sawtooth,
                                                           ToneTimbre::Noise};

// "sine", "triangle", "square", "saw", "noise": the names mappings and the command line write.
std::string_view TimbreName(ToneTimbre timbre);
// A name TimbreName gives, or "sawtooth", in any letter case; nothing for any other text.
std::optional<ToneTimbre> TimbreFromName(std::string_view name);
