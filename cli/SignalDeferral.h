#pragma once

#include <csignal>

// Holds back the signals that end the program (Ctrl-C, hang-up, termination) while it lives,
// so that a file being written is finished before they take effect. A second Ctrl-C (the one
// after a Ctrl-C that stopped the conversion, or after one held back here) still ends the
// program at once, removing the file it was writing: a save that never ends (a pipe that no
// one empties) can always be left.
class SignalDeferral {
public:
    SignalDeferral();
    // Lets a held-back Ctrl-C take effect.
    ~SignalDeferral();
    SignalDeferral(const SignalDeferral&) = delete;
    SignalDeferral& operator=(const SignalDeferral&) = delete;

private:
    sigset_t m_Previous {};
    struct sigaction m_PreviousInterrupt {};
};
