#pragma once

#include "music/ToneMapping.h"

#include <optional>
#include <string>
#include <string_view>

struct MappingRead {
    std::optional<ToneMapping> Mapping;
    std::optional<std::string> Error; // exactly when there is no mapping: "line N: reason" (with the file's name when read from a file)
};

// A tone mapping as a small TOML file that people can read and edit:
//
//   kind = "sonopix tone mapping"
//   version = 1
//
//   [[slot]]
//   index = 0
//   color = "#FF8000"   # the picture's colour in this slot; absent for an unused slot
//   note = "A4"         # or frequency = 441.5 (hertz)
//   enabled = true
//
// with all 32 slots; or, to be given by colour only, the short form
//
//   kind = "sonopix tone mapping"
//   version = 1
//
//   [colors]
//   "#28D2D2" = "A4"    # a note, flats allowed ("Bb2"), or a frequency in hertz
//   "#E62828" = 441.5
//
// with up to 32 colours. Notes and frequencies take the range of palette/ToneLimits.h. Reading
// refuses anything else with the line and the reason.
class ToneMappingFile {
public:
    static std::string Text(const ToneMapping& mapping);
    static MappingRead Parse(std::string_view text);

    static MappingRead Load(const std::string& path);
    // Written whole or not at all: an earlier file stays until the new one is complete.
    static std::optional<std::string> Save(const ToneMapping& mapping, const std::string& path);
};
