#pragma once

#include "qt/TImage.h"

#include <QImage>

class QPainter;
struct Sound;

// Samples as the waveform reads them: frames of channels interleaved values. A view, so that
// a sound of any size is drawn where it lies.
struct WaveformSamples {
    const short* Data = nullptr;
    int Count = 0;    // values, all channels together
    int Channels = 1; // below 1 counts as one
};

// Paints the waveform over area with painter, pixel by pixel (no antialiasing): one stroke
// from the lowest to the highest sample per column when the samples outnumber the columns,
// else a polyline through them, marked with rings below a third of a sample per column. A
// stereo sound shows its left channel above its right; no samples show the placeholder.
void PaintWaveform(QPainter& painter, const QRect& area, const WaveformSamples& samples);

// The sound area: the document's sound as its waveform. The waveform is drawn once at the
// size the area had when the window was made and stretched over the area as it grows, as
// the picture beside it is. A TImage, for its double click.
class TWaveformView : public TImage {
    Q_OBJECT

public:
    explicit TWaveformView(QWidget* parent = nullptr);
    ~TWaveformView() override;

    // From now on the waveform is drawn at the area's present size.
    void KeepPresentSize();
    // Shows the sound's waveform, or the placeholder when it is null or has no samples.
    void ShowSound(const Sound* sound);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_Picture; // null until KeepPresentSize
};
