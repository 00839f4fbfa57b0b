/*
 * Loads one channel of an integer PCM wave file as mono 16-bit samples, or refuses with a kind of
 * failure and a message. A scan finds the format and the place of the data; the channel question,
 * the format checks, the size limit and the allocation follow, and each can end the load before
 * the file is opened for its samples. Container and file format, once scanned, stay in the result
 * even when a later step refuses.
 */
#include "WaveFileLoad.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <memory>
#include <optional>

namespace {

// unique_ptr calls this only for a non-null pointer, so a failed fopen needs no care here.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

constexpr int kLargestFrameBytes = 4; // 16-bit stereo
constexpr std::uint16_t kWaveFormatExtensible = 0xFFFE;
// The sample count ends up in an int, so a larger file is refused before the cast.
constexpr std::int64_t kMostSamples = INT_MAX;

std::string Plural(long long n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Samples of 8 valid bits fill one byte, of 9 to 16 bits (12-bit recorders) two, stored from
// the top bit down.
int ContainerBytes(std::uint16_t bitsPerSample)
{
    if (bitsPerSample == 8)
        return 1;
    if (bitsPerSample > 8 && bitsPerSample <= 16)
        return 2;
    // Zero marks a width that does not load, such as 4 or 24 bits; StrangeDataReason refuses it
    // before the value is used as a size.
    return 0;
}

// The words complete "The samples are ..."; a tag without a name here is given as its decimal
// number.
std::string EncodingOf(std::uint16_t formatTag)
{
    switch (formatTag) {
    case 2:
    case 0x11:
        return "ADPCM";
    case 3:
        return "floating point";
    case 6:
        return "A-law";
    case 7:
        return "mu-law";
    case 0x55:
        return "MP3";
    default:
        return "of format " + std::to_string(formatTag);
    }
}

// Why the samples are of a kind that is not loaded, or nothing when they are loaded.
std::optional<std::string> StrangeDataReason(const WaveScan& scan)
{
    // The order of the checks matters: a format chunk under 16 bytes is refused before its fields
    // are judged, and width and channel count are known to be non-zero before the frame size is
    // worked out from them.
    const WaveFormat& format = scan.Format;
    if (scan.FormatBodySize < 16)
        return "The format chunk holds " + Plural(static_cast<long long>(scan.FormatBodySize), "byte", "bytes") +
               ", too few to describe the samples.";
    if (!scan.Pcm && format.FormatTag == kWaveFormatExtensible)
        return std::string("The extensible format's subformat is no integer PCM.");
    if (!scan.Pcm)
        return "The samples are " + EncodingOf(format.FormatTag) + ", not integer PCM.";
    const int sampleBytes = ContainerBytes(format.BitsPerSample);
    if (sampleBytes == 0)
        return "The samples have " + std::to_string(format.BitsPerSample) + " bits; 8 and 9 to 16 bits load.";
    if (format.Channels == 0)
        return std::string("The file has 0 channels.");
    const int frameBytes = format.Channels * sampleBytes;
    // Three channels of 16 bits make 6 bytes and are refused; four of 8 bits make 4 and pass.
    if (frameBytes > kLargestFrameBytes)
        return Plural(format.Channels, "channel", "channels") + " of " + std::to_string(format.BitsPerSample) +
               " bits are more than loads: at most 2 of 16 bits or 4 of 8 bits.";
    // Past this check the block align equals a frame of 1 to 4 bytes, so LoadWaveFile can divide
    // by it. Stereo of 12 bits needs 2 * 2 = 4.
    if (format.BlockAlign != frameBytes)
        return "The block align is " + std::to_string(format.BlockAlign) + ", but a frame of " +
               Plural(format.Channels, "channel", "channels") + " of " + std::to_string(format.BitsPerSample) +
               " bits takes " + Plural(frameBytes, "byte.", "bytes.");
    if (format.SamplesPerSec == 0)
        return std::string("The sample rate is 0.");
    return std::nullopt;
}

// Takes the load by value and returns it with the error added, so that fields already filled in
// reach the caller.
WaveFileLoad Refused(WaveFileLoad load, WaveLoadFailure failure, std::string message)
{
    load.Error = WaveLoadError{failure, std::move(message)};
    return load;
}

// Asks only for a stereo file and only when there is a question to call; otherwise the first
// channel is taken, also from three or four. An answer other than 1 or cancel counts as channel 0.
int ChannelOf(const WaveScan& scan, const ChannelQuestion& askChannel)
{
    if (scan.Format.Channels != 2 || !askChannel)
        return 0;
    const int answer = askChannel();
    if (answer == kChannelCancelled)
        return kChannelCancelled;
    return answer == 1 ? 1 : 0;
}

} // namespace

std::string CannotLoadMessage(const std::string& fileName, const std::string& reason)
{
    return "Can not load " + fileName + (reason.empty() ? "" : ": " + reason);
}

WaveFileLoad LoadWaveFile(const std::string& fileName, const ChannelQuestion& askChannel)
{
    WaveFileLoad load;
    const WaveScan scan = ScanWave(fileName);
    if (!scan.Found())
        return Refused(std::move(load), WaveLoadFailure::CannotLoad, CannotLoadMessage(fileName, *scan.Refusal));
    load.Container = scan.Container;
    load.FileFormat = scan.Format;
    // The question comes before the kind of data is checked, as it always has.
    const int channel = ChannelOf(scan, askChannel);
    if (channel == kChannelCancelled)
        return Refused(std::move(load), WaveLoadFailure::Cancelled, "");
    if (std::optional<std::string> reason = StrangeDataReason(scan))
        return Refused(std::move(load), WaveLoadFailure::StrangeData, "Strange kind of data! " + *reason);

    const SampleLayout layout{ContainerBytes(scan.Format.BitsPerSample), scan.Format.BlockAlign, channel,
                               scan.Container == WaveContainer::Rifx};
    // The division drops an incomplete last frame: 10 bytes of 4-byte frames give 2. The count
    // stays 64 bits wide until it has passed the limit below.
    load.FrameCount = static_cast<std::int64_t>(scan.DataSize / static_cast<std::uint64_t>(layout.FrameBytes));
    if (load.FrameCount > kMostSamples)
        return Refused(std::move(load), WaveLoadFailure::CannotLoad,
                       CannotLoadMessage(fileName, "it holds " + std::to_string(load.FrameCount) +
                                                       " samples a channel, more than the " +
                                                       std::to_string(kMostSamples) + " a sound can hold"));
    const int count = static_cast<int>(load.FrameCount);
    WaveSampleBuffer samples = AllocateWaveSamples(count);
    // The file is opened only when there is memory for its samples. Memory is checked first below,
    // since without it the file is null too and the message would name the wrong cause.
    const FilePtr file(samples ? std::fopen(fileName.c_str(), "rb") : nullptr);
    if (!samples)
        return Refused(std::move(load), WaveLoadFailure::CannotLoad,
                       CannotLoadMessage(fileName, "there is no memory for its " + std::to_string(count) + " samples"));
    if (!file)
        return Refused(std::move(load), WaveLoadFailure::CannotLoad, CannotLoadMessage(fileName, "it can no longer be opened"));
    ReadWaveSamples(file.get(), scan.DataOffset, layout, samples.get(), count);
    // Describes the samples as loaded, mono and 16-bit at the file's rate, while FileFormat keeps
    // what the file itself declared.
    load.Format = MonoPcm16Format(scan.Format.SamplesPerSec);
    load.Samples = std::move(samples);
    load.SampleCount = count;
    return load;
}

bool IsWaveFileName(const std::string& name)
{
    const auto endsWith = [&name](const std::string& tail) {
        // The length test comes first, because the comparison runs backwards over the whole tail
        // and would pass the start of a shorter name. Only the name's letters are lowered, so the
        // tail must be given in lower case.
        return name.size() >= tail.size() &&
               std::equal(tail.rbegin(), tail.rend(), name.rbegin(), [](char a, char b) {
                   return a == std::tolower(static_cast<unsigned char>(b));
               });
    };
    return endsWith(".wav") || endsWith(".wave");
}
