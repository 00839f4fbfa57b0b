#pragma once

#include "AlsaPlayer.h"
#include "PlaybackFeed.h"
#include "PlaybackStream.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <mutex>

// What the ALSA output shares with its worker thread, which alone touches the device. Both hold
// it, so that a thread held up in a call of a device that stopped answering can be left behind:
// it releases the device whenever the device lets it, while the owner has long moved on. The
// sound is read only under the lock and only while it plays, so that a sound stopped is never
// touched again.
class AlsaPlaybackWorker {
public:
    explicit AlsaPlaybackWorker(const PlaybackStream::Settings& settings);

    // The worker thread's whole life: opens the device (the outcome goes to opened: empty, or
    // the reason it did not open), plays what comes, closes the device.
    void Run(std::promise<std::optional<std::string>> opened);

    // For the owner's thread.
    std::uint64_t Play(PlaybackSound sound, long fromFrame, bool loop);
    void Replace(PlaybackSound sound);
    bool Jump(long frame);
    void SetLooping(bool loop);
    void Stop();
    long HeardFrame() const;
    // Asks the thread to finish; the listener hears nothing more from here on.
    void Close();
    // True once the thread has released the device, waiting up to timeout for it.
    bool WaitUntilFinished(std::chrono::milliseconds timeout);

private:
    using TClock = std::chrono::steady_clock;

    std::uint64_t WaitForPlay();
    TPlayOutcome PlayOne(std::uint64_t play);
    long Fetch(std::uint64_t play, short* to, long count);
    bool KeepPlaying(std::uint64_t play) const;
    void NoteHeard(std::uint64_t play, long frames);
    void Ended(std::uint64_t play, TPlayOutcome outcome);
    void MarkFinished();

    const PlaybackStream::Settings m_Settings;
    TAlsaPlayer m_Player; // the worker thread's only

    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    PlaybackFeed m_Feed;
    std::uint64_t m_nPlay = 0;     // the number of the last Play
    bool m_bPlaying = false;       // the Play numbered m_nPlay plays
    long m_nHeard = 0;             // frames written heard at m_HeardAt
    bool m_bAdvancing = false;     // whether the last report showed more heard than the one before
    mutable long m_nShown = 0;     // the last position given out, in frames written
    TClock::time_point m_HeardAt;
    std::string m_Failure;         // what the player said about the last failure
    bool m_bClosing = false;
    bool m_bFinished = false;
};
