#pragma once

#include "AlsaPlayer.h"
#include "WaveOutFormat.h"
#include "WaveOutHeader.h"
#include "WaveOutResult.h"

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

class TWaveOutTarget;

// The system's default sound output (ALSA's "default" device), opened for one format. It takes
// one buffer at a time, plays it once on a worker thread of its own and then gives it back:
// the header gets kWaveHeaderDone and the target receives MM_WOM_DONE. Reset gives a buffer
// back at once. All operations are meant for one thread, the owner's; only the worker touches
// the ALSA device, so that none of them can block on a device call of another.
class TWaveOut {
public:
    ~TWaveOut();
    TWaveOut(const TWaveOut&) = delete;
    TWaveOut& operator=(const TWaveOut&) = delete;

    // On success device is a new open device, which Close releases, and target (may be null)
    // hears of every buffer given back. On failure device stays null.
    static TWaveOutResult Open(TWaveOut*& device, const TWaveOutFormat& format, TWaveOutTarget* target);
    // Releases device and sets it to null; refused while a buffer is queued.
    static TWaveOutResult Close(TWaveOut*& device);

    // Checks that the buffer holds whole frames and marks the header prepared.
    TWaveOutResult PrepareHeader(TWaveOutHeader& header);
    TWaveOutResult UnprepareHeader(TWaveOutHeader& header);
    // Queues a prepared buffer; playing starts at once, unless paused.
    TWaveOutResult Write(TWaveOutHeader& header);
    // Buffers are never looped here, so there is no loop to leave.
    TWaveOutResult BreakLoop();
    // Silences the device and holds the buffer until Reset; nothing here resumes.
    TWaveOutResult Pause();
    // Stops playing and returns once the queued buffer, if any, is back.
    TWaveOutResult Reset();

private:
    TWaveOut(const TWaveOutFormat& format, TWaveOutTarget* target);

    void Run(std::promise<TWaveOutResult> opened);
    TWaveOutHeader* WaitForBuffer();
    bool KeepPlaying();
    void HoldWhilePaused();
    void GiveBack(TWaveOutHeader& header);
    void StopWorker();

    TWaveOutFormat m_Format;
    TAlsaPlayer m_Player; // used by the worker only
    std::thread m_Worker;

    // Shared by the owner's thread and the worker.
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    TWaveOutTarget* m_pTarget = nullptr;  // not owned
    TWaveOutHeader* m_pQueued = nullptr;  // owned by the caller of Write
    bool m_bPaused = false;
    bool m_bResetting = false;
    bool m_bClosing = false;
};
