#include "TSpaceKeeper.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QWidget>

TSpaceKeeper::TSpaceKeeper(QWidget* window) : QObject(window)
{
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (button->focusPolicy() != Qt::NoFocus)
            button->installEventFilter(this);
    }
}

// An accepted shortcut override hands the key to the focused control instead of a shortcut.
bool TSpaceKeeper::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            event->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
