#include "TWaveformView.h"

#include "core/LinePixels.h"
#include "core/TColor.h"
#include "media/Sound.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Coordinates are kept far from the int range so that nothing derived from them overflows.
constexpr double kCoordinateLimit = 1e9;

QColor ColorOf(TColor c)
{
    return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

// Truncation toward zero of a drawing coordinate; NaN becomes 0.
int TruncToInt(double v)
{
    if (std::isnan(v))
        return 0;
    return static_cast<int>(std::clamp(v, -kCoordinateLimit, kCoordinateLimit));
}

// A column's edge as a sample index, truncated and kept within the count of samples; a sound
// may hold more samples than kCoordinateLimit. NaN becomes 0.
int SampleIndexAt(double v, int count)
{
    if (std::isnan(v))
        return 0;
    return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(count)));
}

// Rows of the waveform: 0 on the middle row, +32767 at the top, -32768 just below the bottom.
// Bottom and right count as exclusive edges.
struct RowScale {
    double Mid = 0;
    double Scale = 0;

    explicit RowScale(const QRect& r)
        : Mid((r.top() + r.top() + r.height()) / 2), Scale(r.height() / 65535.0)
    {
    }
    int RowOf(int value) const { return TruncToInt(Mid - value * Scale); }
};

// One channel's samples among the interleaved frames.
struct ChannelSamples {
    const short* First = nullptr;
    int Stride = 1;
    int Frames = 0;
    short At(int frame) const { return First[static_cast<std::size_t>(frame) * Stride]; }
};

// A pen that draws lines pixel by pixel from its position, leaving out the end point, so
// that a polyline sets each of its pixels once and a stroke from y1 to y2 ends short of y2.
class PixelPen {
public:
    PixelPen(QPainter& painter, const QColor& color) : m_Painter(painter), m_Color(color) {}

    void MoveTo(int x, int y)
    {
        m_nX = x;
        m_nY = y;
    }

    void LineTo(int x, int y)
    {
        if (x == m_nX)
            Stroke(x, y);
        else
            Bresenham(x, y);
        MoveTo(x, y);
    }

    // A ring of 8 pixels in the pen's colour around 4 white ones, centred on the corner
    // between them at (x, y).
    void Ring(int x, int y)
    {
        m_Painter.fillRect(x - 2, y - 1, 4, 2, m_Color);
        m_Painter.fillRect(x - 1, y - 2, 2, 4, m_Color);
        m_Painter.fillRect(x - 1, y - 1, 2, 2, Qt::white);
    }

private:
    // A column's stroke in one rectangle: the same pixels as Bresenham's, far fewer calls.
    void Stroke(int x, int y)
    {
        const QRect window = m_Painter.window();
        long long top = y > m_nY ? m_nY : static_cast<long long>(y) + 1;
        long long bottom = y > m_nY ? static_cast<long long>(y) - 1 : m_nY;
        top = std::max<long long>(top, window.top());
        bottom = std::min<long long>(bottom, window.bottom());
        if (top <= bottom && x >= window.left() && x <= window.right())
            m_Painter.fillRect(x, static_cast<int>(top), 1, static_cast<int>(bottom - top + 1), m_Color);
    }

    // The canvas's line, so that the view sets the pixels a canvas would.
    void Bresenham(int x, int y)
    {
        ForEachLinePixel(m_nX, m_nY, x, y, [this](long long px, long long py) { Plot(px, py); });
    }

    // Pixels far outside the picture are left out here rather than handed to the painter.
    void Plot(long long x, long long y)
    {
        const QRect window = m_Painter.window();
        if (x >= window.left() && x <= window.right() && y >= window.top() && y <= window.bottom())
            m_Painter.fillRect(static_cast<int>(x), static_cast<int>(y), 1, 1, m_Color);
    }

    QPainter& m_Painter;
    QColor m_Color;
    int m_nX = 0;
    int m_nY = 0;
};

void PaintPlaceholder(QPainter& painter, const QRect& r)
{
    painter.fillRect(r, ColorOf(kGray));
    PixelPen pen(painter, ColorOf(kBlack));
    const int right = r.left() + r.width(), bottom = r.top() + r.height();
    pen.MoveTo(r.left(), r.top());
    pen.LineTo(right, bottom);
    pen.MoveTo(right, r.top());
    pen.LineTo(r.left(), bottom);
}

void PaintColumns(PixelPen& pen, const QRect& r, double spp, const ChannelSamples& samples)
{
    // Columns count from the area's left edge, so the samples stay inside the buffer.
    const RowScale rows(r);
    for (int x = r.left(); x < r.left() + r.width(); ++x) {
        const int column = x - r.left();
        const int first = SampleIndexAt(column * spp, samples.Frames);
        const int end = SampleIndexAt((column + 1) * spp, samples.Frames);
        short hi = -32768, lo = 32767;
        for (int i = first; i < end; ++i) {
            hi = std::max(hi, samples.At(i));
            lo = std::min(lo, samples.At(i));
        }
        const int y1 = rows.RowOf(hi);
        int y2 = rows.RowOf(lo);
        if (y1 == y2)
            y2 = y1 + 1;
        pen.MoveTo(x, y1);
        pen.LineTo(x, y2);
    }
}

void PaintPolyline(PixelPen& pen, const QRect& r, double spp, const ChannelSamples& samples)
{
    const RowScale rows(r);
    const bool mark = spp < 0.33;
    for (int i = 0; i < samples.Frames; ++i) {
        const int x = r.left() + TruncToInt(i / spp + 0.5);
        const int y = rows.RowOf(samples.At(i));
        if (i == 0)
            pen.MoveTo(x, y);
        else
            pen.LineTo(x, y);
        if (mark)
            pen.Ring(x, y);
    }
}

void PaintChannel(QPainter& painter, const QRect& r, const WaveformSamples& sound, int channel, int channels)
{
    const ChannelSamples samples{sound.Data + channel, channels, sound.Count / channels};
    const double spp = static_cast<double>(samples.Frames) / r.width();
    PixelPen pen(painter, ColorOf(kBlue));
    if (spp > 1.0)
        PaintColumns(pen, r, spp, samples);
    else
        PaintPolyline(pen, r, spp, samples);
}

} // namespace

void PaintWaveform(QPainter& painter, const QRect& area, const WaveformSamples& samples)
{
    if (!samples.Data || samples.Count == 0) {
        PaintPlaceholder(painter, area);
        return;
    }
    painter.fillRect(area, Qt::white);
    if (area.isEmpty())
        return;
    const int channels = std::max(samples.Channels, 1);
    if (channels != 2) {
        PaintChannel(painter, area, samples, 0, 1);
        return;
    }
    // A stereo sound (a conversion with colours panned) shows its left channel above its right.
    const int middle = (area.top() + area.top() + area.height()) / 2;
    PaintChannel(painter, QRect(area.left(), area.top(), area.width(), middle - area.top()), samples, 0, 2);
    PaintChannel(painter, QRect(area.left(), middle, area.width(), area.top() + area.height() - middle), samples, 1, 2);
}

TWaveformView::TWaveformView(QWidget* parent) : TImage(parent) {}

TWaveformView::~TWaveformView() = default;

void TWaveformView::KeepPresentSize()
{
    m_Picture = QImage(size(), QImage::Format_RGB32);
    m_Picture.fill(Qt::white);
}

void TWaveformView::ShowSound(const Sound* sound)
{
    if (m_Picture.isNull())
        return;
    WaveformSamples samples;
    if (sound && !sound->Samples.empty())
        samples = {sound->Samples.data(), static_cast<int>(sound->Samples.size()), sound->Channels};
    QPainter painter(&m_Picture);
    PaintWaveform(painter, m_Picture.rect(), samples);
    painter.end();
    update();
}

void TWaveformView::paintEvent(QPaintEvent*)
{
    if (m_Picture.isNull() || m_Picture.size().isEmpty())
        return;
    QPainter painter(this);
    painter.drawImage(rect(), m_Picture);
}
