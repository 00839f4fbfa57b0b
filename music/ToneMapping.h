#pragma once

#include "palette/ColorTable.h"
#include "core/TColor.h"

#include <array>
#include <optional>

// The tone of one slot as a mapping keeps it: a note or a free frequency, whether it sounds,
// the picture colour the slot held when the mapping was made (none for an unused slot), and
// where and how it sounds: its pan and timbre.
struct MappedTone {
    bool IsNote = true;
    int Note = 0;              // in note mode
    double FrequencyHz = 0.0;  // in frequency mode
    bool Enabled = true;
    std::optional<TColor> Color;
    double Pan = 0.0;                     // -1 left ... +1 right
    ToneTimbre Timbre = ToneTimbre::Sine;

    bool operator==(const MappedTone&) const = default;
};

// The tones of all 32 slots, to be kept for a series of pictures; or, colours only, the tones of
// up to 32 colours in the first slots, to be given by colour and never by slot.
struct ToneMapping {
    std::array<MappedTone, kColorTableSize> Slots;
    bool ColorsOnly = false;

    bool operator==(const ToneMapping&) const = default;
};

ToneMapping MappingOf(const ColorTable& table);

// Every slot takes the mapping's tone and enabled flag of its own index; colours stay.
void ApplyBySlot(const ToneMapping& mapping, ColorTable& table);
// Every used slot whose colour the mapping holds takes that colour's tone and enabled flag
// (of the lowest slot holding it); the others keep theirs. Returns how many slots matched.
int ApplyByColor(const ToneMapping& mapping, ColorTable& table);
