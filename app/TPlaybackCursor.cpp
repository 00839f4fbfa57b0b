#include "TPlaybackCursor.h"

#include "audio/PlayableWaveSignal.h"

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
}

void TPlaybackCursor::Follow()
{
    raise();
    m_Timer.start();
    MoveToHeard();
}

void TPlaybackCursor::Remove()
{
    m_Timer.stop();
    hide();
}

// The waveform spans the whole area, so the line stands at the heard share of its width unless
// a placement says otherwise.
void TPlaybackCursor::MoveToHeard()
{
    const PlayableWaveSignal* sound = m_Sound();
    const int heard = sound ? sound->HeardSampleCount() : -1;
    if (heard < 0 || sound->SampleCount() == 0) {
        Remove();
        return;
    }
    const QWidget* image = parentWidget();
    const double heardShare = static_cast<double>(heard) / sound->SampleCount();
    const double share = m_Placement ? m_Placement(heardShare) : heardShare;
    const int x = std::clamp(static_cast<int>(std::lround(share * image->width())), 0, image->width() - kWidthPx);
    setGeometry(x, 0, kWidthPx, image->height());
    show();
}
