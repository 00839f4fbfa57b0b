#pragma once

#include "formats/soundfile/SoundFileKind.h"

#include <string>

struct ColorTable;

// The highest pitch a sounding slot is heard at (a tone above half the sample rate at the pitch
// it folds back to); 0 when none sounds.
double HighestHeardHz(const ColorTable& table);

// For a lossy kind, the sounding slots whose pitch lies above what it carries, named in one
// warning ("MP3 carries no tone above 20000 Hz: slot 30 (21000.00 Hz) is missing from it");
// empty when there are none.
std::string UncarriedTonesWarning(const ColorTable& table, SoundFileKind kind);
