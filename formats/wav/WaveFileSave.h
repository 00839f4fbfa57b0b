#pragma once

#include "WaveFormat.h"

#include <optional>
#include <string>

// Writes the samples as a PCM file of the format's channels, rate and bits (the 44-byte header
// of WaveFileLayout.h) through a temporary file beside the target. Returns the message when
// the file was not written completely ("Can not create NAME: reason" or "Can not write NAME:
// reason"); the target then keeps what it held.
std::optional<std::string> SaveWaveFile(const std::string& fileName, const WaveFormat& format, const short* samples,
                                        int count);
