#pragma once

#include "audio/PlaybackStream.h"

#include <functional>

class QObject;

// The playback listener of a Qt program: each end reaches handler on the thread of receiver,
// through that thread's event loop. The receiver must outlive every output that tells it: its
// owner stops playback before it goes.
class PlaybackQueuedListener : public PlaybackListener {
public:
    using THandler = std::function<void(const PlaybackEnd& end)>;

    PlaybackQueuedListener(QObject* receiver, THandler handler);
    void PlaybackEnded(const PlaybackEnd& end) override;

private:
    QObject* m_pReceiver = nullptr; // not owned
    THandler m_Handler;
};
