#include "TForm1.h"

#include "ExceptionDisplay.h"
#include "TPlaybackCursor.h"
#include "audio/PlayableWaveSignal.h"
#include "media/PictureSignal.h"
#include "ui_TForm1.h"

// ---- Playing ----

// Whether the sound plays is the sound's own record; the button's caption only shows it.
void TForm1::PlayButtonClick(QObject* sender)
{
    if (!ResSignal)
        return;
    bool playing = ResSignal->IsPlaying();
    if (playing || !sender) {
        ResSignal->Stop();
        playing = false;
        if (ResSignal->PlaybackFailed())
            ShowStatus(QStringLiteral("Playing broke off: the sound output stopped working"));
    } else {
        playing = ResSignal->Play(&m_PlaybackListener);
        if (!playing)
            ShowStatus(QStringLiteral("Could not play the sound: no sound output could be opened"));
        else
            HideProgressText();
    }
    ShowPlaying(playing);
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
    for (TPlaybackCursor* cursor : {m_pPlaybackCursor, m_pPictureCursor})
        playing ? cursor->Follow() : cursor->Remove();
    m_pUi->PlayButton->setStatusTip(playing ? QStringLiteral("Stop playback")
                                            : QStringLiteral("Play the sound been created"));
}

// Column c of a picture W columns wide sounds at its full loudness at the share c / (W - 1) of
// the sound, and is drawn stretched over the share [c / W, (c + 1) / W) of the area: the line
// stands in the middle of the column heard. A sound opened from a file has no picture below.
void TForm1::CreatePictureCursor()
{
    m_pPictureCursor = new TPlaybackCursor(
        m_pUi->SrcImage, [this] { return m_Document.HasPicture() ? ResSignal.get() : nullptr; },
        [this](double heardShare) {
            PictureSignal* picture = m_Document.GetPicture();
            const int columns = picture ? picture->GetWidth() : 0;
            if (columns < 2)
                return heardShare;
            return (heardShare * (columns - 1) + 0.5) / columns;
        });
    m_pPictureCursor->setObjectName(QStringLiteral("PictureCursor"));
}
