#pragma once

#include "audio/WaveOutTarget.h"

#include <functional>

class QObject;

// A notification target for a Qt program: each message reaches handler on the thread of
// receiver, through that thread's event loop, the way a window receives posted messages. The
// receiver must outlive every device that posts here: its owner stops playback before it goes.
class TWaveOutQueuedTarget : public TWaveOutTarget {
public:
    using THandler = std::function<void(unsigned message)>;

    TWaveOutQueuedTarget(QObject* receiver, THandler handler);
    void PostWaveOutMessage(unsigned message) override;

private:
    QObject* m_pReceiver = nullptr; // not owned
    THandler m_Handler;
};
