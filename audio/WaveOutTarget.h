#pragma once

// The message with which an open output device reports that it has given its buffer back,
// played to the end or returned by a reset.
constexpr unsigned MM_WOM_DONE = 0x3BD;

// Whoever hears from an open output device. The device calls PostWaveOutMessage on a thread of
// its own; an implementation hands the message over to the thread it serves (the window's
// user-interface thread, say) and returns without waiting for it to be handled, because the
// device's Reset may be waiting on that thread meanwhile.
class TWaveOutTarget {
public:
    virtual ~TWaveOutTarget() = default;
    virtual void PostWaveOutMessage(unsigned message) = 0;
};
