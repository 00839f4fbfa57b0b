#pragma once

#include "WaveOutTarget.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

// The notification target of code without a message loop, such as the command line: a thread
// waits here until the device has given its buffer back.
class TWaveOutDoneEvent : public TWaveOutTarget {
public:
    void PostWaveOutMessage(unsigned message) override;

    // Takes one MM_WOM_DONE that no earlier call took, waiting up to timeout for it to arrive;
    // false when none came.
    bool WaitForDone(std::chrono::milliseconds timeout);
    // How many MM_WOM_DONE have arrived in all.
    int DoneCount() const;

private:
    mutable std::mutex m_Mutex;
    std::condition_variable m_Arrived;
    int m_nArrived = 0;
    int m_nTaken = 0;
};
