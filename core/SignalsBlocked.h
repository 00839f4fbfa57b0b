#pragma once

#include <csignal>

// Blocks every signal in the calling thread while it lives, so that the threads started
// meanwhile begin with all of them blocked (a new thread inherits its starter's mask) and keep
// them so. A signal that ends the program is then taken only by a thread that expects it: the
// main thread, which holds it back while it finishes a file. A worker that took it instead
// would end the program in the middle of the file.
class TSignalsBlocked {
public:
    TSignalsBlocked();
    ~TSignalsBlocked();
    TSignalsBlocked(const TSignalsBlocked&) = delete;
    TSignalsBlocked& operator=(const TSignalsBlocked&) = delete;

private:
    sigset_t m_Previous {};
};
