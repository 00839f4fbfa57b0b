/*
 * Draws ticks at round times across a strip, with the sound's length at its right end. ShowLength
 * stores the length and asks for a repaint; paintEvent works out the scale anew from the present
 * width, so a resize needs no further care. A length of 0 stands for no sound and leaves the strip
 * empty.
 */
#include "TTimeAxis.h"
#include "TimeStep.h"

#include <QLocale>
#include <QPainter>

#include <cmath>

namespace {

constexpr int kTickLength = 3;
// The least room between two labels, in pixels.
constexpr int kLabelSpacing = 48;


} // namespace

TTimeAxis::TTimeAxis(QWidget* parent) : QWidget(parent)
{
    // Clicks and moves pass through to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    setFont(small);
}

void TTimeAxis::ShowLength(double lengthS)
{
    // Negative, infinite and NaN lengths all become 0; a NaN fails the first comparison.
    m_LengthS = lengthS > 0.0 && std::isfinite(lengthS) ? lengthS : 0.0;
    setAccessibleDescription(LengthText());
    update();
}

QString TTimeAxis::LengthText() const
{
    if (m_LengthS <= 0.0)
        return {};
    return QLocale().toString(m_LengthS, 'f', 2) + QStringLiteral(" s");
}

// Round times left to right, each label to the right of its tick, as far as the length's own
// label at the right end leaves room.
void TTimeAxis::paintEvent(QPaintEvent*)
{
    // A width of 1 would make the scale 0, and the step below would divide by it.
    if (m_LengthS <= 0.0 || width() < 2)
        return;
    QPainter painter(this);
    painter.setPen(palette().windowText().color());
    const QFontMetrics metrics = fontMetrics();
    const int bottom = height() - 1;
    const QString length = LengthText();
    const int lengthLeft = width() - metrics.horizontalAdvance(length) - 2;
    painter.drawText(QRect(lengthLeft, 0, width() - lengthLeft, height()), Qt::AlignRight | Qt::AlignVCenter, length);
    // With 601 pixels for 10 s this is 60, so the end falls on column 600, the last, and TimeStep
    // gets 48 / 60 = 0.8 s.
    const double pixelsPerSecond = (width() - 1) / m_LengthS;
    const double stepS = TimeStep(kLabelSpacing / pixelsPerSecond);
    const QLocale locale;
    for (int index = 0;; ++index) {
        const double timeS = index * stepS;
        if (timeS > m_LengthS)
            break;
        const int x = static_cast<int>(std::lround(timeS * pixelsPerSecond));
        painter.drawLine(x, bottom - kTickLength + 1, x, bottom);
        const QString label = locale.toString(timeS, 'g', 6);
        const int labelRight = x + 2 + metrics.horizontalAdvance(label);
        // Only the label is dropped when it would come too near the length's; its tick stays.
        if (labelRight < lengthLeft - 4)
            painter.drawText(QRect(x + 2, 0, labelRight - x, height()), Qt::AlignLeft | Qt::AlignVCenter, label);
    }
}
