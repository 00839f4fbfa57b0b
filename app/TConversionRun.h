#pragma once

#include "synth/ImageToSound.h"

#include <functional>

class QProgressBar;
class QWidget;
class TConversionInput;

// While it lives, the widget's changes are painted later, together, in place of at once: a
// progress bar repaints itself for each change of its value, text or format, at some tenths
// of a millisecond each, which a short conversion would pay several times over.
class TPaintLater {
public:
    explicit TPaintLater(QWidget* widget);
    ~TPaintLater();
    TPaintLater(const TPaintLater&) = delete;
    TPaintLater& operator=(const TPaintLater&) = delete;

private:
    QWidget* m_pWidget;
};

// Runs a conversion on a thread of its own while the window waits for it in the handler that
// started it, as a modal dialog waits: the window paints and its timers run, user input is held
// back (by the caller's TConversionInput, which hands it out when it goes), Esc asks the
// conversion to stop after the column it is converting, and the progress bar follows the
// columns done, moved at most once a frame of the screen: a bar repainted for every column
// cost a short conversion many times its own time.
class TConversionRun {
public:
    using Conversion = std::function<void(const ConversionCallbacks& callbacks)>;

    // Calls convert on the other thread with callbacks that report each column and ask for the
    // stop, and returns once it has returned, the bar at the columns done. An Esc already
    // waiting stops it after its first column.
    static void Run(const Conversion& convert, TConversionInput& input, QProgressBar* progress);
};
