/*
 * Posts each playback end to the receiver's event loop with copies of the handler and the end, so
 * the queued call does not depend on this listener.
 */
#include "PlaybackQueuedListener.h"

#include <QMetaObject>
#include <QObject>

#include <utility>

PlaybackQueuedListener::PlaybackQueuedListener(QObject* receiver, THandler handler)
    : m_pReceiver(receiver), m_Handler(std::move(handler))
{
}

void PlaybackQueuedListener::PlaybackEnded(const PlaybackEnd& end)
{
    QMetaObject::invokeMethod(m_pReceiver, [handler = m_Handler, end] { handler(end); }, Qt::QueuedConnection);
}
