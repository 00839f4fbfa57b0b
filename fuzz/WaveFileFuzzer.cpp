// Any bytes as a WAV file: scanned, then loaded into a sound that already holds samples. The
// stereo question is answered at once and the message boxes are recorded, so that every input
// can be checked against what the user would see: a loaded sound whose samples are the file's,
// or one message and the old sound unchanged.

#include "FuzzSupport.h"
#include "formats/wav/WaveFileReader.h"
#include "media/TChannelChooser.h"
#include "media/WaveSignal.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kLargestDataSize = 0x7FFFFFFF;
// A file of a few bytes may claim up to kLargestDataSize bytes of data, which then load as
// up to 4 GiB of silence: a second's work for the sanitizers' bookkeeping and nothing new to
// see. Such claims are scanned but not loaded; the refusals above the limit are loaded.
constexpr std::uint32_t kLargestDataSizeFuzzed = 1 << 24;
// Samples beyond the file are checked to be silent up to here; a few GiB of zeros are not.
constexpr std::size_t kSilenceChecked = 1 << 16;
const std::vector<short> kEarlierSamples = {1, -2, 3};

class TFuzzChooser : public TChannelChooser {
public:
    void ChooseChannel(const std::string&, int& channel) override
    {
        ++m_nAsked;
        channel = m_nAnswer;
    }
    int m_nAnswer = 0;
    int m_nAsked = 0;
};

// A sound that starts with kEarlierSamples, so that a failed load can be seen to keep them.
class TFuzzSound : public WaveSignal {
public:
    TFuzzSound() : WaveSignal(nullptr)
    {
        SetLength(static_cast<int>(kEarlierSamples.size()));
        std::copy(kEarlierSamples.begin(), kEarlierSamples.end(), m_pSamples.get());
    }
    bool KeepsEarlierSamples() const
    {
        return m_nSamples == static_cast<int>(kEarlierSamples.size()) &&
               std::equal(kEarlierSamples.begin(), kEarlierSamples.end(), m_pSamples.get());
    }
};

struct TInput {
    const std::uint8_t* Data;
    std::size_t Size;

    std::uint32_t U32At(std::size_t at) const
    {
        return Data[at] | (Data[at + 1] << 8) | (Data[at + 2] << 16) | (static_cast<std::uint32_t>(Data[at + 3]) << 24);
    }
    bool HasTagAt(std::size_t at, const char* tag) const
    {
        return at + 4 <= Size && std::equal(tag, tag + 4, Data + at);
    }
};

std::vector<std::string> g_Messages;

void ExpectOneMessage(const std::string& text)
{
    if (g_Messages.size() != 1 || g_Messages[0] != text)
        FuzzFailure("expected the one message \"" + text + "\", got " + std::to_string(g_Messages.size()) +
                    (g_Messages.empty() ? std::string() : ", the first \"" + g_Messages[0] + "\""));
}

// The file as its chunks describe it: the first format and data chunks of a RIFF WAVE form.
struct TChunks {
    std::optional<std::size_t> FormatAt; // where the format chunk's body starts
    std::uint32_t FormatSize = 0;
    std::optional<std::size_t> DataAt;
    std::uint64_t DataSize = 0;
};

TChunks WalkChunks(const TInput& in)
{
    TChunks chunks;
    if (!in.HasTagAt(0, "RIFF") || !in.HasTagAt(8, "WAVE"))
        return chunks;
    std::uint64_t at = 12;
    while (at + 8 <= in.Size && !(chunks.FormatAt && chunks.DataAt)) {
        const std::uint32_t size = in.U32At(at + 4);
        const std::size_t body = at + 8;
        if (in.HasTagAt(at, "fmt ") && !chunks.FormatAt) {
            chunks.FormatAt = body;
            chunks.FormatSize = size;
        }
        if (in.HasTagAt(at, "data") && !chunks.DataAt) {
            chunks.DataAt = body;
            chunks.DataSize = size;
            if (size == 0 || size == 0xFFFFFFFF) {
                chunks.DataSize = in.Size - body; // to the end of the file
                break;
            }
        }
        at = body + static_cast<std::uint64_t>(size) + (size & 1);
    }
    return chunks;
}

// The data size is the result, 0 when either chunk is missing.
void CheckScan(const TChunks& chunks, std::uint32_t size, std::int32_t offset)
{
    const std::uint32_t expected = chunks.FormatAt && chunks.DataAt ? static_cast<std::uint32_t>(chunks.DataSize) : 0;
    if (size != expected)
        FuzzFailure("the scan found " + std::to_string(size) + " data bytes, not " + std::to_string(expected));
    if (size != 0 && static_cast<std::size_t>(offset) != *chunks.DataAt)
        FuzzFailure("data offset " + std::to_string(offset) + ", not " + std::to_string(*chunks.DataAt));
}

bool IsPcm(const TInput& in, const TChunks& chunks, const TWaveFormat& format)
{
    static constexpr std::uint8_t kPcmGuid[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    if (chunks.FormatSize < 16)
        return false;
    if (format.FormatTag == 1)
        return true;
    const std::size_t guidAt = *chunks.FormatAt + 24;
    return format.FormatTag == 0xFFFE && chunks.FormatSize >= 40 && guidAt + 16 <= in.Size &&
           std::equal(kPcmGuid, kPcmGuid + 16, in.Data + guidAt);
}

// Bytes a sample takes, 0 for a kind that is not loaded.
int SampleBytesOf(const TInput& in, const TChunks& chunks, const TWaveFormat& format)
{
    const int bits = format.BitsPerSample;
    const int sampleBytes = bits == 8 ? 1 : (bits > 8 && bits <= 16 ? 2 : 0);
    const int frameBytes = format.Channels * sampleBytes;
    if (!IsPcm(in, chunks, format) || frameBytes < 1 || frameBytes > 4 || format.BlockAlign != frameBytes)
        return 0;
    return sampleBytes;
}

short ExpectedSample(const TInput& in, std::size_t at, int sampleBytes)
{
    if (sampleBytes == 1)
        return static_cast<short>((in.Data[at] - 128) * 256);
    return static_cast<short>(in.Data[at] | (in.Data[at + 1] << 8));
}

void CheckLoadedSamples(const TInput& in, const WaveSignal& sound, const TWaveFormat& format, std::int32_t offset,
                        std::uint32_t size, int sampleBytes, int channel)
{
    const int frameBytes = format.Channels * sampleBytes;
    const auto count = static_cast<std::size_t>(size / static_cast<std::uint32_t>(frameBytes));
    if (sound.SampleCount() != static_cast<int>(count))
        FuzzFailure("loaded " + std::to_string(sound.SampleCount()) + " samples of " + std::to_string(count));
    if (sound.Format() != MonoPcm16Format(format.SamplesPerSec))
        FuzzFailure("the loaded format is no 16-bit mono at the file's rate");
    const std::size_t checked = std::min(count, kSilenceChecked);
    for (std::size_t i = 0; i < checked; ++i) {
        const std::size_t frameAt = static_cast<std::size_t>(offset) + i * frameBytes;
        const bool inFile = frameAt + frameBytes <= in.Size;
        const short expected = inFile ? ExpectedSample(in, frameAt + channel * sampleBytes, sampleBytes) : 0;
        if (sound.Samples()[i] != expected)
            FuzzFailure("sample " + std::to_string(i) + " is " + std::to_string(sound.Samples()[i]) + ", not " +
                        std::to_string(expected));
    }
}

void CheckLoad(const TInput& in, const TChunks& chunks, const std::string& path, const TFuzzSound& sound,
               const TFuzzChooser& chooser, std::uint32_t size, const TWaveFormat& format, std::int32_t offset)
{
    if (size == 0 || size > kLargestDataSize) {
        ExpectOneMessage("Can not load " + path);
        if (!sound.KeepsEarlierSamples())
            FuzzFailure("a file that cannot be loaded changed the sound");
        return;
    }
    if (chooser.m_nAsked != (format.Channels == 2 ? 1 : 0))
        FuzzFailure("the stereo question was asked " + std::to_string(chooser.m_nAsked) + " times");
    const int sampleBytes = SampleBytesOf(in, chunks, format);
    if (sampleBytes == 0) {
        ExpectOneMessage("Strange kind of data!");
        if (!sound.KeepsEarlierSamples())
            FuzzFailure("strange data changed the sound");
        return;
    }
    if (!g_Messages.empty()) {
        // Only a buffer that cannot be had may still stop the load.
        ExpectOneMessage("Can not load " + path);
        return;
    }
    const int channel = format.Channels == 2 && chooser.m_nAnswer == 1 ? 1 : 0;
    CheckLoadedSamples(in, sound, format, offset, size, sampleBytes, channel);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetMessageBoxHandler([](const MessageBoxRequest& request) {
        g_Messages.push_back(request.Text);
        return IDOK;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static TFuzzFile file(".wav");
    file.Write(data, size);
    const TInput in{data, size};

    TWaveFormat format;
    std::int32_t offset = -1;
    const std::uint32_t dataSize = ScanWaveFile(file.Path().c_str(), format, &offset);
    const TChunks chunks = WalkChunks(in);
    CheckScan(chunks, dataSize, offset);
    if (dataSize > kLargestDataSizeFuzzed && dataSize <= kLargestDataSize)
        return -1; // not added to the corpus

    TFuzzChooser chooser;
    chooser.m_nAnswer = static_cast<int>(size % 3); // left, right, or an answer that is neither
    TChannelChooser* previous = SetChannelChooser(&chooser);
    g_Messages.clear();
    TFuzzSound sound;
    sound.Load(file.Path().c_str());
    SetChannelChooser(previous);
    CheckLoad(in, chunks, file.Path(), sound, chooser, dataSize, format, offset);
    return 0;
}
