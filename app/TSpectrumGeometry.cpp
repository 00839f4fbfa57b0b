#include "TSpectrumGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

// Room for the frequency labels ("16k") on the left and the time labels with their title below.
constexpr int kLeftMargin = 52;
constexpr int kTopMargin = 12;
constexpr int kBottomMargin = 44;
// The marker strip, the colour bar and the colour bar's labels on the right.
constexpr int kStripGap = 3;
constexpr int kStripWidth = 12;
constexpr int kBarGap = 14;
constexpr int kBarWidth = 12;
constexpr int kBarLabelWidth = 52;
constexpr int kRightMargin = kStripGap + kStripWidth + kBarGap + kBarWidth + kBarLabelWidth;

int ToPixel(double value)
{
    constexpr double kFar = 1e6; // far outside any plot, and inside an int
    return static_cast<int>(std::floor(std::clamp(value, -kFar, kFar)));
}

} // namespace

TSpectrumGeometry::TSpectrumGeometry(int width, int height, const LogFrequencyAxis& axis)
    : m_Plot(kLeftMargin, kTopMargin, std::max(1, width - kLeftMargin - kRightMargin),
             std::max(1, height - kTopMargin - kBottomMargin)),
      m_Axis(axis)
{
}

QRect TSpectrumGeometry::MarkerStrip() const
{
    return QRect(m_Plot.right() + 1 + kStripGap, m_Plot.top(), kStripWidth, m_Plot.height());
}

QRect TSpectrumGeometry::ColorBar() const
{
    return QRect(MarkerStrip().right() + 1 + kBarGap, m_Plot.top(), kBarWidth, m_Plot.height());
}

double TSpectrumGeometry::TimeAt(int x, double durationS) const
{
    return (x - m_Plot.left() + 0.5) / m_Plot.width() * durationS;
}

double TSpectrumGeometry::FrequencyAt(int y) const
{
    const double position = (m_Plot.top() + m_Plot.height() - (y + 0.5)) / m_Plot.height();
    return m_Axis.FrequencyAt(position);
}

int TSpectrumGeometry::XOf(double timeS, double durationS) const
{
    if (!(durationS > 0.0))
        return m_Plot.left() - 1;
    return m_Plot.left() + ToPixel(timeS / durationS * m_Plot.width());
}

int TSpectrumGeometry::YOf(double frequencyHz) const
{
    const double position = m_Axis.PositionOf(frequencyHz);
    if (!std::isfinite(position))
        return m_Plot.top() + m_Plot.height();
    return m_Plot.top() + ToPixel((1.0 - position) * m_Plot.height());
}
