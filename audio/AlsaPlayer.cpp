#include "AlsaPlayer.h"

#include "AlsaErrors.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

namespace {

constexpr const char* kDeviceName = "default";
// How much sound the device holds ahead of what is heard: short enough that nothing lingers,
// long enough that a busy desktop does not starve it.
constexpr unsigned kLatencyUs = 200000;
// The longest the player waits in one go before it looks whether it should stop.
constexpr int kPollMs = 10;

snd_pcm_format_t AlsaFormatOf(const TWaveOutFormat& format)
{
    return format.BitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
}

} // namespace

TAlsaPlayer::~TAlsaPlayer()
{
    Close();
}

TWaveOutResult TAlsaPlayer::Open(const TWaveOutFormat& format)
{
    ForgetAlsaMessages();
    int error = snd_pcm_open(&m_pPcm, kDeviceName, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (error < 0) {
        m_pPcm = nullptr;
        ReportAlsaError(std::string("cannot open the \"") + kDeviceName + "\" device", error);
        return TWaveOutResult::Error;
    }
    error = snd_pcm_set_params(m_pPcm, AlsaFormatOf(format), SND_PCM_ACCESS_RW_INTERLEAVED, format.Channels,
                               format.SamplesPerSec, 1, kLatencyUs);
    if (error < 0) {
        ReportAlsaError("the device does not play " + format.Description(), error);
        Close();
        return TWaveOutResult::BadFormat;
    }
    m_nRate = format.SamplesPerSec;
    return TWaveOutResult::Ok;
}

void TAlsaPlayer::Close()
{
    if (m_pPcm)
        snd_pcm_close(m_pPcm);
    m_pPcm = nullptr;
}

bool TAlsaPlayer::Play(const void* data, std::uint32_t bytes, const std::function<bool()>& keepPlaying)
{
    const long frames = snd_pcm_bytes_to_frames(m_pPcm, bytes);
    const bool played = frames == 0 || (WriteAll(static_cast<const char*>(data), frames, keepPlaying) &&
                                        StartIfWaiting() && WaitUntilSounded(keepPlaying));
    Silence();
    return played;
}

bool TAlsaPlayer::WriteAll(const char* data, long frames, const std::function<bool()>& keepPlaying)
{
    long written = 0;
    while (written < frames) {
        if (!keepPlaying())
            return false;
        const snd_pcm_sframes_t room = snd_pcm_avail_update(m_pPcm);
        if (room < 0) {
            if (!Recover(room, "the device stopped taking sound"))
                return false;
            continue;
        }
        if (room == 0) {
            snd_pcm_wait(m_pPcm, kPollMs);
            continue;
        }
        const long count = std::min<long>(room, frames - written);
        const snd_pcm_sframes_t done =
            snd_pcm_writei(m_pPcm, data + snd_pcm_frames_to_bytes(m_pPcm, written), count);
        if (done == -EAGAIN)
            continue;
        if (done < 0) {
            if (!Recover(done, "the device refused sound"))
                return false;
            continue;
        }
        written += done;
    }
    return true;
}

// The device starts by itself once its buffer is full; a sound shorter than that must be
// started by hand, or it would never be heard.
bool TAlsaPlayer::StartIfWaiting()
{
    if (snd_pcm_state(m_pPcm) != SND_PCM_STATE_PREPARED)
        return true;
    const int error = snd_pcm_start(m_pPcm);
    if (error < 0)
        ReportAlsaError("the device did not start", error);
    return error >= 0;
}

// Waiting for the delay to reach 0 rather than draining keeps the thread able to stop: a drain
// would not return before the end.
bool TAlsaPlayer::WaitUntilSounded(const std::function<bool()>& keepPlaying)
{
    while (keepPlaying()) {
        snd_pcm_sframes_t delay = 0;
        if (snd_pcm_delay(m_pPcm, &delay) < 0 || delay <= 0)
            return true;
        const long delayMs = static_cast<long>(delay * 1000 / std::max(m_nRate, 1u));
        std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp(delayMs, 1L, long{kPollMs})));
    }
    return false;
}

// An underrun (the device ran dry because this thread was late) loses nothing: everything
// written before it has been heard, and writing goes on where it stopped.
bool TAlsaPlayer::Recover(long error, const char* what)
{
    const int result = snd_pcm_recover(m_pPcm, static_cast<int>(error), 1);
    if (result < 0)
        ReportAlsaError(what, result);
    return result >= 0;
}

void TAlsaPlayer::Silence()
{
    snd_pcm_drop(m_pPcm);
    snd_pcm_prepare(m_pPcm);
}
