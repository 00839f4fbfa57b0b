// Any bytes as a WAV file: scanned, then loaded into a sound that already holds samples. The
// stereo question is answered at once and the message boxes are recorded, so that every input
// can be checked against what the user would see: a loaded sound whose samples are the file's
// bytes where the scan found them, never more than the file holds, or one message with its
// reason and the old sound unchanged.

#include "FuzzSupport.h"
#include "formats/wav/WaveFileReader.h"
#include "media/ChannelChooser.h"
#include "media/WaveSignal.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

const std::vector<short> kEarlierSamples = {1, -2, 3};

class TFuzzChooser : public ChannelChooser {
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
    TFuzzSound()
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
};

std::vector<std::string> g_Messages;

void CheckRefusal(const std::string& path, const TFuzzSound& sound)
{
    const std::string& text = g_Messages[0];
    const std::string cannotLoad = "Can not load " + path + ": ";
    const std::string strange = "Strange kind of data! ";
    const bool withReason = (text.starts_with(cannotLoad) && text.size() > cannotLoad.size()) ||
                            (text.starts_with(strange) && text.size() > strange.size());
    if (g_Messages.size() != 1 || !withReason)
        FuzzFailure("expected one message with its reason, got \"" + text + "\"");
    if (!sound.KeepsEarlierSamples())
        FuzzFailure("a file that was refused changed the sound");
}

short ExpectedSample(const TInput& in, std::size_t at, int sampleBytes, bool bigEndian)
{
    if (sampleBytes == 1)
        return static_cast<short>((in.Data[at] - 128) * 256);
    const std::uint8_t first = in.Data[at], second = in.Data[at + 1];
    return static_cast<short>(bigEndian ? (first << 8) | second : first | (second << 8));
}

// The samples are the file's bytes from where the scan found the data, and never more than the
// file holds.
void CheckLoadedSamples(const TInput& in, const WaveSignal& sound, const WaveScan& scan, int channel)
{
    const WaveFormat& format = scan.Format;
    const int sampleBytes = format.BitsPerSample == 8 ? 1 : 2;
    const std::size_t frameBytes = format.BlockAlign;
    const auto count = static_cast<std::size_t>(sound.SampleCount());
    if (scan.DataOffset + count * frameBytes > in.Size || count * frameBytes > scan.DataSize)
        FuzzFailure("loaded " + std::to_string(count) + " samples, more than the file holds");
    if (scan.DataSize / frameBytes != count)
        FuzzFailure("loaded " + std::to_string(count) + " samples of " + std::to_string(scan.DataSize / frameBytes));
    if (format.SamplesPerSec == 0 || sound.Format() != MonoPcm16Format(format.SamplesPerSec))
        FuzzFailure("the loaded format is no 16-bit mono at the file's rate");
    const bool bigEndian = scan.Container == WaveContainer::Rifx;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = scan.DataOffset + i * frameBytes + static_cast<std::size_t>(channel * sampleBytes);
        const short expected = ExpectedSample(in, at, sampleBytes, bigEndian);
        if (sound.Samples()[i] != expected)
            FuzzFailure("sample " + std::to_string(i) + " is " + std::to_string(sound.Samples()[i]) + ", not " +
                        std::to_string(expected));
    }
}

void CheckLoad(const TInput& in, const std::string& path, const TFuzzSound& sound, const TFuzzChooser& chooser)
{
    const WaveScan scan = ScanWave(path);
    if (!g_Messages.empty()) {
        CheckRefusal(path, sound);
        return;
    }
    if (!scan.Found())
        FuzzFailure("a file the scan refused was loaded");
    if (chooser.m_nAsked != (scan.Format.Channels == 2 ? 1 : 0))
        FuzzFailure("the stereo question was asked " + std::to_string(chooser.m_nAsked) + " times");
    const int channel = scan.Format.Channels == 2 && chooser.m_nAnswer == 1 ? 1 : 0;
    CheckLoadedSamples(in, sound, scan, channel);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetMessageBoxHandler([](const MessageBoxRequest& request) {
        g_Messages.push_back(request.Text);
        return AnswerOk;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static TFuzzFile file(".wav");
    file.Write(data, size);
    const TInput in{data, size};

    TFuzzChooser chooser;
    chooser.m_nAnswer = static_cast<int>(size % 3); // left, right, or an answer that is neither
    ChannelChooser* previous = SetChannelChooser(&chooser);
    g_Messages.clear();
    TFuzzSound sound;
    if (const std::optional<std::string> message = sound.LoadFile(file.Path().c_str()); message && !message->empty())
        g_Messages.push_back(*message);
    SetChannelChooser(previous);
    CheckLoad(in, file.Path(), sound, chooser);
    return 0;
}
