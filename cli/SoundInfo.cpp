/*
 * Loads a sound file and describes it in lines of text, or returns the reason it was refused. The
 * name is checked before the file is loaded, and the lines are built only from a load without an
 * error.
 */
#include "SoundInfo.h"

#include "formats/wav/WaveFileLoad.h"

#include <cstdio>

namespace {

const char* ContainerName(WaveContainer container)
{
    switch (container) {
    case WaveContainer::Rifx:
        return "RIFX (big-endian) WAVE";
    case WaveContainer::Rf64:
        return "RF64 WAVE";
    case WaveContainer::Riff:
        // Leaves the switch for the return below, which also gives any value without a case a
        // name.
        break;
    }
    return "RIFF WAVE";
}

std::string ChannelsLine(const WaveFileLoad& load, int channel)
{
    const int channels = load.FileFormat.Channels;
    std::string line = "channels: " + std::to_string(channels);
    // The channel choice matters only for two channels: a file with more is reported as loading
    // its first whatever was asked, and one channel gets no remark.
    if (channels == 2)
        line += channel == 1 ? " (the right one loads)" : " (the left one loads)";
    else if (channels > 2)
        line += " (the first one loads)";
    return line + "\n";
}

std::string DurationText(int samples, std::uint32_t rate)
{
    char text[48];
    // The cast makes this a floating-point division: 22050 samples at 44100 Hz give "0.500 s", not
    // 0.
    std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(samples) / rate);
    return text;
}

} // namespace

SoundInfo DescribeSound(const std::string& path, int channel)
{
    if (!IsWaveFileName(path))
        return {false, path + ": File > Open sound opens names ending in .wav or .wave"};
    const WaveFileLoad load = LoadWaveFile(path, [channel] { return channel; });
    // Only the StrangeData message gets the path put in front; the others are passed on as they
    // are.
    if (load.Error)
        return {false, load.Error->Kind == WaveLoadFailure::StrangeData ? path + ": " + load.Error->Message
                                                                         : load.Error->Message};
    std::string text = path + ": " + ContainerName(load.Container) + ", " +
                       std::to_string(load.FileFormat.BitsPerSample) + "-bit PCM\n";
    text += "rate: " + std::to_string(load.Format.SamplesPerSec) + " Hz\n";
    text += ChannelsLine(load, channel);
    text += "bits: " + std::to_string(load.FileFormat.BitsPerSample) + "\n";
    text += "samples: " + std::to_string(load.SampleCount) + "\n";
    text += "duration: " + DurationText(load.SampleCount, load.Format.SamplesPerSec) + "\n";
    return {true, text};
}
