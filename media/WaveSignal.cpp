#include "WaveSignal.h"

#include "TChannelChooser.h"
#include "core/HugePages.h"
#include "core/TCanvas.h"
#include "formats/wav/WaveFileLayout.h"
#include "formats/wav/WaveFileOutput.h"
#include "formats/wav/WaveFileReader.h"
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

// The largest data chunk that is loaded, in bytes: its samples must be countable in an int.
constexpr std::uint32_t kMaxWaveDataSize = 0x7FFFFFFF;
// Coordinates are kept far from the int range so that nothing derived from them overflows.
constexpr double kCoordinateLimit = 1e9;

struct TFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using TFilePtr = std::unique_ptr<std::FILE, TFileCloser>;

// Truncation toward zero of a drawing coordinate; NaN becomes 0.
int TruncToInt(double v)
{
    if (std::isnan(v))
        return 0;
    return static_cast<int>(std::clamp(v, -kCoordinateLimit, kCoordinateLimit));
}

// Rows of the waveform: 0 on the middle row, +32767 at the top, -32768 just below the bottom.
struct TRowScale {
    double Mid = 0;
    double Scale = 0;

    explicit TRowScale(const TRect& r) : Mid((r.Top + r.Bottom) / 2), Scale((r.Bottom - r.Top) / 65535.0) {}
    int RowOf(int value) const { return TruncToInt(Mid - value * Scale); }
};

std::string UpperTail(const std::string& name)
{
    std::string tail = name.size() >= 4 ? name.substr(name.size() - 4) : name;
    for (char& c : tail)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return tail;
}

int ChannelToLoad(const std::string& fileName, int channels)
{
    TChannelChooser* chooser = GetChannelChooser();
    if (channels != 2 || !chooser)
        return 0;
    int channel = chooser->GetPreset();
    if (channel < 0) {
        channel = 0;
        chooser->ChooseChannel(fileName, channel);
    }
    // Any answer but the right channel means the left one; the frame has no other.
    return channel == 1 ? 1 : 0;
}

// Samples of 8 valid bits fill one byte, of 9 to 16 bits (12-bit recorders) two, stored from
// the top bit down; the bytes of a frame must be the block align the file states.
int ContainerBytes(std::uint16_t bitsPerSample)
{
    if (bitsPerSample == 8)
        return 1;
    if (bitsPerSample > 8 && bitsPerSample <= 16)
        return 2;
    return 0;
}

std::optional<TSampleLayout> LayoutOf(const TWaveScan& scan, int channel)
{
    const TWaveFormat& format = scan.Format;
    const int sampleBytes = ContainerBytes(format.BitsPerSample);
    const int frameBytes = format.Channels * sampleBytes;
    if (!scan.Pcm || sampleBytes == 0 || frameBytes < 1 || frameBytes > 4 || format.BlockAlign != frameBytes)
        return std::nullopt;
    return TSampleLayout{sampleBytes, frameBytes, channel};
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
    // At least one sample, so that a buffer of 0 samples still exists; calloc because large
    // buffers then come zeroed from the system without being touched.
    const auto n = static_cast<std::size_t>(std::max(count, 1));
    TSampleBuffer samples(static_cast<short*>(std::calloc(n, sizeof(short))));
    // A long sound's untouched zero pages come as huge pages when they are first written.
    if (samples && n * sizeof(short) >= kHugePagesFromBytes)
        AdviseHugePages(samples.get(), n * sizeof(short));
    return samples;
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
    const int count = static_cast<int>(sound.Samples.size());
    if (!SetLength(count))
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
        const int first = TruncToInt(column * spp);
        const int end = std::min(TruncToInt((column + 1) * spp), m_nSamples);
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
    const std::string name = fileName ? fileName : "";
    if (!HasFormat()) {
        ShowErrorBox("There is no sound to save. Convert a picture first.", MessageBoxOwner::Application);
        return false;
    }
    TWaveFileOutput output;
    if (!output.Open(name)) {
        ShowErrorBox("Can not create " + name, MessageBoxOwner::Application);
        return false;
    }
    const auto write = [&output](const void* bytes, std::size_t size) { return output.Write(bytes, size); };
    if (!WriteWaveFile(m_Format, m_pSamples.get(), m_nSamples, write) || !output.Commit()) {
        ShowErrorBox("Can not write " + name, MessageBoxOwner::Application);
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
    const TFilePtr file(name.size() > 4 ? std::fopen(name.c_str(), "rb") : nullptr);
    const TWaveScan scan = file ? ScanWaveStream(file.get()) : TWaveScan{};
    if (scan.DataSize == 0 || scan.DataSize > kMaxWaveDataSize) {
        if (!name.empty())
            ShowErrorBox("Can not load " + name);
        return;
    }
    // Another kind of file that happens to be laid out as RIFF WAVE is no sound of ours.
    if (UpperTail(name) != ".WAV")
        return;
    const int channel = ChannelToLoad(name, scan.Format.Channels);
    const std::optional<TSampleLayout> layout = LayoutOf(scan, channel);
    if (!layout) {
        ShowErrorBox("Strange kind of data!");
        return;
    }
    const int count = static_cast<int>(scan.DataSize / static_cast<std::uint32_t>(layout->FrameBytes));
    TSampleBuffer samples = AllocateSamples(count);
    if (!samples) {
        ShowErrorBox("Can not load " + name);
        return;
    }
    ReadWaveSamples(file.get(), scan.DataOffset, *layout, samples.get(), count);
    m_Format = MonoPcm16Format(scan.Format.SamplesPerSec);
    ReplaceSamples(std::move(samples), count);
}
