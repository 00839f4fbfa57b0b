/*
 * Filters the whole application's events during a conversion, sorting each by type into one of
 * five treatments. Key presses go into a queue that PollEscape and TakeEscape empty one at a time,
 * and held events are stored as copies until the destructor posts them again. Release ends the
 * filtering early but keeps what is stored.
 */
#include "TConversionInput.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

namespace {

enum class Treatment { PassOn, TakeKey, SwallowKey, Hold, Refuse };

Treatment TreatmentOf(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
        return Treatment::TakeKey;
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
        return Treatment::SwallowKey;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::Close:
        return Treatment::Hold;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return Treatment::Refuse;
    default:
        return Treatment::PassOn;
    }
}

} // namespace

TConversionInput::TConversionInput() : m_bHolding(true)
{
    QCoreApplication::instance()->installEventFilter(this);
}

TConversionInput::~TConversionInput()
{
    // The filter has to be gone first, so that the events posted below reach their receivers.
    Release();
    for (auto& [receiver, event] : m_HeldEvents) {
        // A receiver destroyed meanwhile reads as null and its event is dropped. postEvent takes
        // ownership, hence release().
        if (receiver)
            QCoreApplication::postEvent(receiver, event.release());
    }
}

bool TConversionInput::PollEscape()
{
    QCoreApplication::processEvents();
    return TakeEscape();
}

bool TConversionInput::TakeEscape()
{
    if (m_PressedKeys.empty())
        return false;
    // One key goes per call, whatever it is: with A and then Esc queued, the first call returns
    // false and the second true.
    const int key = m_PressedKeys.front();
    m_PressedKeys.pop_front();
    return key == Qt::Key_Escape;
}

void TConversionInput::Release()
{
    if (!m_bHolding)
        return;
    m_bHolding = false;
    QCoreApplication::instance()->removeEventFilter(this);
}

bool TConversionInput::eventFilter(QObject* watched, QEvent* event)
{
    switch (TreatmentOf(event->type())) {
    case Treatment::PassOn:
        return false;
    case Treatment::TakeKey:
        m_PressedKeys.push_back(static_cast<QKeyEvent*>(event)->key());
        return true;
    case Treatment::SwallowKey:
        // An accepted override keeps the key from triggering a shortcut (Esc on Exit, say).
        event->accept();
        return true;
    case Treatment::Hold:
        // Qt's event does not outlive its delivery, so a clone is stored.
        m_HeldEvents.emplace_back(watched, event->clone());
        event->ignore();
        return true;
    case Treatment::Refuse:
        event->ignore();
        return true;
    }
    return false;
}
