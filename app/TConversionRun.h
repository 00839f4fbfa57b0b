#pragma once

#include "synth/ImageToSound.h"

#include <functional>

class QProgressBar;
class TConversionInput;

// Runs a conversion on a thread of its own while the window waits for it in the handler that
// started it, as a modal dialog waits: the window paints and its timers run, user input is held
// back (by the caller's TConversionInput, which hands it out when it goes), Esc asks the conversion to stop after the column it is converting,
// and the progress bar steps through every column the conversion has done.
class TConversionRun {
public:
    using Conversion = std::function<void(const ConversionCallbacks& callbacks)>;

    // Calls convert on the other thread with callbacks that report each column and ask for the
    // stop, and returns once it has returned. An Esc already waiting stops it after its first
    // column.
    static void Run(const Conversion& convert, TConversionInput& input, QProgressBar* progress);
};
