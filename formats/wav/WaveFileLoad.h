#pragma once

#include "WaveFileReader.h"
#include "WaveFormat.h"
#include "WaveSamples.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

enum class WaveLoadFailure {
    CannotLoad,  // no WAV file, or none that can be read: "Can not load NAME: reason"
    StrangeData, // a WAV file whose samples are of a kind not read: "Strange kind of data! Reason."
    Cancelled,   // the channel question was cancelled: no message
};

// Why a WAV file gave no sound.
struct WaveLoadError {
    WaveLoadFailure Kind = WaveLoadFailure::CannotLoad;
    std::string Message; // the whole text to show; empty for a cancelled question
};

// A WAV file loaded as the sound object holds it: one channel of 16-bit samples at the file's
// rate; or the error that says why not.
struct WaveFileLoad {
    std::optional<WaveLoadError> Error; // none when the file was loaded

    // What the file says of itself; set as soon as both chunks were found.
    WaveContainer Container = WaveContainer::Riff;
    WaveFormat FileFormat;
    std::int64_t FrameCount = 0;

    // On success: MonoPcm16Format at the file's rate, and the samples of the chosen channel.
    WaveFormat Format;
    WaveSampleBuffer Samples;
    int SampleCount = 0;

    bool Ok() const { return !Error; }
};

// Asked for a file of two channels, before its kind of samples is checked: 1 for the right
// channel, kChannelCancelled to load nothing; any other answer means the left one.
using ChannelQuestion = std::function<int()>;
constexpr int kChannelCancelled = -1;

// Reads 8- or 16-bit integer PCM (9 to 16 valid bits in two bytes), one or two channels, in
// RIFF, RIFX or RF64; a file without samples loads as an empty sound.
WaveFileLoad LoadWaveFile(const std::string& fileName, const ChannelQuestion& askChannel);

// The text for a file that cannot be loaded at all.
std::string CannotLoadMessage(const std::string& fileName, const std::string& reason);

// Names that the program reads as sounds: ending in ".wav" or ".wave", in any letter case.
bool IsWaveFileName(const std::string& name);
