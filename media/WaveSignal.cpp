#include "WaveSignal.h"

#include "TChannelChooser.h"
#include "core/ParallelWork.h"
#include "core/TCanvas.h"
#include "core/TpdfDither.h"
#include "core/WorkerThreads.h"
#include "formats/wav/WaveFileLoad.h"
#include "formats/wav/WaveFileSave.h"
#include "platform/MessageBox.h"
#include "platform/TControl.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr float kFullScale = 32767.0f;
// A thread costs some tens of microseconds to start, what scaling a quarter million samples
// takes; the threads' runs start on whole cache lines of both buffers.
constexpr int kFewestSamplesPerThread = 1 << 18;
constexpr int kSamplesPerGrain = 64;
// Coordinates are kept far from the int range so that nothing derived from them overflows.
constexpr double kCoordinateLimit = 1e9;

int PartsFor(int samples)
{
    return std::clamp(samples / kFewestSamplesPerThread, 1, WorkerThreads());
}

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
struct TRowScale {
    double Mid = 0;
    double Scale = 0;

    explicit TRowScale(const TRect& r) : Mid((r.Top + r.Bottom) / 2), Scale((r.Bottom - r.Top) / 65535.0) {}
    int RowOf(int value) const { return TruncToInt(Mid - value * Scale); }
};

short TruncToSample(float v)
{
    if (std::isnan(v))
        return 0;
    return static_cast<short>(std::clamp(v, -kFullScale, kFullScale));
}

short TruncToSample(double v)
{
    if (std::isnan(v))
        return 0;
    return static_cast<short>(std::clamp<double>(v, -kFullScale, kFullScale));
}

// Asked only for a file of two channels.
int ChannelToLoad(const std::string& fileName)
{
    TChannelChooser* chooser = GetChannelChooser();
    if (!chooser)
        return 0;
    int channel = chooser->GetPreset();
    if (channel < 0) {
        channel = 0;
        chooser->ChooseChannel(fileName, channel);
    }
    if (channel == TChannelChooser::kCancelled)
        return kChannelCancelled;
    // Any other answer but the right channel means the left one; the frame has no other.
    return channel == 1 ? 1 : 0;
}

bool EndsInMp3(const std::string& name)
{
    if (name.size() < 4)
        return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return tail == ".MP3";
}

} // namespace

WaveSignal::~WaveSignal()
{
    // The device may still read the buffer: better to keep it than to free it under the device.
    if (m_bPlaying)
        (void)m_pSamples.release();
}

WaveSignal::TSampleBuffer WaveSignal::AllocateSamples(int count)
{
    return AllocateWaveSamples(count);
}

void WaveSignal::ReplaceSamples(TSampleBuffer samples, int count)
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

// Long sounds are scanned by several threads, each over a run of its own; the largest and
// smallest values do not depend on the order in which they are found.
float WaveSignal::PeakOf(const float* data, int count)
{
    const int parts = PartsFor(count);
    std::vector<std::pair<float, float>> extremes(static_cast<std::size_t>(parts));
    RunInParallel(parts, [&](int part) {
        const PartRange range = RangeOfPart(count, part, parts, kSamplesPerGrain);
        float maximum = 0.0f, minimum = 0.0f;
        for (long long i = range.First; i < range.End; ++i) {
            if (data[i] > maximum)
                maximum = data[i];
            if (data[i] < minimum)
                minimum = data[i];
        }
        extremes[part] = {maximum, minimum};
    });
    float maximum = 0.0f, minimum = 0.0f;
    for (const auto& [partMaximum, partMinimum] : extremes) {
        maximum = std::max(maximum, partMaximum);
        minimum = std::min(minimum, partMinimum);
    }
    return std::max(maximum, std::fabs(minimum));
}

double WaveSignal::FullScaleFactor(const float* data, int count)
{
    const float peak = PeakOf(data, count);
    if (peak == 0.0f)
        return 0.0;
    const float scale = kFullScale / peak;
    return std::isfinite(scale) ? scale : static_cast<double>(kFullScale) / peak;
}

bool WaveSignal::FillFromFloats(const float* data, int rate, short channels)
{
    m_Format = MonoPcm16Format(static_cast<std::uint32_t>(rate));
    m_Format.Channels = static_cast<std::uint16_t>(channels);

    const float peak = PeakOf(data, m_nSamples);
    if (peak == 0.0f)
        return false;
    const float scale = kFullScale / peak;
    // A peak below 32767 / FLT_MAX (about 9.6e-35) makes the single-precision scale
    // infinite, which would turn the sound into a full-scale square wave; double holds it.
    const double wideScale = static_cast<double>(kFullScale) / peak;
    short* samples = m_pSamples.get();
    const int parts = PartsFor(m_nSamples);
    RunInParallel(parts, [&](int part) {
        const PartRange range = RangeOfPart(m_nSamples, part, parts, kSamplesPerGrain);
        if (std::isfinite(scale)) {
            for (long long i = range.First; i < range.End; ++i)
                samples[i] = TruncToSample(data[i] * scale);
        } else {
            for (long long i = range.First; i < range.End; ++i)
                samples[i] = TruncToSample(static_cast<double>(data[i]) * wideScale);
        }
    });
    return true;
}

bool WaveSignal::FillFromFloatsDithered(const float* data, int rate, short channels)
{
    m_Format = MonoPcm16Format(static_cast<std::uint32_t>(rate));
    m_Format.Channels = static_cast<std::uint16_t>(channels);
    const double scale = FullScaleFactor(data, m_nSamples);
    if (scale == 0.0)
        return false;
    TpdfDither dither;
    short* samples = m_pSamples.get();
    for (int i = 0; i < m_nSamples; ++i) {
        const double value = std::nearbyint(data[i] * scale + dither.Next());
        samples[i] = static_cast<short>(std::clamp(value, -32768.0, static_cast<double>(kFullScale)));
    }
    return true;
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
    const double spp = static_cast<double>(m_nSamples / channels) / r.Width();
    if (spp > 1.0)
        DrawColumns(*target, r, spp);
    else
        DrawPolyline(*target, r, spp);
}

void WaveSignal::DrawColumns(TCanvas& canvas, const TRect& r, double spp) const
{
    // Columns count from the clip rectangle's left edge, so the samples stay inside the buffer.
    const TRowScale rows(r);
    for (int x = r.Left; x < r.Right; ++x) {
        const int column = x - r.Left;
        const int first = SampleIndexAt(column * spp, m_nSamples);
        const int end = SampleIndexAt((column + 1) * spp, m_nSamples);
        short hi = -32768, lo = 32767;
        for (int i = first; i < end; ++i) {
            hi = std::max(hi, m_pSamples[i]);
            lo = std::min(lo, m_pSamples[i]);
        }
        const int y1 = rows.RowOf(hi);
        int y2 = rows.RowOf(lo);
        if (y1 == y2)
            y2 = y1 + 1;
        canvas.MoveTo(x, y1);
        canvas.LineTo(x, y2);
    }
}

void WaveSignal::DrawPolyline(TCanvas& canvas, const TRect& r, double spp) const
{
    const TRowScale rows(r);
    const bool mark = spp < 0.33;
    for (int i = 0; i < m_nSamples; ++i) {
        const int x = r.Left + TruncToInt(i / spp + 0.5);
        const int y = rows.RowOf(m_pSamples[i]);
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

bool WaveSignal::Save(const char* fileName)
{
    if (!HasFormat()) {
        ShowErrorBox("There is no sound to save. Convert a picture first.", MessageBoxOwner::Application);
        return false;
    }
    if (std::optional<std::string> error = SaveWaveFile(fileName ? fileName : "", m_Format, m_pSamples.get(), m_nSamples)) {
        ShowErrorBox(*error, MessageBoxOwner::Application);
        return false;
    }
    return true;
}

void WaveSignal::Load(const char* fileName)
{
    // The device holds the buffer while it plays; loading is for a stopped sound only.
    if (m_bPlaying)
        return;
    const std::string name = fileName ? fileName : "";
    if (name.empty())
        return;
    if (name.size() <= 4) {
        ShowErrorBox(CannotLoadMessage(name, "the name is too short"));
        return;
    }
    if (!IsWaveFileName(name)) {
        LoadOtherKind(name);
        return;
    }
    TWaveFileLoad load = LoadWaveFile(name, [&name] { return ChannelToLoad(name); });
    // A cancelled question loads nothing and says nothing more.
    if (load.Failure == WaveLoadFailure::Cancelled)
        return;
    if (!load.Ok()) {
        ShowErrorBox(load.Message);
        return;
    }
    m_Format = load.Format;
    ReplaceSamples(std::move(load.Samples), load.SampleCount);
}

// Other names load nothing; only a file that is no WAV file at all says so.
void WaveSignal::LoadOtherKind(const std::string& name)
{
    TWaveFormat format;
    std::int32_t dataOffset = 0;
    const TWaveScan scan = ScanWave(name);
    if (!scan.Found()) {
        ShowErrorBox(CannotLoadMessage(name, scan.Refusal));
        return;
    }
    const std::uint32_t dataSize = ScanWaveFile(name.c_str(), format, &dataOffset);
    if (EndsInMp3(name) && dataSize != 0)
        LoadMp3(name, dataOffset, format, dataSize);
}

void WaveSignal::LoadMp3(const std::string&, std::int32_t, const TWaveFormat&, std::uint32_t) {}
