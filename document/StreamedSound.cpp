/*
 * Turns a picture into a sound file in two passes over one ConversionStream. Measure comes first:
 * it finds the peak and, for a short sound, keeps the floats in m_Held. Save or Samples16 then
 * draws the values again through a PieceSupply and scales them by that peak, or hands the floats
 * to the mix writer. PieceSupply copies from the held floats, or starts a thread that synthesizes
 * pieces into a small ring while the caller empties it; m_Mutex and m_Changed coordinate the two.
 * Both passes use the same stream, so they must not overlap.
 */
#include "StreamedSound.h"

#include "core/AtomicFile.h"
#include "core/ParallelWork.h"
#include "core/SignalsBlocked.h"
#include "core/WorkerThreads.h"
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

// A piece is mixed on all threads at once: 1 MiB of mono floats keeps the threads' start
// (some tens of microseconds) small beside their work.
constexpr long long kPieceFrames = 1 << 18;
// The WAV's samples are written in pieces of 128 KiB.
constexpr long long kWaveFrames = 1 << 16;

// strerror would describe 0 as success, so a missing error number is told as an input/output
// error.
std::string Reason(int error)
{
    return std::strerror(error != 0 ? error : EIO);
}

// The kinds SaveEncoded makes from the floats; the others get samples already scaled to 16 bits.
bool IsFromMix(SoundFileKind kind)
{
    return IsLossyKind(kind) || kind == SoundFileKind::Wav24 || kind == SoundFileKind::Flac24 ||
           kind == SoundFileKind::WavFloat;
}

// Both extremes start at 0, so a run of positive values reports a minimum of 0, which does not
// change the peak.
struct Extremes {
    float Maximum = 0.0f;
    float Minimum = 0.0f;
    bool Finite = true;
};

// The largest and smallest values and whether all are finite, scanned by several threads,
// each over a run of its own: the extremes do not depend on the order they are found in.
Extremes ExtremesOf(const float* values, long long count)
{
    // A mono piece of 262144 values is split into at most 4 parts; fewer than 131072 values stay
    // in one.
    constexpr long long kFewestPerThread = 1 << 16;
    const int parts = static_cast<int>(std::clamp<long long>(count / kFewestPerThread, 1, WorkerThreads()));
    std::vector<Extremes> found(static_cast<std::size_t>(parts));
    RunInParallel(parts, [&](int part) {
        const PartRange range = RangeOfPart(count, part, parts, 64);
        Extremes& mine = found[static_cast<std::size_t>(part)];
        for (long long i = range.First; i < range.End; ++i) {
            mine.Maximum = std::max(mine.Maximum, values[i]);
            mine.Minimum = std::min(mine.Minimum, values[i]);
        }
        // A NaN fails every comparison, so max and min above pass over it; only this test finds
        // it.
        mine.Finite = std::all_of(values + range.First, values + range.End, [](float v) { return std::isfinite(v); });
    });
    Extremes all;
    for (const Extremes& part : found) {
        all.Maximum = std::max(all.Maximum, part.Maximum);
        all.Minimum = std::min(all.Minimum, part.Minimum);
        all.Finite = all.Finite && part.Finite;
    }
    return all;
}

} // namespace

StreamedSound::StreamedSound(ConversionInput input, long long mostHeldValues)
    : m_Input(std::move(input)), m_nMostHeldValues(mostHeldValues)
{
    // Without a picture, or with the reference forms, m_Stream stays empty and Ok returns false.
    if (!m_Input.Picture || !m_Input.Picture->GetBitmap() || m_Input.ReferenceForms)
        return;
    PictureSignal& picture = *m_Input.Picture;
    const ConversionSettings& settings = m_Input.Settings;
    m_Stream.emplace(*picture.GetBitmap(), picture.GetWidth(), picture.GetHeight(), m_Input.Table,
                     settings.DurationS, settings.RangeDb, settings.FadeMs, WorkerThreads());
}

bool StreamedSound::Ok() const
{
    return m_Stream && m_Stream->Frames() > 0;
}

// Needs Ok() to be true, as m_Stream is used unchecked. When memory runs out or a value is not
// finite it returns before setting m_bMeasured, and Save then refuses.
ConversionReport StreamedSound::Measure(const ConversionCallbacks& callbacks)
{
    ConversionReport report;
    const int channels = m_Stream->Channels();
    float maximum = 0.0f, minimum = 0.0f;
    bool finite = true;
    try {
        const long long values = m_Stream->Frames() * channels;
        // A held sound gets one buffer for all its values, each piece landing behind the last; a
        // longer one reuses a single piece's buffer.
        const bool hold = values <= m_nMostHeldValues;
        std::vector<float> piece(static_cast<std::size_t>(hold ? values : kPieceFrames * channels));
        long long at = 0;
        // Next is asked for a full piece even at the end of a held buffer, so this relies on it
        // making no more frames than remain.
        for (long long made; (made = m_Stream->Next(piece.data() + (hold ? at : 0), kPieceFrames, callbacks)) > 0;) {
            const Extremes found = ExtremesOf(piece.data() + (hold ? at : 0), made * channels);
            at += made * channels;
            finite = finite && found.Finite;
            maximum = std::max(maximum, found.Maximum);
            minimum = std::min(minimum, found.Minimum);
        }
        // Kept only once the loop has filled it, because PieceSupply takes a non-empty m_Held for
        // the whole sound.
        if (hold)
            m_Held = std::move(piece);
    } catch (const std::bad_alloc&) {
        report.Error = NotEnoughMemoryMessage(static_cast<int>(m_Stream->Frames()));
        return report;
    }
    // Only a range far below 0 dB makes gains that float samples cannot hold.
    if (!finite) {
        report.Error = TooLoudMessage();
        return report;
    }
    // Extremes of 0.5 and -0.8 give a peak of 0.8.
    m_Peak = std::max(maximum, std::fabs(minimum));
    m_bMeasured = true;
    report.SampleCount = static_cast<int>(m_Stream->Frames());
    report.Stopped = m_Stream->Stopped();
    return report;
}

std::optional<std::string> StreamedSound::Save(const std::string& path, std::optional<SoundFileKind> kind,
                                               double highestToneHz)
{
    // A measured sound also has its stream, which the functions below use without checking.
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
    // Commit is reached only after every sample is written; on any failure output goes away
    // uncommitted, on which Save's whole-or-nothing promise rests.
    AtomicFile output;
    if (const std::optional<FileError> error = output.Open(path))
        return "Can not create " + path + ": " + Reason(error->Number);
    const int channels = m_Stream->Channels();
    const long long items = m_Stream->Frames() * channels;
    WaveFormat format = MonoPcm16Format(static_cast<std::uint32_t>(kSampleRate));
    format.Channels = static_cast<std::uint16_t>(channels);
    // The stream knows its length beforehand, so the header can state the final size before any
    // sample exists.
    const WaveHeader header = MakeWaveHeader(format, static_cast<int>(items));
    std::optional<FileError> failure = output.Write(header.data(), header.size());
    PieceSupply supply(*m_Stream, m_Held);
    // Must precede the first Fill: the constructor starts no maker, and a streaming Fill would
    // wait forever.
    supply.Restart();
    FullRangeScaler scaler(m_Peak, m_Input.Settings.Dither);
    std::vector<float> piece(static_cast<std::size_t>(kWaveFrames * channels));
    std::vector<short> samples(piece.size());
    for (long long done = 0; !failure && done < items;) {
        // The last block is shorter: 150000 mono values go out as 65536, 65536 and 18928.
        const int count = static_cast<int>(std::min<long long>(static_cast<long long>(piece.size()), items - done));
        // Samples that cannot be made have no error number: Reason tells an input/output error.
        if (!supply.Fill(piece.data(), static_cast<std::size_t>(count))) {
            failure = FileError{};
            break;
        }
        scaler.Scale(piece.data(), count, samples.data());
        failure = output.Write(samples.data(), static_cast<std::size_t>(count) * sizeof(short));
        done += count;
    }
    if (!failure)
        failure = output.Commit();
    if (failure)
        return "Can not write " + path + ": " + Reason(failure->Number);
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
    PieceSupply supply(*m_Stream, m_Held);
    // The mix writer starts its passes itself through Restart. The lambdas refer to supply, which
    // is declared outside this block and outlives the call.
    if (IsFromMix(kind)) {
        MixStream mix;
        mix.Restart = [&supply] { supply.Restart(); };
        mix.Fill = [&supply](float* to, std::size_t items) { return supply.Fill(to, items); };
        mix.Peak = m_Peak;
        mix.Frames = m_Stream->Frames();
        mix.RateHz = rateHz;
        mix.Channels = channels;
        failure = WriteMixInto(output.Descriptor(), kind, mix, highestToneHz);
    } else {
        supply.Restart();
        FullRangeScaler scaler(m_Peak, m_Input.Settings.Dither);
        const SampleSource<short> samples = [&](short* to, std::size_t items) {
            m_Block.resize(items);
            if (!supply.Fill(m_Block.data(), items))
                return false;
            scaler.Scale(m_Block.data(), static_cast<int>(items), to);
            return true;
        };
        failure = SoundFileEncoder::EncodeInto(output.Descriptor(), kind, samples, m_Stream->Frames() * channels,
                                               rateHz, channels);
    }
    // A failed write carries a system error number to be worded; other failures bring their own
    // message.
    if (failure && failure->Write)
        return "cannot write " + path + ": " + Reason(failure->Write->Number);
    if (failure)
        return path + ": " + failure->Message;
    if (const std::optional<FileError> error = output.Commit())
        return "cannot write " + path + ": " + Reason(error->Number);
    return std::nullopt;
}

// The state behind one Samples16 function. It copies no samples from the sound but refers to its
// stream and held values, and takes its peak, so the sound must be measured first.
struct StreamedSound::SampleReader {
    SampleReader(StreamedSound& sound) : Supply(*sound.m_Stream, sound.m_Held), Scaler(sound.m_Peak, sound.m_Input.Settings.Dither) {}
    PieceSupply Supply;
    FullRangeScaler Scaler;
    std::vector<float> Block;
};

std::function<bool(short* to, std::size_t items)> StreamedSound::Samples16()
{
    // std::function needs a copyable callable and a PieceSupply cannot be copied, so the reader is
    // shared. Copies of the function continue from one common position, and the last to go ends
    // the maker thread.
    auto reader = std::make_shared<SampleReader>(*this);
    reader->Supply.Restart();
    return [reader](short* to, std::size_t items) {
        reader->Block.resize(items);
        if (!reader->Supply.Fill(reader->Block.data(), items))
            return false;
        reader->Scaler.Scale(reader->Block.data(), static_cast<int>(items), to);
        return true;
    };
}

StreamedSound::PieceSupply::PieceSupply(ConversionStream& stream, const std::vector<float>& held)
    : m_Stream(stream), m_Held(held), m_Pieces(kPieces), m_Values(kPieces, 0)
{
    // The encoder takes a core of its own.
    m_Stream.SetThreads(std::max(1, WorkerThreads() - 1));
}

StreamedSound::PieceSupply::~PieceSupply()
{
    // The maker uses the stream and this object's members, so it must be joined before either is
    // changed or destroyed.
    Stop();
    m_Stream.SetThreads(WorkerThreads());
}

// Does nothing when no maker was started, as with a held sound. A maker busy in Next finishes that
// piece before it sees the flag.
void StreamedSound::PieceSupply::Stop()
{
    if (!m_Maker.joinable())
        return;
    {
        // Set under the mutex, so that the maker cannot test the flag, miss the change and then
        // sleep through the notification.
        const std::lock_guard lock(m_Mutex);
        m_bStopping = true;
    }
    m_Changed.notify_all();
    m_Maker.join();
}

void StreamedSound::PieceSupply::Restart()
{
    m_nHeldTaken = 0;
    if (!m_Held.empty())
        return;
    // Once the old maker is joined no other thread touches the stream or the counters, so they are
    // reset without the lock.
    Stop();
    m_Stream.Restart();
    m_nMade = 0;
    m_nTaken = 0;
    m_nOffset = 0;
    m_bEnd = false;
    m_bFailed = false;
    m_bStopping = false;
    // The signals go to the program's own thread, which defers them while a file is written.
    const TSignalsBlocked blocked;
    m_Maker = std::thread([this] { Make(); });
}

// The maker thread's loop: wait for a free slot, fill it without the lock, then publish it under
// the lock. It ends on a stop, a failed allocation or a piece of no frames.
void StreamedSound::PieceSupply::Make()
{
    const int channels = m_Stream.Channels();
    for (;;) {
        std::size_t index = 0;
        {
            std::unique_lock lock(m_Mutex);
            // The counters' difference is the number of waiting pieces. With 3 made and 0 taken
            // the ring is full; once piece 0 is taken, piece 3 goes into slot 3 % 3 = 0.
            m_Changed.wait(lock, [this] { return m_bStopping || m_nMade - m_nTaken < kPieces; });
            if (m_bStopping)
                return;
            index = static_cast<std::size_t>(m_nMade % kPieces);
        }
        long long made = 0;
        bool failed = false;
        try {
            m_Pieces[index].resize(static_cast<std::size_t>(kPieceFrames * channels));
            made = m_Stream.Next(m_Pieces[index].data(), kPieceFrames);
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        {
            const std::lock_guard lock(m_Mutex);
            // A failed allocation leaves made at 0, so it sets m_bEnd too and ends the loop below.
            m_bFailed = failed;
            m_bEnd = made == 0;
            if (made > 0) {
                m_Values[index] = made * channels;
                ++m_nMade;
            }
        }
        m_Changed.notify_all();
        if (made == 0)
            return;
    }
}

// Returns false when the sound ends or fails before items values are there; a streaming call may
// have written some of them by then.
bool StreamedSound::PieceSupply::Fill(float* to, std::size_t items)
{
    if (!m_Held.empty()) {
        if (items > m_Held.size() - m_nHeldTaken)
            return false;
        std::copy_n(m_Held.begin() + static_cast<std::ptrdiff_t>(m_nHeldTaken), items, to);
        m_nHeldTaken += items;
        return true;
    }
    std::unique_lock lock(m_Mutex);
    while (items > 0) {
        m_Changed.wait(lock, [this] { return m_nTaken < m_nMade || m_bEnd || m_bFailed; });
        // Pieces made before the end or a failure are still handed out; the flags count only when
        // none is waiting.
        if (m_nTaken == m_nMade)
            return false;
        const std::size_t index = static_cast<std::size_t>(m_nTaken % kPieces);
        const std::size_t left = static_cast<std::size_t>(m_Values[index]) - m_nOffset;
        // A request may span pieces: with 100000 values left in this one, a request for 150000
        // takes them and then 50000 of the next.
        const std::size_t count = std::min(left, items);
        // The piece is the taker's until it is handed back, so it is read without the lock.
        lock.unlock();
        std::copy_n(m_Pieces[index].begin() + static_cast<std::ptrdiff_t>(m_nOffset), count, to);
        lock.lock();
        to += count;
        items -= count;
        m_nOffset += count;
        // The slot goes back only when used up; raising m_nTaken earlier would let the maker
        // overwrite values still to be read.
        if (m_nOffset == static_cast<std::size_t>(m_Values[index])) {
            m_nOffset = 0;
            ++m_nTaken;
            m_Changed.notify_all();
        }
    }
    return true;
}
