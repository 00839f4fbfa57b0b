#pragma once

#include "SoundFileKind.h"

#include <optional>
#include <span>
#include <string>

// Encodes 16-bit samples as the kind and writes the file whole or not at all. The error
// names the path and the reason.
std::optional<std::string> SaveSoundFile(const std::string& path, SoundFileKind kind, std::span<const short> samples,
                                         int sampleRate, int channels = 1);
