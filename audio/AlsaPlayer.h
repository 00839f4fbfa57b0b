#pragma once

#include "AlsaErrors.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct _snd_pcm;

// How one Play ended.
enum class TPlayOutcome {
    Played,  // every frame has been heard
    Stopped, // keepPlaying said no, or the sound was taken back
    Failed,  // the device or its sound server stopped working; the reason went to stderr
};

// ALSA's default playback device, opened for one format and driven from a single thread. It
// never blocks for long in a device call of its own making, so that the thread can see a
// request to stop; a sound server that stops answering may still hold it in one.
class TAlsaPlayer {
public:
    // Copies the sound's next count frames (or fewer, once the sound ends after them) to `to`;
    // returns how many it copied, or a negative number when the sound was taken back.
    using TFetch = std::function<long(short* to, long count)>;
    using TKeepPlaying = std::function<bool()>;
    // Told, whenever the device reports, how many of the frames fetched have been heard so far
    // (negative while the device is still starting).
    using THeard = std::function<void(long frames)>;

    // Where the player's one line about a failure goes.
    using TReport = std::function<void(const std::string& line)>;

    TAlsaPlayer() = default;
    ~TAlsaPlayer();
    TAlsaPlayer(const TAlsaPlayer&) = delete;
    TAlsaPlayer& operator=(const TAlsaPlayer&) = delete;

    void SetReport(TReport report) { m_Report = std::move(report); }
    // Opens the device for signed 16-bit frames; the reason when it cannot.
    std::optional<std::string> Open(unsigned rate, unsigned channels);
    void Close();

    // Plays what fetch gives until its last frame has been heard, keeping the device fed with
    // silence meanwhile, so that no sound server notices the end as an underrun.
    TPlayOutcome Play(const TFetch& fetch, const TKeepPlaying& keepPlaying, const THeard& heard);
    // Throws away what the device still holds and readies it for the next sound.
    void Silence();

private:
    struct TProgress;

    bool Feed(const TFetch& fetch, TProgress& progress);
    long WriteFrames(const void* data, long count, TProgress& progress);
    long ReadDelay(TProgress& progress);
    bool IsHeardToTheEnd(long delay, TProgress& progress) const;
    bool StartIfWaiting(TProgress& progress);
    void Failing(int error, TProgress& progress);
    bool Stalled(const TProgress& progress) const;
    void Wait(const TProgress& progress) const;

    TReport m_Report = [](const std::string&) {};
    _snd_pcm* m_pPcm = nullptr;
    unsigned m_nRate = 0;
    int m_nChannels = 1;
    long m_nBufferFrames = 0;
    std::vector<short> m_Chunk; // one period of sound or silence on its way to the device
};
