#pragma once

#include "AlsaPlayer.h"
#include "WaveOutFormat.h"
#include "WaveOutHeader.h"
#include "WaveOutResult.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <mutex>
#include <optional>

class TWaveOutTarget;

// What an open output device shares with its worker thread, which alone touches the ALSA
// device. The device and the thread hold it together, so that a thread held up by a sound server
// that stopped answering can be left behind: it releases the ALSA device whenever the server
// lets it, while the owner has long moved on. The buffer's bytes are read only under the lock and
// only while the buffer is queued, so that a buffer given back is never touched again.
class TWaveOutWorker {
public:
    TWaveOutWorker(const TWaveOutFormat& format, TWaveOutTarget* target);

    // The worker thread's whole life: opens the device, plays what is queued, closes the device.
    void Run(std::promise<TWaveOutResult> opened);

    // For the owner's thread.
    TWaveOutResult Write(TWaveOutHeader& header);
    bool IsQueued(const TWaveOutHeader& header) const;
    bool HasQueued() const;
    void Pause();
    // Gives the queued buffer, if any, back at once, without waiting for the device.
    void TakeBack();
    // Frames of the queued buffer heard so far, or nothing when no buffer is queued.
    std::optional<std::uint32_t> HeardFrames() const;
    // Asks the thread to finish; the target hears nothing more from here on.
    void Close();
    // True once the thread has released the ALSA device, waiting up to timeout for it.
    bool WaitUntilFinished(std::chrono::milliseconds timeout);

private:
    struct TJob {
        const TWaveOutHeader* Header = nullptr;
        std::uint64_t Id = 0;
    };
    using TClock = std::chrono::steady_clock;

    TJob WaitForBuffer();
    TPlayOutcome PlayJob(const TJob& job);
    long Fetch(const TJob& job, void* to, long first, long count);
    bool KeepPlaying(const TJob& job);
    void NoteHeard(const TJob& job, long frames);
    void HoldWhilePaused(const TJob& job);
    void GiveBack(const TJob& job, bool failed);
    void GiveBackLocked(std::uint32_t extraFlags);
    void MarkFinished();
    void Report(const std::string& line) const;

    const TWaveOutFormat m_Format;
    TAlsaPlayer m_Player; // used by the worker thread only

    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    TWaveOutTarget* m_pTarget = nullptr; // not owned
    TWaveOutHeader* m_pQueued = nullptr; // owned by the caller of Write
    std::uint64_t m_nQueueId = 0;        // counts the buffers written
    long m_nHeard = 0;                   // frames of the queued buffer heard at m_HeardAt
    bool m_bAdvancing = false;           // whether the last report showed more heard than the one before
    mutable std::uint32_t m_nShown = 0;  // the last position given out: positions never go back
    TClock::time_point m_HeardAt;
    bool m_bPaused = false;
    bool m_bClosing = false;
    bool m_bFinished = false;
};
