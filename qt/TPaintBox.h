#pragma once

#include <QWidget>

class QPainter;

// A plain drawing area that leaves its painting and its mouse clicks to its owner.
class TPaintBox : public QWidget {
    Q_OBJECT

public:
    explicit TPaintBox(QWidget* parent = nullptr);

signals:
    // Emitted from the paint event; the painter draws on the box.
    void Paint(QPainter& painter);
    // Any mouse button, with the position in the box's coordinates.
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};
