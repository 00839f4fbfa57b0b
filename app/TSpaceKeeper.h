#pragma once

#include <QObject>

class QWidget;

// Lets the buttons and check boxes of a window keep Space, which presses them, from the
// window's Space shortcut (Play and Stop): a shortcut would otherwise take the key first.
class TSpaceKeeper : public QObject {
    Q_OBJECT

public:
    // Watches the buttons that the window holds now.
    explicit TSpaceKeeper(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
