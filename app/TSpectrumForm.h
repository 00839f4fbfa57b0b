#pragma once

#include "spectrum/Spectrogram.h"

#include <QFutureWatcher>
#include <QString>
#include <QWidget>

struct ColorTable;
class QLabel;
class TSpectrumView;

// The spectrum window: the spectrogram of the main window's sound with the palette's tones
// marked, and a line below that reads time, frequency and the nearest note under the mouse.
// The spectrogram is computed on a worker thread; the window answers meanwhile.
class TSpectrumForm : public QWidget {
    Q_OBJECT

public:
    explicit TSpectrumForm(QWidget* parent = nullptr);
    ~TSpectrumForm() override;

    // Copies the samples and analyses them in the background; a sound given later replaces this
    // one, whether or not its spectrum is ready. No samples: the window says there is no sound.
    // count samples in frames of channels; a stereo sound is shown as its two channels' mean.
    void ShowSound(const short* samples, int count, int sampleRate, int channels = 1);
    // Marks the enabled tones of the used slots.
    void ShowTones(const ColorTable& table);

    bool IsComputing() const { return m_Watcher.isRunning(); }
    TSpectrumView* View() const { return m_pView; }
    QString ReadoutText() const;

private:
    // To the right of window and level with it, moved left and up as far as needed to lie on
    // its screen.
    void PlaceBeside(const QWidget& window);
    void SpectrumReady();
    void ShowReadout(double timeS, double frequencyHz);
    void ShowReadoutHint();

    TSpectrumView* m_pView = nullptr; // owned by the layout
    QLabel* m_pReadout = nullptr;     // owned by the layout
    QFutureWatcher<Spectrogram> m_Watcher;
};
