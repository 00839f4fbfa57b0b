#include "TPlaybackCursor.h"

#include "audio/PlayableWaveSignal.h"

#include <QEvent>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kWidthPx = 2;
// About one frame of a 60 Hz screen, so that the line glides rather than jumps.
constexpr int kStepMs = 16;

} // namespace

TPlaybackCursor::TPlaybackCursor(QWidget* image, std::function<const PlayableWaveSignal*()> sound,
                                 Placement placement)
    : QWidget(image), m_Sound(std::move(sound)), m_Placement(std::move(placement))
{
    setObjectName(QStringLiteral("PlaybackCursor"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::red);
    setPalette(colours);
    hide();
    m_Timer.setInterval(kStepMs);
    connect(&m_Timer, &QTimer::timeout, this, &TPlaybackCursor::MoveToHeard);
    image->installEventFilter(this);
}

void TPlaybackCursor::Follow()
{
    m_Standing.reset();
    raise();
    m_Timer.start();
    MoveToHeard();
}

void TPlaybackCursor::StandAt(double soundShare)
{
    m_Timer.stop();
    m_Standing = soundShare;
    raise();
    PlaceAt(soundShare);
}

void TPlaybackCursor::Remove()
{
    m_Timer.stop();
    m_Standing.reset();
    hide();
}

double TPlaybackCursor::SoundShareAt(int x) const
{
    const int width = parentWidget()->width();
    const double areaShare = width > 0 ? std::clamp(double(x) / width, 0.0, 1.0) : 0.0;
    return std::clamp(m_Placement.SoundShare ? m_Placement.SoundShare(areaShare) : areaShare, 0.0, 1.0);
}

bool TPlaybackCursor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && m_Standing)
        PlaceAt(*m_Standing);
    return QWidget::eventFilter(watched, event);
}

// A sound that no longer plays hides the line until the window tells where it stands.
void TPlaybackCursor::MoveToHeard()
{
    const PlayableWaveSignal* sound = m_Sound();
    const int heard = sound ? sound->HeardSampleCount() : -1;
    if (heard < 0 || sound->SampleCount() == 0) {
        Remove();
        return;
    }
    PlaceAt(static_cast<double>(heard) / sound->SampleCount());
}

// The waveform spans the whole area, so the line stands at the sound's share of its width unless
// a placement says otherwise.
void TPlaybackCursor::PlaceAt(double soundShare)
{
    const QWidget* image = parentWidget();
    const double share = m_Placement.AreaShare ? m_Placement.AreaShare(soundShare) : soundShare;
    const int x = std::clamp(static_cast<int>(std::lround(share * image->width())), 0, image->width() - kWidthPx);
    setGeometry(x, 0, kWidthPx, image->height());
    show();
}
