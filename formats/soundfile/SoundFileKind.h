#pragma once

#include <optional>
#include <string>
#include <string_view>

// The kinds of sound file written through libsndfile. The mix's WAV file is not among them:
// the program's own writer keeps writing it.
enum class SoundFileKind { Wav16, WavFloat, Flac, OggVorbis, OggOpus, Mp3, Wav24, Flac24 };

// Whether the kind loses detail (Ogg Vorbis, Opus, MP3).
bool IsLossyKind(SoundFileKind kind);

// The kind that an output name's extension asks for (.flac, .ogg or .oga, .opus, .mp3, in any
// letter case); nothing for every other name, which is written as the program's WAV file.
std::optional<SoundFileKind> EncodedKindForPath(const std::string& path);

// "FLAC", "Ogg Vorbis", ...
std::string_view SoundFileKindName(SoundFileKind kind);
