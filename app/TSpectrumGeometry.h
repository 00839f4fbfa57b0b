#pragma once

#include "spectrum/LogFrequencyAxis.h"

#include <QRect>

// Where the spectrum window draws what, from the view's size: the plot with the frequency labels
// to its left and the time labels below it, the strip of tone markers to its right and the colour
// bar beyond. Inside the plot, time runs from the left edge (0 s) to the right (the sound's end)
// and frequency up the logarithmic axis from the bottom edge to the top.
class TSpectrumGeometry {
public:
    TSpectrumGeometry(int width, int height, const LogFrequencyAxis& axis);

    QRect Plot() const { return m_Plot; }
    QRect MarkerStrip() const;
    QRect ColorBar() const;

    // At the middle of pixel column x or pixel row y of the plot.
    double TimeAt(int x, double durationS) const;
    double FrequencyAt(int y) const;
    // The pixel column of a time and the pixel row of a frequency; outside the plot for times
    // outside the sound and frequencies off the axis.
    int XOf(double timeS, double durationS) const;
    int YOf(double frequencyHz) const;

private:
    QRect m_Plot;
    LogFrequencyAxis m_Axis;
};
