#pragma once

#include "WaveOutFormat.h"
#include "WaveOutHeader.h"
#include "WaveOutResult.h"

#include <cstdint>
#include <memory>
#include <thread>

class TWaveOutTarget;
class TWaveOutWorker;

// The system's default sound output (ALSA's "default" device), opened for one format. It takes
// one buffer at a time, plays it once on a worker thread of its own and then gives it back:
// the header gets kWaveHeaderDone and the target receives MM_WOM_DONE. Reset gives a buffer
// back at once. All operations are meant for one thread, the owner's, and none of them waits
// long for the device: only the worker touches the ALSA device, and a worker held up by a sound
// server that stopped answering is left to release the device on its own.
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
    // Stops playing and gives the queued buffer, if any, back at once.
    TWaveOutResult Reset();
    // How many frames of the queued buffer have been heard: what the device was handed minus
    // what it still holds, carried forward by the clock between its reports. Error while no
    // buffer is queued. Safe to call from any thread.
    TWaveOutResult GetPosition(std::uint32_t& frames) const;

private:
    explicit TWaveOut(std::shared_ptr<TWaveOutWorker> worker);

    void StopWorker();

    std::shared_ptr<TWaveOutWorker> m_pWorker; // shared with the worker thread
    std::thread m_Worker;
    std::uint16_t m_nFrameBytes = 0;
};
