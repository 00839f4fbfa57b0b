#include "TConversionRun.h"

#include "TConversionInput.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMetaObject>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

// What the conversion's thread and the window's share.
struct SharedProgress {
    std::atomic<int> Columns{0};    // done by the conversion
    std::atomic<int> Seen{0};       // seen by the window, which looked for Esc since
    std::atomic<bool> Stop{false};
    std::atomic<bool> Woken{false}; // a wake-up is on its way to the window
};

constexpr int kPollMs = 15;
// The conversion runs at most this many columns ahead of what the window has seen, so that
// Esc stops it within about twice as many columns of where the bar was when the key came (a
// key that comes while the window handles one wake-up is taken at the next), however late the
// window gets to run; a wake-up costs the window some microseconds, and the
// conversion waits only when the window falls that far behind.
constexpr int kMostColumnsAhead = 32;
// The conversion wakes the window once it is this many columns ahead of what the window has
// seen: early enough that a window that answers at once never holds it up, and seldom, since
// every wake-up costs the conversion's thread some microseconds.
constexpr int kWakeColumnsAhead = kMostColumnsAhead / 2;

// One frame of the screen the bar is on; 60 Hz where the screen does not say.
int FrameMs(const QProgressBar* progress)
{
    const QScreen* screen = progress->screen() ? progress->screen() : QGuiApplication::primaryScreen();
    const double rate = screen && screen->refreshRate() >= 1.0 ? screen->refreshRate() : 60.0;
    return std::clamp(static_cast<int>(1000.0 / rate), 1, 100);
}

void WaitForTheWindow(SharedProgress& shared)
{
    for (int seen = shared.Seen.load(); shared.Columns.load() - seen > kMostColumnsAhead && !shared.Stop.load();
         seen = shared.Seen.load())
        shared.Seen.wait(seen);
}

// The bar of one run: moved to the columns done, at most once a frame, and at the end.
class TBarFollower {
public:
    // The first move waits a frame as well: a conversion shorter than that shows its end only.
    explicit TBarFollower(QProgressBar* progress)
        : m_pProgress(progress), m_nBase(progress->value()), m_nFrameMs(FrameMs(progress))
    {
        m_Clock.start();
    }

    void Follow(int columns)
    {
        if (m_Clock.elapsed() >= m_nFrameMs)
            Show(columns);
    }

    void Show(int columns)
    {
        m_Clock.start();
        const TPaintLater later(m_pProgress);
        m_pProgress->setValue(m_nBase + columns);
    }

private:
    QProgressBar* m_pProgress;
    int m_nBase;
    int m_nFrameMs;
    QElapsedTimer m_Clock; // since the bar last moved, or since the start
};

} // namespace

TPaintLater::TPaintLater(QWidget* widget) : m_pWidget(widget)
{
    m_pWidget->setUpdatesEnabled(false);
}

// Enabled again, the widget asks to be painted once, at the next pass of the event loop.
TPaintLater::~TPaintLater()
{
    m_pWidget->setUpdatesEnabled(true);
}

void TConversionRun::Run(const Conversion& convert, TConversionInput& input, QProgressBar* progress)
{
    SharedProgress shared;
    if (input.PollEscape())
        shared.Stop = true;
    QEventLoop loop;
    TBarFollower bar(progress);
    // The input that has come in is looked at before the window lets the conversion go on, so
    // that an Esc pressed while the bar shows a column stops the conversion within two steps of
    // kMostColumnsAhead columns after it. A wake-up reached while the input is handled waits
    // for the one that handles it.
    bool stepping = false;
    const auto step = [&] {
        if (stepping)
            return;
        stepping = true;
        if (input.PollEscape())
            shared.Stop = true;
        const int columns = shared.Columns.load();
        shared.Seen = columns;
        shared.Seen.notify_all();
        bar.Follow(columns);
        stepping = false;
    };
    // The conversion's thread wakes the window every kWakeColumnsAhead columns unless a wake-up
    // is still on its way. The timer looks for Esc during columns that take long, and moves the
    // bar between wake-ups.
    ConversionCallbacks callbacks;
    callbacks.OnColumn = [&] {
        const int columns = ++shared.Columns;
        if (columns - shared.Seen.load() >= kWakeColumnsAhead && !shared.Woken.exchange(true))
            QMetaObject::invokeMethod(&loop, [&] {
                shared.Woken = false;
                step();
            }, Qt::QueuedConnection);
        WaitForTheWindow(shared);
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
    bar.Show(shared.Columns.load());
}
