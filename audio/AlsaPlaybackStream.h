#pragma once

#include "PlaybackStream.h"

#include <memory>
#include <thread>

class AlsaPlaybackWorker;

// The output over ALSA's "default" device, for machines without a sound server. A worker
// thread of its own feeds the device; none of the calls here waits for it, and a worker held up
// by a device that stopped answering is left to release the device on its own.
class AlsaPlaybackStream final : public PlaybackStream {
public:
    static Opening Open(const Settings& settings);
    ~AlsaPlaybackStream() override;

    std::uint64_t Play(PlaybackSound sound, long fromFrame, bool loop) override;
    void Replace(PlaybackSound sound) override;
    bool Jump(long frame) override;
    void SetLooping(bool loop) override;
    void Stop() override;
    long HeardFrame() const override;
    Backend Kind() const override { return Backend::Alsa; }

private:
    explicit AlsaPlaybackStream(std::shared_ptr<AlsaPlaybackWorker> worker);

    std::shared_ptr<AlsaPlaybackWorker> m_pWorker; // shared with the worker thread
    std::thread m_Worker;
};
