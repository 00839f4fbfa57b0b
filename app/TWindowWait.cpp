/*
 * Run gives the work to a thread and spins a local event loop until that thread posts a quit. A
 * one-shot timer in the same loop turns the bar busy, and the bar's destructor undoes that on
 * return.
 */
#include "TWindowWait.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QProgressBar>
#include <QTimer>

#include <thread>

namespace {

// Work that ends sooner leaves the bar alone, so that a small file does not make it flicker.
constexpr int kBusyAfterMs = 100;

// The bar's busy state, and what it showed before.
class TBusyBar {
public:
    explicit TBusyBar(QProgressBar* progress) : m_pProgress(progress) {}
    TBusyBar(const TBusyBar&) = delete;
    TBusyBar& operator=(const TBusyBar&) = delete;

    ~TBusyBar()
    {
        if (!m_bBusy)
            return;
        m_pProgress->setTextVisible(m_bTextVisible);
        m_pProgress->setRange(m_nMinimum, m_nMaximum);
        m_pProgress->setValue(m_nValue);
    }

    void Show()
    {
        m_bBusy = true;
        // Saved before setRange below, which resets a bar whose value falls outside the new range:
        // 40 of 100 is lost at 0 to 0.
        m_nMinimum = m_pProgress->minimum();
        m_nMaximum = m_pProgress->maximum();
        m_nValue = m_pProgress->value();
        m_bTextVisible = m_pProgress->isTextVisible();
        m_pProgress->setTextVisible(false);
        m_pProgress->setRange(0, 0);
    }

private:
    QProgressBar* m_pProgress;
    bool m_bBusy = false;
    int m_nMinimum = 0;
    int m_nMaximum = 0;
    int m_nValue = 0;
    bool m_bTextVisible = false;
};

} // namespace

void TWindowWait::Run(const std::function<void()>& work, QProgressBar* progress)
{
    QEventLoop loop;
    TBusyBar bar(progress);
    QTimer busy;
    busy.setSingleShot(true);
    QObject::connect(&busy, &QTimer::timeout, &loop, [&bar] { bar.Show(); });
    busy.start(kBusyAfterMs);
    std::thread thread([&] {
        work();
        // Queued, so that work ending before exec still stops the loop: a direct quit then would
        // be lost.
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    thread.join();
}
