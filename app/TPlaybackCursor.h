#pragma once

#include <QTimer>
#include <QWidget>

#include <functional>

class PlayableWaveSignal;

// A line over the waveform at the position being heard. It shows while the sound plays, moves
// with it, and goes away at the end or on a stop. It lies on top of the sound's image area and
// lets every mouse event through to it.
class TPlaybackCursor : public QWidget {
    Q_OBJECT

public:
    // sound gives the sound shown below (may be null); the image area owns the cursor.
    TPlaybackCursor(QWidget* image, std::function<const PlayableWaveSignal*()> sound);

    // Shows the cursor and moves it with the sound until the sound no longer plays.
    void Follow();
    void Remove();

private:
    void MoveToHeard();

    std::function<const PlayableWaveSignal*()> m_Sound;
    QTimer m_Timer;
};
