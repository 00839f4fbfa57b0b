#pragma once

#include <string>

struct ColorTable;

// The census caption, then one line per used slot: index, colour as #RRGGBB and as
// "R, G, B", and the slot's label, for example " 3  #FF8000  255, 128, 0  Note F#1".
std::string PaletteListing(const std::string& caption, const ColorTable& table);
