#pragma once

#include "ConvertOptions.h"

struct ColorTable;
struct ToneMapping;

// Gives the table its tones as the window's controls would: the note step (or the scale) over
// all 32 slots first, then the tone mapping (by slot, or by colour), then each tone in the
// order given, then each disabled slot, then the timbres and pans (ApplySoundDesign), whatever
// the order of the options on the command line.
void ApplyTableSettings(const ConvertOptions& options, ColorTable& table, const ToneMapping* mapping = nullptr);
