#include "TConversionRun.h"

#include "TConversionInput.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QProgressBar>
#include <QTimer>

#include <atomic>
#include <thread>

namespace {

// What the conversion's thread and the window's share.
struct SharedProgress {
    std::atomic<int> Columns{0};    // done by the conversion
    std::atomic<int> Shown{0};      // shown by the bar
    std::atomic<bool> Stop{false};
    std::atomic<bool> Woken{false}; // a wake-up is on its way to the window
};

constexpr int kPollMs = 15;
// The conversion runs at most this many columns ahead of what the bar shows, so that the bar
// follows it and Esc stops it within about twice as many columns of where the bar was when the
// key came; waiting for the window costs a conversion of thousands of columns a few
// milliseconds.
constexpr int kMostColumnsAhead = 32;

// The bar steps one column at a time, so that it shows every one.
void CatchUp(QProgressBar* progress, int base, SharedProgress& shared)
{
    const int columns = shared.Columns.load();
    while (progress->value() - base < columns)
        progress->setValue(progress->value() + 1);
    shared.Shown = columns;
    shared.Shown.notify_all();
}

void WaitForTheBar(SharedProgress& shared)
{
    for (int shown = shared.Shown.load(); shared.Columns.load() - shown > kMostColumnsAhead && !shared.Stop.load();
         shown = shared.Shown.load())
        shared.Shown.wait(shown);
}

} // namespace

void TConversionRun::Run(const Conversion& convert, TConversionInput& input, QProgressBar* progress)
{
    SharedProgress shared;
    if (input.PollEscape())
        shared.Stop = true;
    QEventLoop loop;
    const int base = progress->value();
    // The input that has come in is looked at before the bar lets the conversion go on, so that
    // an Esc pressed while the bar shows a column stops the conversion within two steps of the
    // bar (2 * kMostColumnsAhead columns) after it, however late the window gets to run. A step
    // reached while the input is handled waits for the one that handles it.
    bool stepping = false;
    const auto step = [&] {
        if (stepping)
            return;
        stepping = true;
        if (input.PollEscape()) {
            shared.Stop = true;
            shared.Shown.notify_all();
        }
        CatchUp(progress, base, shared);
        stepping = false;
    };
    // The conversion's thread wakes the window after a column unless a wake-up is still on its
    // way: a fast conversion posts few events, a slow one one per column. The timer looks for
    // Esc during columns that take long.
    ConversionCallbacks callbacks;
    callbacks.OnColumn = [&] {
        ++shared.Columns;
        if (!shared.Woken.exchange(true))
            QMetaObject::invokeMethod(&loop, [&] {
                shared.Woken = false;
                step();
            }, Qt::QueuedConnection);
        WaitForTheBar(shared);
    };
    callbacks.ShouldStop = [&] { return shared.Stop.load(); };
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, step);
    poll.start(kPollMs);

    std::thread thread([&] {
        convert(callbacks);
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    thread.join();
    poll.stop();
    CatchUp(progress, base, shared);
}
