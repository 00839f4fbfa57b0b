#pragma once

#include <functional>

class QProgressBar;
class TConversionInput;

// Runs work on a thread of its own while the window waits for it in the handler that started
// it, as a modal dialog waits: the window paints and its timers run, user input is held back
// by the caller's TConversionInput. Work that takes longer than a moment turns the progress
// bar into its busy state meanwhile, and gives it back as it was.
class TWindowWait {
public:
    static void Run(const std::function<void()>& work, QProgressBar* progress);
};
