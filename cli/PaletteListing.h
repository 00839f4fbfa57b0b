#pragma once

#include <string>

struct ColorTable;

// The census caption, then one line per used slot: index, colour as #RRGGBB and as
// "R, G, B", and the slot's label, for example " 3  #FF8000  255, 128, 0  Note F#1"; a tone above
// half the sample rate is marked with the pitch it is heard at: "Note C11, heard at 10611.93 Hz".
std::string PaletteListing(const std::string& caption, const ColorTable& table);
// One warning for all the sounding slots (used, enabled, not black) whose tones fold back, with
// the pitch each is heard at; empty when none does.
std::string FoldedSlotsWarning(const ColorTable& table);
