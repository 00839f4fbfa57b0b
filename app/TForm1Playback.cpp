#include "TForm1.h"

#include "ExceptionDisplay.h"
#include "ProgramSettings.h"
#include "TMainMenu.h"
#include "TPlaybackCursor.h"
#include "audio/PlayableWaveSignal.h"
#include "media/PictureSignal.h"
#include "qt/TImage.h"
#include "ui_TForm1.h"

#include <QAction>
#include <QShortcut>

#include <algorithm>
#include <cmath>

// Playing: Play and Stop, the place a click on the waveform or the picture chooses for Play to
// start from (and, while playing, to jump to), and View > Loop.

namespace {

constexpr const char* kLoopKey = "view/loop";

} // namespace

// Whether the sound plays is the sound's own record; the button's caption only shows it.
void TForm1::PlayButtonClick(QObject* sender)
{
    if (!ResSignal)
        return;
    if (ResSignal->IsPlaying() || !sender)
        StopPlaying();
    else
        StartPlaying(m_bLoop);
}

// Shift+Space, as audio editors have it: plays looped, whatever View > Loop says, and stops as
// Space does.
void TForm1::PlayLoopedClick()
{
    if (!ResSignal || !m_pUi->PlayButton->isEnabled())
        return;
    if (ResSignal->IsPlaying())
        StopPlaying();
    else
        StartPlaying(true);
}

void TForm1::StartPlaying(bool loop)
{
    const bool playing = ResSignal->PlayFrom(&m_PlaybackListener, m_PlayFrom.value_or(0), loop);
    if (!playing)
        ShowStatus(QStringLiteral("Could not play the sound: no sound output could be opened"));
    else
        HideProgressText();
    ShowPlaying(playing);
}

void TForm1::StopPlaying()
{
    ResSignal->Stop();
    if (ResSignal->PlaybackFailed())
        ShowStatus(QStringLiteral("Playing broke off: the sound output stopped working"));
    ShowPlaying(false);
}

// An end that a Stop overtook, or of a sound since replaced, changes nothing.
void TForm1::PlaybackEnded(const PlaybackEnd& end)
{
    RunHandler([this, &end] {
        if (ResSignal && ResSignal->Finish(end))
            PlayButtonClick(nullptr);
    });
}

// "Sto&p" keeps the mnemonic of "&Play", so the key that started the sound stops it. The hint
// is kept where a status bar would show it; the window has none, so, as the form sets it, the
// hint is stored but not shown.
void TForm1::ShowPlaying(bool playing)
{
    m_pUi->PlayButton->setText(playing ? QStringLiteral("Sto&p") : QStringLiteral("&Play"));
    if (playing) {
        m_pPlaybackCursor->Follow();
        m_pPictureCursor->Follow();
    } else {
        ShowPlayPlace();
    }
    m_pUi->PlayButton->setStatusTip(playing ? QStringLiteral("Stop playback")
                                            : QStringLiteral("Play the sound been created"));
}

// Column c of a picture W columns wide sounds at its full loudness at the share c / (W - 1) of
// the sound, and is drawn stretched over the share [c / W, (c + 1) / W) of the area: the line
// stands in the middle of the column heard, and a click there chooses that moment. A sound
// opened from a file has no picture below.
void TForm1::CreatePictureCursor()
{
    const auto columns = [this] {
        PictureSignal* picture = m_Document.GetPicture();
        return picture ? picture->GetWidth() : 0;
    };
    TPlaybackCursor::Placement placement;
    placement.AreaShare = [columns](double soundShare) {
        const int width = columns();
        return width < 2 ? soundShare : (soundShare * (width - 1) + 0.5) / width;
    };
    placement.SoundShare = [columns](double areaShare) {
        const int width = columns();
        return width < 2 ? areaShare : (areaShare * width - 0.5) / (width - 1);
    };
    m_pPictureCursor = new TPlaybackCursor(
        m_pUi->SrcImage, [this] { return m_Document.HasPicture() ? ResSignal.get() : nullptr; }, std::move(placement));
    m_pPictureCursor->setObjectName(QStringLiteral("PictureCursor"));
}

void TForm1::CreatePlayPlaces()
{
    connect(m_pUi->ResImage, &TImage::MouseDown, this, [this](Qt::MouseButton button, Qt::KeyboardModifiers, int x, int) {
        if (button == Qt::LeftButton)
            RunHandler([&] { ChoosePlayPlace(m_pPlaybackCursor->SoundShareAt(x)); });
    });
    connect(m_pUi->SrcImage, &TImage::MouseDown, this, [this](Qt::MouseButton button, Qt::KeyboardModifiers, int x, int) {
        if (button == Qt::LeftButton && m_Document.HasPicture())
            RunHandler([&] { ChoosePlayPlace(m_pPictureCursor->SoundShareAt(x)); });
    });
}

// The place stays where it was chosen: Play starts there again after a Stop and after the end,
// as an audio editor's does.
void TForm1::ChoosePlayPlace(double soundShare)
{
    const long frames = SoundFrames();
    if (frames == 0)
        return;
    m_PlayFrom = std::clamp(std::lround(soundShare * frames), 0L, frames - 1);
    if (ResSignal->IsPlaying())
        ResSignal->JumpTo(*m_PlayFrom);
    else
        ShowPlayPlace();
}

// A new sound keeps the place while it lies within the sound, as a conversion of the same
// picture keeps the moments of its columns; a new picture or sound file forgets it.
void TForm1::KeepPlayPlace()
{
    if (m_PlayFrom && *m_PlayFrom >= SoundFrames())
        m_PlayFrom.reset();
    if (!ResSignal->IsPlaying())
        ShowPlayPlace();
}

void TForm1::ShowPlayPlace()
{
    const long frames = SoundFrames();
    for (TPlaybackCursor* cursor : {m_pPlaybackCursor, m_pPictureCursor}) {
        if (m_PlayFrom && frames > 0 && (cursor == m_pPlaybackCursor || m_Document.HasPicture()))
            cursor->StandAt(double(*m_PlayFrom) / frames);
        else
            cursor->Remove();
    }
}

long TForm1::SoundFrames() const
{
    return ResSignal ? ResSignal->SampleCount() / std::max<int>(ResSignal->Format().Channels, 1) : 0;
}

// View > Loop applies to the sound playing at once, as to the next Play.
void TForm1::CreateLoop()
{
    m_bLoop = ProgramSettings().value(QLatin1String(kLoopKey), false).toBool();
    m_pMenu->LoopAction->setChecked(m_bLoop);
    connect(m_pMenu->LoopAction, &QAction::toggled, this, [this](bool loop) { RunHandler([&] { SetLoop(loop); }); });
    auto* looped = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Space), this);
    connect(looped, &QShortcut::activated, this, [this] { RunHandler([this] { PlayLoopedClick(); }); });
}

void TForm1::SetLoop(bool loop)
{
    m_bLoop = loop;
    ProgramSettings().setValue(QLatin1String(kLoopKey), loop);
    if (ResSignal)
        ResSignal->SetLooping(loop);
}
