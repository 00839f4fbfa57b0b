/*
 * Paints a spectrogram with its axes, tone markers and colour bar, and reports the time and
 * frequency under the mouse or under a cursor moved with the arrow keys. Painting and cursor
 * readings both take their geometry from the widget's present size, so what is read matches what
 * is drawn. The plot's pixels are kept in m_PlotImage; a new spectrogram, a message or a resize
 * empties it and the next paint fills it again. The keyboard cursor is held as fractions of the
 * plot, so it keeps its relative place when the size changes.
 */
#include "TSpectrumView.h"
#include "TimeStep.h"

#include "qt/DecimalSeparator.h"
#include "spectrum/Spectrogram.h"
#include "spectrum/SpectrumColorMap.h"
#include "spectrum/SpectrumPicture.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int kTickLength = 4;
constexpr int kMarkerHeight = 5;
// Of the plot's width, the least room between two time labels.
constexpr int kTimeLabelSpacing = 70;
// Arrow key presses from one edge of the plot to the other.
constexpr int kKeyboardSteps = 50;

// Labels are written with a point; WithSeparator exchanges it when they are drawn.
struct FrequencyTick {
    double FrequencyHz;
    const char* Label;
};

// The usual octave bands of acoustics, 16 Hz to 16 kHz.
constexpr std::array<FrequencyTick, 11> kFrequencyTicks = {{
    {16.0, "16"}, {31.5, "31.5"}, {63.0, "63"}, {125.0, "125"}, {250.0, "250"}, {500.0, "500"},
    {1000.0, "1k"}, {2000.0, "2k"}, {4000.0, "4k"}, {8000.0, "8k"}, {16000.0, "16k"},
}};

QColor ToQColor(const SpectrumRgb& rgb)
{
    return QColor(rgb.Red, rgb.Green, rgb.Blue);
}

// Taken by value because replace works in place: "31.5" becomes "31,5" where the separator is a
// comma.
QString WithSeparator(QString number)
{
    return number.replace(QLatin1Char('.'), QLatin1Char(DecimalSeparator()));
}


} // namespace

TSpectrumView::TSpectrumView(QWidget* parent) : QWidget(parent)
{
    // Without tracking, Qt reports mouse moves only while a button is held down.
    setMouseTracking(true);
    setMinimumSize(320, 200);
    setFocusPolicy(Qt::StrongFocus);
}

TSpectrumView::~TSpectrumView() = default;

void TSpectrumView::ShowSpectrum(std::shared_ptr<const Spectrogram> spectrum)
{
    m_pSpectrum = std::move(spectrum);
    m_Message.clear();
    // PlotImage compares sizes only, so a new spectrogram at the same size would otherwise show
    // the old picture.
    m_PlotImage = QImage();
    update();
}

void TSpectrumView::ShowMessage(const QString& message)
{
    m_pSpectrum.reset();
    m_Message = message;
    m_PlotImage = QImage();
    // A reading taken from the spectrogram just dropped no longer holds.
    emit CursorLeft();
    update();
}

// The tones are drawn beside and over the kept picture on each paint, so m_PlotImage stays valid
// here.
void TSpectrumView::ShowTones(std::vector<TSpectrumTone> tones)
{
    m_Tones = std::move(tones);
    update();
}

TSpectrumGeometry TSpectrumView::Geometry() const
{
    // Without a spectrogram a default one lends its axis, so the frequency labels and tone markers
    // still have their places.
    return TSpectrumGeometry(width(), height(), m_pSpectrum ? m_pSpectrum->Axis() : Spectrogram().Axis());
}

double TSpectrumView::DurationS() const
{
    return m_pSpectrum ? m_pSpectrum->DurationS() : 0.0;
}

// The loudest cell is the brightest colour, but a silent sound stays dark.
float TSpectrumView::TopDb() const
{
    // Needs a spectrogram. A peak at the floor gives a top 80 dB above it, so the silent cells
    // fall at the dark end of the range.
    return std::max(m_pSpectrum->PeakDb(), Spectrogram::kFloorDb + kShownRangeDb);
}

void TSpectrumView::resizeEvent(QResizeEvent*)
{
    m_PlotImage = QImage();
}

void TSpectrumView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const TSpectrumGeometry geometry = Geometry();
    painter.fillRect(rect(), palette().window());
    // The axes and the colour bar's frame rely on this pen; steps that change it save and restore
    // the painter.
    painter.setPen(palette().windowText().color());
    DrawPlot(painter, geometry);
    DrawFrequencyAxis(painter, geometry);
    DrawTimeAxis(painter, geometry);
    DrawToneMarkers(painter, geometry);
    DrawColorBar(painter, geometry);
    DrawKeyboardCursor(painter, geometry);
}

void TSpectrumView::DrawKeyboardCursor(QPainter& painter, const TSpectrumGeometry& geometry) const
{
    const QRect plot = geometry.Plot();
    if (!hasFocus() || !m_pSpectrum || m_KeyTimeFraction < 0.0)
        return;
    // Scaled by width - 1 so that 1.0 is the last column: in a plot 501 pixels wide, 0.5 gives
    // left + 250.
    const int x = plot.left() + static_cast<int>(std::lround(m_KeyTimeFraction * (plot.width() - 1)));
    // The fraction counts up from the bottom while rows count down, hence the subtraction.
    const int y = plot.bottom() - static_cast<int>(std::lround(m_KeyFrequencyFraction * (plot.height() - 1)));
    painter.save();
    painter.setPen(QPen(Qt::white, 1, Qt::DashLine));
    painter.drawLine(x, plot.top(), x, plot.bottom());
    painter.drawLine(plot.left(), y, plot.right(), y);
    painter.restore();
}

void TSpectrumView::DrawPlot(QPainter& painter, const TSpectrumGeometry& geometry)
{
    const QRect plot = geometry.Plot();
    if (m_pSpectrum) {
        painter.drawImage(plot.topLeft(), PlotImage(geometry));
    } else {
        painter.fillRect(plot, ToQColor(SpectrumColor(0.0)));
        painter.save();
        painter.setPen(Qt::white);
        painter.drawText(plot, Qt::AlignCenter | Qt::TextWordWrap, m_Message);
        painter.restore();
    }
    // A one pixel pen draws a rectangle one pixel wider and higher than its QRect, so this frame
    // lies just outside the plot and covers none of the picture.
    painter.drawRect(plot.adjusted(-1, -1, 0, 0));
}

// Needs a spectrogram, which DrawPlot checks. The picture is drawn only when the kept one is empty
// or of another size, so repaints for the cursor or the tones reuse it.
const QImage& TSpectrumView::PlotImage(const TSpectrumGeometry& geometry)
{
    const QRect plot = geometry.Plot();
    if (m_PlotImage.size() == plot.size())
        return m_PlotImage;
    const SpectrumPicture picture =
        SpectrumPicture::Draw(*m_pSpectrum, plot.width(), plot.height(), TopDb(), kShownRangeDb);
    m_PlotImage = QImage(plot.size(), QImage::Format_RGB32);
    for (int y = 0; y < picture.Height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(m_PlotImage.scanLine(y));
        for (int x = 0; x < picture.Width; ++x) {
            // Pixels lie row by row: in a picture 300 wide, x = 5 of row 2 is at 605. The cast
            // comes first so that the product is not computed in int.
            const SpectrumRgb& pixel = picture.Pixels[static_cast<std::size_t>(y) * picture.Width + x];
            line[x] = qRgb(pixel.Red, pixel.Green, pixel.Blue);
        }
    }
    return m_PlotImage;
}

void TSpectrumView::DrawFrequencyAxis(QPainter& painter, const TSpectrumGeometry& geometry) const
{
    const QRect plot = geometry.Plot();
    const int textHeight = painter.fontMetrics().height();
    for (const FrequencyTick& tick : kFrequencyTicks) {
        const int y = geometry.YOf(tick.FrequencyHz);
        // Bands beyond the axis get a row outside the plot and are passed over.
        if (y < plot.top() || y > plot.bottom())
            continue;
        // Four pixels, from left - 5 to left - 2; the column at left - 1 belongs to the frame.
        painter.drawLine(plot.left() - 1 - kTickLength, y, plot.left() - 2, y);
        const QRect label(0, y - textHeight / 2, plot.left() - kTickLength - 4, textHeight);
        painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter, WithSeparator(QString::fromLatin1(tick.Label)));
    }
    const QRect title(0, 0, plot.left() - kTickLength - 4, plot.top());
    // The box reaches a text height above the widget, so the bottom-aligned title has room even
    // when the margin above the plot is low.
    painter.drawText(title.adjusted(0, -textHeight, 0, 0), Qt::AlignRight | Qt::AlignBottom, QStringLiteral("Hz"));
}

void TSpectrumView::DrawTimeAxis(QPainter& painter, const TSpectrumGeometry& geometry) const
{
    const QRect plot = geometry.Plot();
    const int textHeight = painter.fontMetrics().height();
    const int labelTop = plot.bottom() + 2 + kTickLength;
    const double durationS = DurationS();
    if (durationS > 0.0) {
        // TimeStep gets the seconds that 70 pixels span: 10 s over 700 pixels gives 1.0.
        const double stepS = TimeStep(durationS * kTimeLabelSpacing / plot.width());
        // Each time is multiplied out rather than summed, so rounding errors do not pile up along
        // the axis.
        for (int i = 0; i * stepS <= durationS; ++i) {
            const double timeS = i * stepS;
            // Keeps a tick at the sound's very end on the plot's last column.
            const int x = std::min(geometry.XOf(timeS, durationS), plot.right());
            painter.drawLine(x, plot.bottom() + 2, x, plot.bottom() + 1 + kTickLength);
            const QRect label(x - kTimeLabelSpacing / 2, labelTop, kTimeLabelSpacing, textHeight);
            painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop, WithSeparator(QString::number(timeS, 'g', 6)));
        }
    }
    const QRect title(plot.left(), labelTop + textHeight, plot.width(), textHeight);
    painter.drawText(title, Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Time, s"));
}

void TSpectrumView::DrawToneMarkers(QPainter& painter, const TSpectrumGeometry& geometry) const
{
    const QRect plot = geometry.Plot();
    const QRect strip = geometry.MarkerStrip();
    painter.save();
    for (const TSpectrumTone& tone : m_Tones) {
        const int y = geometry.YOf(tone.FrequencyHz);
        if (y < plot.top() || y > plot.bottom())
            continue;
        // A swatch in the strip, outlined so that dark colours show, and a tick into the plot.
        painter.setPen(palette().windowText().color());
        painter.setBrush(tone.Color);
        // The outline adds a pixel each way, so 5 - 1 gives five rows, from y - 2 to y + 2.
        painter.drawRect(strip.left(), y - kMarkerHeight / 2, strip.width() - 1, kMarkerHeight - 1);
        painter.setPen(tone.Color);
        painter.drawLine(plot.right() - 2 * kTickLength, y, plot.right(), y);
    }
    painter.restore();
}

void TSpectrumView::DrawColorBar(QPainter& painter, const TSpectrumGeometry& geometry) const
{
    const QRect bar = geometry.ColorBar();
    QLinearGradient gradient(bar.topLeft(), bar.bottomLeft());
    // A gradient blends in straight lines between its stops, so eleven samples follow the colour
    // map. Position 0 is the top: stop 3 puts the colour of 0.7 at 0.3 of the way down.
    for (int stop = 0; stop <= 10; ++stop)
        gradient.setColorAt(stop / 10.0, ToQColor(SpectrumColor(1.0 - stop / 10.0)));
    painter.fillRect(bar, gradient);
    painter.drawRect(bar.adjusted(-1, -1, 0, 0));
    if (!m_pSpectrum)
        return;
    const int textHeight = painter.fontMetrics().height();
    // Rounded once, before the subtraction, so that the two labels stay exactly 80 apart: -12.6
    // reads as -13 and -93.
    const float topDb = std::round(TopDb());
    // Half a text height beyond the bar at both ends, which centres each label on the end it
    // names.
    const QRect labels(bar.right() + 4, bar.top() - textHeight / 2, width() - bar.right() - 4, bar.height() + textHeight);
    painter.drawText(labels, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("%1 dB").arg(topDb));
    painter.drawText(labels, Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("%1 dB").arg(topDb - kShownRangeDb));
}

void TSpectrumView::mouseMoveEvent(QMouseEvent* event)
{
    const TSpectrumGeometry geometry = Geometry();
    const QPoint at = event->position().toPoint();
    if (!m_pSpectrum || !geometry.Plot().contains(at)) {
        // Sent for each move outside the plot, not just the first, so receivers must bear repeats.
        emit CursorLeft();
        return;
    }
    emit CursorMoved(geometry.TimeAt(at.x(), DurationS()), geometry.FrequencyAt(at.y()));
}

void TSpectrumView::leaveEvent(QEvent*)
{
    // The mouse can leave the widget straight from the plot, with no move over the margin to
    // report it.
    emit CursorLeft();
}

void TSpectrumView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        MoveKeyboardCursor(-1, 0);
        break;
    case Qt::Key_Right:
        MoveKeyboardCursor(+1, 0);
        break;
    case Qt::Key_Up:
        MoveKeyboardCursor(0, +1);
        break;
    case Qt::Key_Down:
        MoveKeyboardCursor(0, -1);
        break;
    default:
        // Other keys go to the base class, which ignores them so that the parent can have them.
        QWidget::keyPressEvent(event);
    }
}

void TSpectrumView::MoveKeyboardCursor(int stepsRight, int stepsUp)
{
    if (!m_pSpectrum)
        return;
    // The first arrow press, whatever its direction, only places the cursor in the middle.
    if (m_KeyTimeFraction < 0.0) {
        m_KeyTimeFraction = 0.5;
        m_KeyFrequencyFraction = 0.5;
    } else {
        // One press moves a fraction by 0.02, from 0.5 to 0.52 for instance, and the clamp stops
        // it at the edges.
        m_KeyTimeFraction = std::clamp(m_KeyTimeFraction + double(stepsRight) / kKeyboardSteps, 0.0, 1.0);
        m_KeyFrequencyFraction = std::clamp(m_KeyFrequencyFraction + double(stepsUp) / kKeyboardSteps, 0.0, 1.0);
    }
    const TSpectrumGeometry geometry = Geometry();
    const QRect plot = geometry.Plot();
    // The same rounding as in DrawKeyboardCursor; the two must change together, or the reading
    // would not belong to the lines drawn.
    const int x = plot.left() + static_cast<int>(std::lround(m_KeyTimeFraction * (plot.width() - 1)));
    const int y = plot.bottom() - static_cast<int>(std::lround(m_KeyFrequencyFraction * (plot.height() - 1)));
    update();
    emit CursorMoved(geometry.TimeAt(x, DurationS()), geometry.FrequencyAt(y));
}

void TSpectrumView::focusOutEvent(QFocusEvent* event)
{
    // The cursor's lines show only with the focus, so they must be painted away. Its fractions
    // stay, and it returns to the same place.
    update();
    QWidget::focusOutEvent(event);
}
