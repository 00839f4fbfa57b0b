#pragma once

#include <QTimer>
#include <QWidget>

#include <functional>

class PlayableWaveSignal;

// A line over the waveform (or over the picture the sound was made from) at the position being
// heard. It shows while the sound plays, moves with it, and goes away at the end or on a stop.
// It lies on top of its image area and lets every mouse event through to it.
class TPlaybackCursor : public QWidget {
    Q_OBJECT

public:
    // Where in the area the line stands for the share of the sound heard (both 0 ... 1).
    using Placement = std::function<double(double heardShare)>;

    // sound gives the sound shown below (may be null); the image area owns the cursor. Without
    // a placement the line stands at the heard share of the area's width, as over the waveform.
    TPlaybackCursor(QWidget* image, std::function<const PlayableWaveSignal*()> sound, Placement placement = {});

    // Shows the cursor and moves it with the sound until the sound no longer plays.
    void Follow();
    void Remove();

private:
    void MoveToHeard();

    std::function<const PlayableWaveSignal*()> m_Sound;
    Placement m_Placement;
    QTimer m_Timer;
};
