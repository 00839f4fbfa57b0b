#pragma once

#include <csignal>

// While it lives, the first Ctrl-C only asks the conversion to stop after the current column,
// as Esc does in the window; a second one ends the program as usual.
class InterruptGuard {
public:
    InterruptGuard();
    // Restores what Ctrl-C did before.
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    bool StopRequested() const;
    // Whether a Ctrl-C asked the last conversion to stop; safe in a signal handler.
    static bool WasInterrupted();

private:
    struct sigaction m_Previous {};
};
