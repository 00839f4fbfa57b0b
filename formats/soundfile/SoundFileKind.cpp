/*
 * Maps an output name's extension to an encoding, and an encoding to its readable name and to
 * whether it loses detail. The functions keep no state and open no file: a path is judged by its
 * text alone.
 */
#include "SoundFileKind.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <utility>

std::optional<SoundFileKind> EncodedKindForPath(const std::string& path)
{
    // The WAV kinds and 24-bit FLAC have no entry, so a name alone never asks for them; .flac
    // gives the 16-bit kind.
    static constexpr std::array<std::pair<std::string_view, SoundFileKind>, 5> kExtensions = {{
        {".flac", SoundFileKind::Flac},
        {".ogg", SoundFileKind::OggVorbis},
        {".oga", SoundFileKind::OggVorbis},
        {".opus", SoundFileKind::OggOpus},
        {".mp3", SoundFileKind::Mp3},
    }};
    // Only the last extension counts, dot included: "a.wav.OGG" gives ".OGG", then ".ogg". A bare
    // ".mp3" is a name without an extension and gives nothing.
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [name, kind] : kExtensions) {
        if (extension == name)
            return kind;
    }
    return std::nullopt;
}

std::string_view SoundFileKindName(SoundFileKind kind)
{
    switch (kind) {
    case SoundFileKind::Wav16:
        return "16-bit WAV";
    case SoundFileKind::WavFloat:
        return "32-bit float WAV";
    case SoundFileKind::Flac:
        return "FLAC";
    case SoundFileKind::OggVorbis:
        return "Ogg Vorbis";
    case SoundFileKind::OggOpus:
        return "Ogg Opus";
    case SoundFileKind::Mp3:
        return "MP3";
    case SoundFileKind::Wav24:
        return "24-bit WAV";
    case SoundFileKind::Flac24:
        return "24-bit FLAC";
    }
    return "sound";
}

bool IsLossyKind(SoundFileKind kind)
{
    return kind == SoundFileKind::OggVorbis || kind == SoundFileKind::OggOpus || kind == SoundFileKind::Mp3;
}
