#pragma once

#include <QWidget>

#include <memory>

class TBitmap;
class TCanvas;

// An image area. Asking for its canvas gives it a bitmap of its own size (once); whatever is
// drawn on that canvas is what the area shows, stretched over the widget. Whoever draws
// calls update() afterwards. Until the first canvas the area shows its parent's background.
class TImage : public QWidget {
    Q_OBJECT

public:
    explicit TImage(QWidget* parent = nullptr);
    ~TImage() override;

    TCanvas& Canvas();
    // Null until the first Canvas().
    const TBitmap* Picture() const { return m_pPicture.get(); }

signals:
    // A press of a mouse button on the area, at x and y of the area.
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    // A double click of any mouse button on the area.
    void DblClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    std::unique_ptr<TBitmap> m_pPicture; // made by the first Canvas()
};
