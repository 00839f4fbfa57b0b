/*
 * Numbers each request on the thread that makes it, converts its snapshot on the worker's thread
 * and returns the sound through a queued call, where Deliver decides by the number whether it is
 * still wanted.
 */
#include "TLiveConversion.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <memory>
#include <utility>

TLiveConversion::TLiveConversion(QObject* parent, SoundReady sound) : QObject(parent), m_SoundReady(std::move(sound)) {}

TLiveConversion::~TLiveConversion()
{
    m_Worker.Cancel();
}

void TLiveConversion::Request(ConversionInput snapshot)
{
    const std::uint64_t request = ++m_nRequested;
    m_Worker.Post([this, request, snapshot = std::move(snapshot)](std::stop_token stop) {
        std::optional<ConvertedSound> sound = ConvertSnapshotLive(snapshot, m_Conversion, stop);
        if (!sound)
            return;
        // Shared, as a queued call copies what it calls.
        auto shared = std::make_shared<ConvertedSound>(std::move(*sound));
        QMetaObject::invokeMethod(
            this, [this, request, shared] { Deliver(request, std::move(*shared)); }, Qt::QueuedConnection);
    });
}

void TLiveConversion::Cancel()
{
    m_Worker.Cancel();
    m_Worker.WaitUntilIdle();
    // A sound may already be queued for delivery when the worker stops. After requests 1 to 3 this
    // sets 3, so Deliver drops whatever is left of them.
    m_nDelivered = m_nRequested;
}

void TLiveConversion::WaitUntilDone()
{
    m_Worker.WaitUntilIdle();
    // An idle worker has only queued its sound; this runs the queued Deliver before returning.
    QCoreApplication::sendPostedEvents(this);
}

// A sound older than one handed over already, or than a cancel, is dropped.
void TLiveConversion::Deliver(std::uint64_t request, ConvertedSound sound)
{
    if (request <= m_nDelivered)
        return;
    m_nDelivered = request;
    m_SoundReady(std::move(sound));
}
