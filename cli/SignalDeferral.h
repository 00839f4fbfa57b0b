#pragma once

#include <csignal>

// Holds back the signals that end the program (Ctrl-C, hang-up, termination) while it lives,
// so that a file being written is finished before they take effect.
class SignalDeferral {
public:
    SignalDeferral();
    ~SignalDeferral();
    SignalDeferral(const SignalDeferral&) = delete;
    SignalDeferral& operator=(const SignalDeferral&) = delete;

private:
    sigset_t m_Previous {};
};
