#include "WaveSignal.h"

#include "ChannelChooser.h"
#include "core/TCanvas.h"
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

// Coordinates are kept far from the int range so that nothing derived from them overflows.
constexpr double kCoordinateLimit = 1e9;

// Truncation toward zero of a drawing coordinate; NaN becomes 0.
int TruncToInt(double v)
{
    if (std::isnan(v))
        return 0;
    return static_cast<int>(std::clamp(v, -kCoordinateLimit, kCoordinateLimit));
}

// A column's edge as a sample index, truncated and kept within the count of samples; a sound
// may hold more samples than kCoordinateLimit. NaN becomes 0.
int SampleIndexAt(double v, int count)
{
    if (std::isnan(v))
        return 0;
    return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(count)));
}

// Rows of the waveform: 0 on the middle row, +32767 at the top, -32768 just below the bottom.
struct RowScale {
    double Mid = 0;
    double Scale = 0;

    explicit RowScale(const TRect& r) : Mid((r.Top + r.Bottom) / 2), Scale((r.Bottom - r.Top) / 65535.0) {}
    int RowOf(int value) const { return TruncToInt(Mid - value * Scale); }
};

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

void WaveSignal::Draw(TCanvas* canvas)
{
    TCanvas* target = canvas ? canvas : GetCanvas();
    if (!target)
        return;
    if (!m_pSamples || m_nSamples == 0) {
        DrawPlaceholder(target);
        return;
    }
    const TRect r = target->ClipRect();
    target->Brush.Color = kWhite;
    target->Brush.Style = TBrushStyle::Solid;
    target->FillRect(r);
    target->Pen.Width = 1;
    target->Pen.Color = kBlue;
    if (r.IsEmpty())
        return;
    // Samples made by SetLength alone have no format yet; they count as one channel.
    const int channels = std::max<int>(m_Format.Channels, 1);
    if (channels != 2) {
        DrawChannel(*target, r, 0, 1);
        return;
    }
    // A stereo sound (a conversion with colours panned) shows its left channel above its right.
    const int middle = (r.Top + r.Bottom) / 2;
    DrawChannel(*target, TRect{r.Left, r.Top, r.Right, middle}, 0, 2);
    DrawChannel(*target, TRect{r.Left, middle, r.Right, r.Bottom}, 1, 2);
}

void WaveSignal::DrawChannel(TCanvas& canvas, const TRect& r, int channel, int channels) const
{
    const ChannelSamples samples{m_pSamples.get() + channel, channels, m_nSamples / channels};
    const double spp = static_cast<double>(samples.Frames) / r.Width();
    if (spp > 1.0)
        DrawColumns(canvas, r, spp, samples);
    else
        DrawPolyline(canvas, r, spp, samples);
}

void WaveSignal::DrawColumns(TCanvas& canvas, const TRect& r, double spp, const ChannelSamples& samples) const
{
    // Columns count from the clip rectangle's left edge, so the samples stay inside the buffer.
    const RowScale rows(r);
    for (int x = r.Left; x < r.Right; ++x) {
        const int column = x - r.Left;
        const int first = SampleIndexAt(column * spp, samples.Frames);
        const int end = SampleIndexAt((column + 1) * spp, samples.Frames);
        short hi = -32768, lo = 32767;
        for (int i = first; i < end; ++i) {
            hi = std::max(hi, samples.At(i));
            lo = std::min(lo, samples.At(i));
        }
        const int y1 = rows.RowOf(hi);
        int y2 = rows.RowOf(lo);
        if (y1 == y2)
            y2 = y1 + 1;
        canvas.MoveTo(x, y1);
        canvas.LineTo(x, y2);
    }
}

void WaveSignal::DrawPolyline(TCanvas& canvas, const TRect& r, double spp, const ChannelSamples& samples) const
{
    const RowScale rows(r);
    const bool mark = spp < 0.33;
    for (int i = 0; i < samples.Frames; ++i) {
        const int x = r.Left + TruncToInt(i / spp + 0.5);
        const int y = rows.RowOf(samples.At(i));
        if (i == 0)
            canvas.MoveTo(x, y);
        else
            canvas.LineTo(x, y);
        if (mark)
            canvas.Ellipse(x - 2, y - 2, x + 2, y + 2);
    }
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
    if (load.Failure == WaveLoadFailure::Cancelled)
        return std::string();
    if (!load.Ok())
        return load.Message;
    m_Format = load.Format;
    ReplaceSamples(std::move(load.Samples), load.SampleCount);
    return std::nullopt;
}

// Other names load nothing; only a file that is no WAV file at all says so.
std::string WaveSignal::LoadOtherKind(const std::string& name)
{
    const WaveScan scan = ScanWave(name);
    return scan.Found() ? std::string() : CannotLoadMessage(name, scan.Refusal);
}
