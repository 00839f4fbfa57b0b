#pragma once

#include <string>

// ALSA writes several lines of its own to stderr for one failure (eight for a missing sound
// card). Once installed, the handler keeps them off stderr and remembers the first one of the
// calling thread, which the next report adds to its line.
void InstallAlsaErrorHandler();
// Drops what ALSA said so far on this thread, so that the next report names only its own cause.
void ForgetAlsaMessages();
// One line: what failed, ALSA's text for error (a negative error code) and ALSA's first own
// line since the last report, or plain words where ALSA's text would tell a user nothing.
std::string AlsaErrorText(const std::string& what, int error);
