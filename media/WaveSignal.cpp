#include "WaveSignal.h"

#include "ChannelChooser.h"
#include "formats/wav/WaveFileLoad.h"
#include "formats/wav/WaveFileSave.h"
#include "platform/TControl.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Asked only for a file of two channels.
int ChannelToLoad(const std::string& fileName)
{
    ChannelChooser* chooser = GetChannelChooser();
    if (!chooser)
        return 0;
    int channel = chooser->GetPreset();
    if (channel < 0) {
        channel = 0;
        chooser->ChooseChannel(fileName, channel);
    }
    if (channel == ChannelChooser::kCancelled)
        return kChannelCancelled;
    // Any other answer but the right channel means the left one; the frame has no other.
    return channel == 1 ? 1 : 0;
}

} // namespace

WaveSignal::~WaveSignal()
{
    // The device may still read the buffer: better to keep it than to free it under the device.
    if (m_bPlaying)
        (void)m_pSamples.release();
}

WaveSignal::SampleBuffer WaveSignal::AllocateSamples(int count)
{
    return AllocateWaveSamples(count);
}

void WaveSignal::ReplaceSamples(SampleBuffer samples, int count)
{
    m_pSamples = std::move(samples);
    m_nSamples = m_pSamples ? count : 0;
}

bool WaveSignal::SetLength(int count)
{
    if (count < 0 || m_bPlaying)
        return false;
    ReplaceSamples(nullptr, 0);
    ReplaceSamples(AllocateSamples(count), count);
    return m_pSamples != nullptr;
}

double WaveSignal::FullScaleFactor(const float* data, int count)
{
    return ::FullScaleFactor(data, count);
}

bool WaveSignal::FillFromFloats(const float* data, int rate, short channels)
{
    m_Format = MonoPcm16Format(static_cast<std::uint32_t>(rate));
    m_Format.Channels = static_cast<std::uint16_t>(channels);
    return ScaleToFullRange(data, m_nSamples, m_pSamples.get());
}

bool WaveSignal::TakeSound(const Sound& sound)
{
    if (!SetLength(static_cast<int>(sound.Samples.size())))
        return false;
    std::copy(sound.Samples.begin(), sound.Samples.end(), m_pSamples.get());
    m_Format = MonoPcm16Format(static_cast<std::uint32_t>(sound.RateHz));
    m_Format.Channels = static_cast<std::uint16_t>(sound.Channels);
    return true;
}

Sound WaveSignal::ToSound() const
{
    Sound sound;
    sound.RateHz = static_cast<int>(m_Format.SamplesPerSec);
    sound.Channels = std::max<int>(m_Format.Channels, 1);
    if (m_pSamples)
        sound.Samples.assign(m_pSamples.get(), m_pSamples.get() + m_nSamples);
    return sound;
}

bool WaveSignal::FillFromFloatsDithered(const float* data, int rate, short channels)
{
    m_Format = MonoPcm16Format(static_cast<std::uint32_t>(rate));
    m_Format.Channels = static_cast<std::uint16_t>(channels);
    return ScaleToFullRangeDithered(data, m_nSamples, m_pSamples.get());
}

void WaveSignal::UpdateHint(TControl* control)
{
    if (!control)
        return;
    if (!m_pSamples) {
        control->SetShowHint(false);
        return;
    }
    control->SetShowHint(true);
    control->SetHint(std::to_string(m_nSamples) + " counts " + "\nDouble click to see the spectrum");
}

std::optional<std::string> WaveSignal::SaveFile(const char* fileName) const
{
    if (!HasFormat())
        return "There is no sound to save. Convert a picture first.";
    return SaveWaveFile(fileName ? fileName : "", m_Format, m_pSamples.get(), m_nSamples);
}

std::optional<std::string> WaveSignal::LoadFile(const char* fileName)
{
    // The device holds the buffer while it plays; loading is for a stopped sound only.
    if (m_bPlaying)
        return std::string();
    const std::string name = fileName ? fileName : "";
    if (name.empty())
        return std::string();
    if (name.size() <= 4)
        return CannotLoadMessage(name, "the name is too short");
    if (!IsWaveFileName(name))
        return LoadOtherKind(name);
    WaveFileLoad load = LoadWaveFile(name, [&name] { return ChannelToLoad(name); });
    // A cancelled question loads nothing and says nothing more.
    if (load.Error)
        return load.Error->Kind == WaveLoadFailure::Cancelled ? std::string() : load.Error->Message;
    m_Format = load.Format;
    ReplaceSamples(std::move(load.Samples), load.SampleCount);
    return std::nullopt;
}

// Other names load nothing; only a file that is no WAV file at all says so.
std::string WaveSignal::LoadOtherKind(const std::string& name)
{
    const WaveScan scan = ScanWave(name);
    return scan.Found() ? std::string() : CannotLoadMessage(name, *scan.Refusal);
}
