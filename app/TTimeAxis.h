#pragma once

#include <QWidget>

// The seconds of the waveform below it, in the strip between the picture and the waveform:
// ticks at round times and, at the right end, the sound's length ("5.00 s"). Empty while
// there is no sound.
class TTimeAxis : public QWidget {
    Q_OBJECT

public:
    explicit TTimeAxis(QWidget* parent = nullptr);

    // The length of the sound that the waveform below shows over this widget's width.
    void ShowLength(double lengthS);
    double LengthS() const { return m_LengthS; }
    // The label at the right end, empty without a sound.
    QString LengthText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_LengthS = 0.0;
};
