#pragma once

#include <QWidget>

class QPainter;

// A plain drawing area that leaves its painting, its mouse clicks and the keys pressed while
// it has the focus to its owner. It repaints itself when it gains or loses the focus.
class TPaintBox : public QWidget {
    Q_OBJECT

public:
    explicit TPaintBox(QWidget* parent = nullptr);

signals:
    // Emitted from the paint event; the painter draws on the box.
    void Paint(QPainter& painter);
    // Any mouse button, with the position in the box's coordinates.
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    // A key pressed while the box has the focus; Tab and Backtab still move the focus on.
    void KeyDown(int key, Qt::KeyboardModifiers shift);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
