/*
 * Queues each message on the receiver's event loop, so posting returns without waiting for the
 * handler.
 */
#include "WaveOutQueuedTarget.h"

#include <QMetaObject>
#include <QObject>

#include <utility>

TWaveOutQueuedTarget::TWaveOutQueuedTarget(QObject* receiver, THandler handler)
    : m_pReceiver(receiver), m_Handler(std::move(handler))
{
}

void TWaveOutQueuedTarget::PostWaveOutMessage(unsigned message)
{
    // The lambda holds its own copy of the handler, so a queued call does not depend on this
    // target.
    QMetaObject::invokeMethod(m_pReceiver, [handler = m_Handler, message] { handler(message); }, Qt::QueuedConnection);
}
