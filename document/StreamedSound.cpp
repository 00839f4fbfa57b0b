#include "StreamedSound.h"

#include "core/AtomicFile.h"
#include "core/TBitmap.h"
#include "formats/soundfile/MixEncoding.h"
#include "formats/soundfile/SoundFileEncoder.h"
#include "formats/wav/WaveFileLayout.h"
#include "media/PictureSignal.h"
#include "media/Sound.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// 256 KiB of mono floats a piece: the peak pass and the writing stay in the caches.
constexpr long long kPieceFrames = 1 << 16;

std::string Reason(int error)
{
    return std::strerror(error != 0 ? error : EIO);
}

bool IsFromMix(SoundFileKind kind)
{
    return IsLossyKind(kind) || kind == SoundFileKind::Wav24 || kind == SoundFileKind::Flac24 ||
           kind == SoundFileKind::WavFloat;
}

} // namespace

StreamedSound::StreamedSound(ConversionInput input) : m_Input(std::move(input))
{
    if (!m_Input.Picture || !m_Input.Picture->GetBitmap() || m_Input.ReferenceForms)
        return;
    PictureSignal& picture = *m_Input.Picture;
    const ConversionSettings& settings = m_Input.Settings;
    m_Stream.emplace(*picture.GetBitmap(), picture.GetWidth(), picture.GetHeight(), m_Input.Table,
                     settings.DurationS, settings.RangeDb, settings.FadeMs);
}

bool StreamedSound::Ok() const
{
    return m_Stream && m_Stream->Frames() > 0;
}

ConversionReport StreamedSound::Measure(const ConversionCallbacks& callbacks)
{
    ConversionReport report;
    const int channels = m_Stream->Channels();
    float maximum = 0.0f, minimum = 0.0f;
    bool finite = true;
    try {
        std::vector<float> piece(static_cast<std::size_t>(kPieceFrames * channels));
        for (long long made; (made = m_Stream->Next(piece.data(), kPieceFrames, callbacks)) > 0;) {
            for (long long i = 0; i < made * channels; ++i) {
                const float value = piece[i];
                finite = finite && std::isfinite(value);
                maximum = std::max(maximum, value);
                minimum = std::min(minimum, value);
            }
        }
    } catch (const std::bad_alloc&) {
        report.Error = NotEnoughMemoryMessage(static_cast<int>(m_Stream->Frames()));
        return report;
    }
    // Only a range far below 0 dB makes gains that float samples cannot hold.
    if (!finite) {
        report.Error = TooLoudMessage();
        return report;
    }
    m_Peak = std::max(maximum, std::fabs(minimum));
    m_bMeasured = true;
    report.SampleCount = static_cast<int>(m_Stream->Frames());
    report.Stopped = m_Stream->Stopped();
    return report;
}

bool StreamedSound::Fill(float* to, std::size_t items)
{
    const long long frames = static_cast<long long>(items) / m_Stream->Channels();
    return m_Stream->Next(to, frames) == frames;
}

std::optional<std::string> StreamedSound::Save(const std::string& path, std::optional<SoundFileKind> kind,
                                               double highestToneHz)
{
    if (!m_bMeasured)
        return "There is no sound to save. Convert a picture first.";
    // The pieces and the encoders' buffers are small, but they are taken after the conversion.
    try {
        return kind ? SaveEncoded(path, *kind, highestToneHz) : SaveWave(path);
    } catch (const std::bad_alloc&) {
        return path + ": there is not enough memory to encode the sound";
    }
}

// As SaveWaveFile writes the whole sound: the 44-byte header, then the samples.
std::optional<std::string> StreamedSound::SaveWave(const std::string& path)
{
    AtomicFile output;
    if (const std::optional<FileError> error = output.Open(path))
        return "Can not create " + path + ": " + Reason(error->Number);
    const int channels = m_Stream->Channels();
    const long long items = m_Stream->Frames() * channels;
    WaveFormat format = MonoPcm16Format(static_cast<std::uint32_t>(kSampleRate));
    format.Channels = static_cast<std::uint16_t>(channels);
    const WaveHeader header = MakeWaveHeader(format, static_cast<int>(items));
    bool written = !output.Write(header.data(), header.size());
    m_Stream->Restart();
    FullRangeScaler scaler(m_Peak, m_Input.Settings.Dither);
    std::vector<float> piece(static_cast<std::size_t>(kPieceFrames * channels));
    std::vector<short> samples(piece.size());
    for (long long made; written && (made = m_Stream->Next(piece.data(), kPieceFrames)) > 0;) {
        const int count = static_cast<int>(made * channels);
        scaler.Scale(piece.data(), count, samples.data());
        written = !output.Write(samples.data(), static_cast<std::size_t>(count) * sizeof(short));
    }
    // A failed write stops the pieces; Commit then gives its failure.
    if (const std::optional<FileError> error = output.Commit())
        return "Can not write " + path + ": " + Reason(error->Number);
    return std::nullopt;
}

// As Document::SaveSoundAs writes the whole sound: the 16-bit samples for FLAC, the floats for
// the others.
std::optional<std::string> StreamedSound::SaveEncoded(const std::string& path, SoundFileKind kind,
                                                      double highestToneHz)
{
    AtomicFile output;
    if (const std::optional<FileError> error = output.Open(path))
        return "cannot write " + path + ": " + Reason(error->Number);
    const int channels = m_Stream->Channels();
    const int rateHz = static_cast<int>(kSampleRate);
    std::optional<FileEncodingError> failure;
    if (IsFromMix(kind)) {
        MixStream mix;
        mix.Restart = [this] { m_Stream->Restart(); };
        mix.Fill = [this](float* to, std::size_t items) { return Fill(to, items); };
        mix.Peak = m_Peak;
        mix.Frames = m_Stream->Frames();
        mix.RateHz = rateHz;
        mix.Channels = channels;
        failure = WriteMixInto(output.Descriptor(), kind, mix, highestToneHz);
    } else {
        m_Stream->Restart();
        FullRangeScaler scaler(m_Peak, m_Input.Settings.Dither);
        const SampleSource<short> samples = [&](short* to, std::size_t items) {
            m_Block.resize(items);
            if (!Fill(m_Block.data(), items))
                return false;
            scaler.Scale(m_Block.data(), static_cast<int>(items), to);
            return true;
        };
        failure = SoundFileEncoder::EncodeInto(output.Descriptor(), kind, samples, m_Stream->Frames() * channels,
                                               rateHz, channels);
    }
    if (failure && failure->Write)
        return "cannot write " + path + ": " + Reason(failure->Write->Number);
    if (failure)
        return path + ": " + failure->Message;
    if (const std::optional<FileError> error = output.Commit())
        return "cannot write " + path + ": " + Reason(error->Number);
    return std::nullopt;
}
