#pragma once

#include "ConvertOptions.h"

struct ColorTable;

// Gives the table its tones as the window's controls would: the note step over all 32 slots
// first, then each tone in the order given, then each disabled slot, whatever the order of
// the options on the command line.
void ApplyTableSettings(const ConvertOptions& options, ColorTable& table);
