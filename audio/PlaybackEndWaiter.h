#pragma once

#include "PlaybackStream.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

// The listener of code without an event loop, such as the command line: a thread waits here
// for the ends that the output tells.
class PlaybackEndWaiter : public PlaybackListener {
public:
    void PlaybackEnded(const PlaybackEnd& end) override;

    // Takes the first end that no earlier call took, waiting up to timeout for it to arrive.
    std::optional<PlaybackEnd> WaitForEnd(std::chrono::milliseconds timeout);
    // How many ends have arrived in all.
    int EndCount() const;

private:
    mutable std::mutex m_Mutex;
    std::condition_variable m_Arrived;
    std::vector<PlaybackEnd> m_Ends;
    std::size_t m_nTaken = 0;
};
