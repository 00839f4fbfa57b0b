/*
 * Keeps a bitmap for other code to draw on and converts its current pixels afresh at each paint
 * event, so no second image has to be kept in step.
 */
#include "TImage.h"

#include "core/TBitmap.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

namespace {

// The bitmap as an opaque image, pixel by pixel, so that nothing depends on byte order.
QImage ToImage(const TBitmap& picture)
{
    QImage image(picture.Width(), picture.Height(), QImage::Format_RGB32);
    for (int y = 0; y < picture.Height(); ++y) {
        const TColor* from = picture.Row(y);
        auto* to = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < picture.Width(); ++x)
            to[x] = qRgb(RedOf(from[x]), GreenOf(from[x]), BlueOf(from[x]));
    }
    return image;
}

} // namespace

TImage::TImage(QWidget* parent) : QWidget(parent) {}

TImage::~TImage() = default;

TCanvas& TImage::Canvas()
{
    // The size is taken once, here: a later resize stretches this bitmap instead of making a new
    // one.
    if (!m_pPicture)
        m_pPicture = std::make_unique<TBitmap>(width(), height(), kWhite);
    return m_pPicture->Canvas();
}

void TImage::paintEvent(QPaintEvent*)
{
    if (!m_pPicture || m_pPicture->Empty())
        return;
    QPainter painter(this);
    painter.drawImage(rect(), ToImage(*m_pPicture));
}

void TImage::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    const QPoint at = event->position().toPoint();
    emit MouseDown(event->button(), event->modifiers(), at.x(), at.y());
}

// Replaces the base handler, which would call mousePressEvent(): the second press of a double
// click emits DblClick and no MouseDown.
void TImage::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    emit DblClick();
}
