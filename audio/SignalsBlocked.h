#pragma once

#include <csignal>

// Blocks every signal on the calling thread while it lives, so that a thread started meanwhile
// inherits the mask: Ctrl-C and the like then reach the program's own threads, whose handlers
// expect them there, and never interrupt a call to the sound server or the device.
class SignalsBlocked {
public:
    SignalsBlocked()
    {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &m_Previous);
    }
    ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &m_Previous, nullptr); }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
    sigset_t m_Previous {};
};
