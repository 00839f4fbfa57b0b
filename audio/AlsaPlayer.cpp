#include "AlsaPlayer.h"

#include "AlsaErrors.h"

#include "AlsaLibrary.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

using TClock = std::chrono::steady_clock;

constexpr const char* kDeviceName = "default";
// How much sound the device holds ahead of what is heard: short enough that nothing lingers,
// long enough that a busy desktop does not starve it.
constexpr unsigned kLatencyUs = 200000;
// How long the player sleeps when the device has no room.
constexpr auto kPollPause = 5ms;
// Silence heard after the last frame before the device is silenced: it covers the error of the
// device's own count of what it still holds.
constexpr auto kEndMargin = 30ms;
// Beyond what the remaining frames and the buffer need: a sound server may take 30-70 ms to
// start a stream, and a busy machine adds its own delays.
constexpr auto kEndAllowance = 500ms;
// Twice the buffer: a device that takes nothing and plays nothing for this long has stopped.
// Before it first plays, a sound server may still be linking the new stream to its sink, which
// on a busy machine takes longer.
constexpr auto kStallLimit = 400ms;
constexpr auto kStartLimit = 3000ms;
// A failing call is retried at once (an underrun recovers at once), then after a pause each
// time; after this many failures in a row without progress the device counts as broken.
constexpr int kMaxFailures = 4;
constexpr auto kRetryPause = 25ms;

TClock::duration DurationOf(long frames, unsigned rate)
{
    return std::chrono::duration_cast<TClock::duration>(std::chrono::duration<double>(double(frames) / rate));
}

} // namespace

struct TAlsaPlayer::TProgress {
    long Fed = 0;      // frames of the sound written
    long End = LONG_MAX; // frames of the sound, known once fetch has given its last
    long Silence = 0;  // silent frames written after the sound
    long Heard = LONG_MIN;
    int Failures = 0;  // in a row, without progress in between
    bool Wrote = false; // in this step
    bool Playing = false; // the device has been seen playing
    TClock::time_point LastProgress = TClock::now();
    std::optional<TClock::time_point> Deadline; // set once the whole sound is written
    std::optional<TPlayOutcome> Outcome;

    void Advanced()
    {
        LastProgress = TClock::now();
        Failures = 0;
    }
};

TAlsaPlayer::~TAlsaPlayer()
{
    Close();
}

std::optional<std::string> TAlsaPlayer::Open(unsigned rate, unsigned channels)
{
    ForgetAlsaMessages();
    int error = Alsa().snd_pcm_open(&m_pPcm, kDeviceName, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (error < 0) {
        m_pPcm = nullptr;
        return AlsaErrorText(std::string("cannot open the \"") + kDeviceName + "\" device", error);
    }
    error = Alsa().snd_pcm_set_params(m_pPcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, channels, rate, 1,
                               kLatencyUs);
    snd_pcm_uframes_t bufferFrames = 0;
    snd_pcm_uframes_t periodFrames = 0;
    if (error >= 0)
        error = Alsa().snd_pcm_get_params(m_pPcm, &bufferFrames, &periodFrames);
    if (error < 0) {
        Close();
        return AlsaErrorText("the device does not play 16-bit sound of " + std::to_string(channels) +
                                 " channel(s) at " + std::to_string(rate) + " Hz",
                             error);
    }
    m_nRate = rate;
    m_nChannels = static_cast<int>(channels);
    m_nBufferFrames = static_cast<long>(bufferFrames);
    m_Chunk.assign(std::max<std::size_t>(periodFrames, 1) * channels, 0);
    return std::nullopt;
}

void TAlsaPlayer::Close()
{
    if (m_pPcm)
        Alsa().snd_pcm_close(m_pPcm);
    m_pPcm = nullptr;
}

// The end is not taken from the delay reaching 0 nor from the device's state: after the last
// frame a sound server may report an underrun with a frozen delay, or a delay that never falls
// below its own latency. Instead the device is kept fed with silence, and the sound has been
// heard once the frames written minus the delay pass its end.
TPlayOutcome TAlsaPlayer::Play(const TFetch& fetch, const TKeepPlaying& keepPlaying, const THeard& heard)
{
    TProgress progress;
    while (keepPlaying()) {
        progress.Wrote = false;
        const bool fed = Feed(fetch, progress);
        if (progress.End == 0)
            return TPlayOutcome::Played;
        const long delay = fed ? ReadDelay(progress) : LONG_MIN;
        if (progress.Outcome)
            return *progress.Outcome;
        if (delay != LONG_MIN) {
            heard(std::min(progress.Heard, progress.End));
            if (IsHeardToTheEnd(delay, progress))
                return TPlayOutcome::Played;
        }
        if (Stalled(progress)) {
            m_Report("playback stopped: the sound server or the sound device stopped answering");
            return TPlayOutcome::Failed;
        }
        Wait(progress);
    }
    return TPlayOutcome::Stopped;
}

// Writes what fits of the sound, or once it is all written, of silence. False when the step
// ended in a failure or the sound was taken back.
bool TAlsaPlayer::Feed(const TFetch& fetch, TProgress& progress)
{
    const snd_pcm_sframes_t room = Alsa().snd_pcm_avail_update(m_pPcm);
    if (room < 0) {
        Failing(static_cast<int>(room), progress);
        return false;
    }
    const long chunkFrames = static_cast<long>(m_Chunk.size()) / m_nChannels;
    if (progress.Fed < progress.End) {
        const long count = std::min(static_cast<long>(room), chunkFrames);
        if (count == 0)
            return true;
        const long copied = fetch(m_Chunk.data(), count);
        if (copied < 0) {
            progress.Outcome = TPlayOutcome::Stopped;
            return false;
        }
        if (copied < count)
            progress.End = progress.Fed + copied;
        if (copied == 0)
            return true;
        const long written = WriteFrames(m_Chunk.data(), copied, progress);
        progress.Fed += std::max(written, 0L);
        return written >= 0;
    }
    if (!StartIfWaiting(progress))
        return false;
    // Silence goes out only once a reading of the delay has shown that the sound still plays, so
    // that a device that has played everything already (a file, say) receives none.
    if (progress.Heard == LONG_MIN || room == 0)
        return true;
    std::fill(m_Chunk.begin(), m_Chunk.end(), short{0});
    const long written = WriteFrames(m_Chunk.data(), std::min(static_cast<long>(room), chunkFrames), progress);
    progress.Silence += std::max(written, 0L);
    return written >= 0;
}

// How many frames the device took (0 when it had no room), or -1 after a failure.
long TAlsaPlayer::WriteFrames(const void* data, long count, TProgress& progress)
{
    const snd_pcm_sframes_t done = Alsa().snd_pcm_writei(m_pPcm, data, count);
    if (done == -EAGAIN)
        return 0;
    if (done < 0) {
        Failing(static_cast<int>(done), progress);
        return -1;
    }
    if (done > 0) {
        progress.Advanced();
        progress.Wrote = true;
    }
    return done;
}

// The device's delay, or LONG_MIN before the device runs or when it could not be read; also
// notes how much has been heard.
long TAlsaPlayer::ReadDelay(TProgress& progress)
{
    if (Alsa().snd_pcm_state(m_pPcm) == SND_PCM_STATE_PREPARED)
        return LONG_MIN;
    snd_pcm_sframes_t delay = 0;
    const int error = Alsa().snd_pcm_delay(m_pPcm, &delay);
    if (error < 0) {
        Failing(error, progress);
        return LONG_MIN;
    }
    const long heard = progress.Fed + progress.Silence - delay;
    if (progress.Heard == LONG_MIN || heard > progress.Heard) {
        if (progress.Heard != LONG_MIN) {
            progress.Advanced();
            progress.Playing = true;
        }
        progress.Heard = heard;
    }
    return delay;
}

bool TAlsaPlayer::IsHeardToTheEnd(long delay, TProgress& progress) const
{
    const long frames = progress.End;
    if (progress.Fed < frames || Alsa().snd_pcm_state(m_pPcm) != SND_PCM_STATE_RUNNING)
        return false;
    const auto now = TClock::now();
    // The remaining frames, the buffer and the start bound the wait, whatever the device says.
    if (!progress.Deadline)
        progress.Deadline = now + DurationOf(frames - std::max(progress.Heard, 0L) + m_nBufferFrames, m_nRate) +
                            kEndAllowance;
    // A device with nothing left has played everything; one fed with silence since has played
    // the sound once the frames written minus those it holds pass its end.
    const long margin = static_cast<long>(m_nRate * std::chrono::duration<double>(kEndMargin).count());
    return (delay <= 0 && progress.Silence == 0) || progress.Heard >= frames + margin || now >= *progress.Deadline;
}

// The device starts by itself once its buffer is full; a sound shorter than that must be
// started by hand, or it would never be heard.
bool TAlsaPlayer::StartIfWaiting(TProgress& progress)
{
    if (Alsa().snd_pcm_state(m_pPcm) != SND_PCM_STATE_PREPARED)
        return true;
    const int error = Alsa().snd_pcm_start(m_pPcm);
    if (error < 0)
        Failing(error, progress);
    return error >= 0;
}

// Tries to bring the device back after a failed call, and gives up, with one line on stderr,
// once it keeps failing: a sound server that went away may fail every call while its recovery
// "succeeds", and waiting between attempts keeps that from spinning.
void TAlsaPlayer::Failing(int error, TProgress& progress)
{
    // An underrun once the whole sound is written means the device has played all it held.
    if (error == -EPIPE && progress.Silence > 0) {
        progress.Outcome = TPlayOutcome::Played;
        return;
    }
    if (++progress.Failures > kMaxFailures) {
        m_Report("playback stopped: the sound server or the sound device stopped working");
        progress.Outcome = TPlayOutcome::Failed;
        return;
    }
    if (progress.Failures > 1)
        std::this_thread::sleep_for(kRetryPause);
    ForgetAlsaMessages();
    Alsa().snd_pcm_recover(m_pPcm, error, 1);
}

bool TAlsaPlayer::Stalled(const TProgress& progress) const
{
    return TClock::now() - progress.LastProgress > (progress.Playing ? kStallLimit : kStartLimit);
}

void TAlsaPlayer::Wait(const TProgress& progress) const
{
    if (!progress.Wrote && progress.Failures == 0)
        std::this_thread::sleep_for(kPollPause);
}

void TAlsaPlayer::Silence()
{
    Alsa().snd_pcm_drop(m_pPcm);
    Alsa().snd_pcm_prepare(m_pPcm);
}
