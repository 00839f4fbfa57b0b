#pragma once

#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class PlayableWaveSignal;

// A line over the waveform (or over the picture the sound was made from) at the position being
// heard. It shows while the sound plays and moves with it; stopped, it stands where the next
// Play starts when a click chose that place, and goes away otherwise. It lies on top of its
// image area and lets every mouse event through to it.
class TPlaybackCursor : public QWidget {
    Q_OBJECT

public:
    // Where in the area the line stands for a share of the sound (both 0 ... 1), and back.
    struct Placement {
        std::function<double(double soundShare)> AreaShare;
        std::function<double(double areaShare)> SoundShare;
    };

    // sound gives the sound shown below (may be null); the image area owns the cursor. Without
    // a placement the line stands at the share of the area's width, as over the waveform.
    TPlaybackCursor(QWidget* image, std::function<const PlayableWaveSignal*()> sound, Placement placement = {});

    // Shows the cursor and moves it with the sound until the sound no longer plays.
    void Follow();
    // Shows the cursor still at a share of the sound, there also as the area changes its size.
    void StandAt(double soundShare);
    void Remove();
    // The share of the sound that x of the area stands for, within 0 ... 1.
    double SoundShareAt(int x) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MoveToHeard();
    void PlaceAt(double soundShare);

    std::function<const PlayableWaveSignal*()> m_Sound;
    Placement m_Placement;
    std::optional<double> m_Standing; // the share it stands at while stopped
    QTimer m_Timer;
};
