#include "TForm1.h"

#include "ProgramSettings.h"
#include "TLiveConversion.h"
#include "TMainMenu.h"
#include "ui_TForm1.h"

#include <QAction>
#include <QSettings>

// View > Live: while it is on, every change of the picture, the tones or the settings converts
// the document again on a thread of its own, and the sound follows as each conversion is done.

namespace {

constexpr const char* kLiveKey = "view/live";

} // namespace

void TForm1::CreateLive()
{
    m_pLive = new TLiveConversion(this, [this](ConvertedSound sound) { LiveSoundReady(std::move(sound)); });
    m_pLive->setObjectName(QStringLiteral("LiveConversion"));
    m_bLive = ProgramSettings().value(QLatin1String(kLiveKey), false).toBool();
    m_pMenu->LiveAction->setChecked(m_bLive);
}

void TForm1::SetLive(bool live)
{
    if (live == m_bLive)
        return;
    m_bLive = live;
    ProgramSettings().setValue(QLatin1String(kLiveKey), live);
    if (live)
        ConvertLive();
    else
        m_pLive->Cancel();
}

void TForm1::ConvertLive(bool newPicture)
{
    if (newPicture || !m_Document.HasPicture())
        m_pLive->Cancel();
    if (m_Document.HasPicture())
        m_pLive->Request(m_Document.Snapshot());
}

// A refusal (a duration being typed, say) keeps the sound there is and says why below the
// picture, without a message box to interrupt the typing.
void TForm1::LiveSoundReady(ConvertedSound sound)
{
    if (sound.Error) {
        m_pUi->ProgressBar1->setFormat(QString::fromStdString("Live: " + *sound.Error));
        m_pUi->ProgressBar1->setTextVisible(true);
        m_bShowsLiveRefusal = true;
        return;
    }
    if (m_bShowsLiveRefusal) {
        m_bShowsLiveRefusal = false;
        HideProgressText();
    }
    m_Document.Fill(std::move(sound));
}
