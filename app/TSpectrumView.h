#pragma once

#include "TSpectrumGeometry.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QPainter;
class Spectrogram;

// A tone of the palette as the spectrum marks it.
struct TSpectrumTone {
    QColor Color;
    double FrequencyHz = 0.0;
};

// The spectrogram with its axes, the palette's tones marked at their frequencies in their colours
// beside it, and the colour bar of loudness. Without a spectrogram it shows a message instead.
class TSpectrumView : public QWidget {
    Q_OBJECT

public:
    // The loudness range shown, from the loudest cell down.
    static constexpr float kShownRangeDb = 80.0f;

    explicit TSpectrumView(QWidget* parent = nullptr);
    ~TSpectrumView() override;

    void ShowSpectrum(std::shared_ptr<const Spectrogram> spectrum);
    void ShowMessage(const QString& message);
    void ShowTones(std::vector<TSpectrumTone> tones);

    bool HasSpectrum() const { return m_pSpectrum != nullptr; }
    QString Message() const { return m_Message; }
    TSpectrumGeometry Geometry() const;
    double DurationS() const;

signals:
    // The mouse is over the plot of a spectrogram, at this time and frequency.
    void CursorMoved(double timeS, double frequencyHz);
    // The mouse left the plot, or there is no spectrogram to read.
    void CursorLeft();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // The arrow keys move a cursor over the plot, which reads as the mouse does.
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void DrawPlot(QPainter& painter, const TSpectrumGeometry& geometry);
    void DrawFrequencyAxis(QPainter& painter, const TSpectrumGeometry& geometry) const;
    void DrawTimeAxis(QPainter& painter, const TSpectrumGeometry& geometry) const;
    void DrawToneMarkers(QPainter& painter, const TSpectrumGeometry& geometry) const;
    void DrawColorBar(QPainter& painter, const TSpectrumGeometry& geometry) const;
    void DrawKeyboardCursor(QPainter& painter, const TSpectrumGeometry& geometry) const;
    // Moves the keyboard's cursor by steps of a fiftieth of the plot, starting in its middle.
    void MoveKeyboardCursor(int stepsRight, int stepsUp);
    float TopDb() const;
    // The picture of the spectrogram at the plot's size, made again when either changes.
    const QImage& PlotImage(const TSpectrumGeometry& geometry);

    std::shared_ptr<const Spectrogram> m_pSpectrum; // null while there is none to show
    QString m_Message;
    std::vector<TSpectrumTone> m_Tones;
    QImage m_PlotImage;
    // The keyboard's cursor as fractions of the plot's width and height from its bottom left;
    // negative while the keyboard has not moved it.
    double m_KeyTimeFraction = -1.0;
    double m_KeyFrequencyFraction = -1.0;
};
