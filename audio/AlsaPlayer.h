#pragma once

#include "WaveOutFormat.h"
#include "WaveOutResult.h"

#include <cstdint>
#include <functional>

struct _snd_pcm;

// ALSA's default playback device, opened for one format and driven from a single thread. It
// never blocks for long in a device call, so that the thread can see a request to stop.
class TAlsaPlayer {
public:
    TAlsaPlayer() = default;
    ~TAlsaPlayer();
    TAlsaPlayer(const TAlsaPlayer&) = delete;
    TAlsaPlayer& operator=(const TAlsaPlayer&) = delete;

    TWaveOutResult Open(const TWaveOutFormat& format);
    void Close();

    // Plays the frames in data until the device has sounded the last one, or until keepPlaying
    // returns false, which silences the device at once. True when everything was played.
    bool Play(const void* data, std::uint32_t bytes, const std::function<bool()>& keepPlaying);

private:
    bool WriteAll(const char* data, long frames, const std::function<bool()>& keepPlaying);
    bool StartIfWaiting();
    bool WaitUntilSounded(const std::function<bool()>& keepPlaying);
    bool Recover(long error, const char* what);
    void Silence();

    _snd_pcm* m_pPcm = nullptr;
    unsigned m_nRate = 0;
};
