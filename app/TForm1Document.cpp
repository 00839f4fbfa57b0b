#include "TForm1.h"

#include "TMainMenu.h"
#include "TTimeAxis.h"
#include "TWaveformView.h"
#include "audio/PlayableWaveSignal.h"
#include "core/NumberText.h"
#include "media/TSignalBase.h"
#include "qt/DecimalSeparator.h"
#include "qt/TImage.h"
#include "ui_TForm1.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

// How the main window shows its document: every part that changes is shown again, wherever
// the change came from (a button, a dialog, a musical tool).

void TForm1::DocumentChanged(DocumentChange change)
{
    switch (change) {
    case DocumentChange::Picture:
        m_PlayFrom.reset();
        ShowPicture();
        break;
    case DocumentChange::Tones:
        ShowTones();
        break;
    case DocumentChange::Sound:
        ShowSound();
        return;
    case DocumentChange::Settings:
        // The boxes are where the settings come from; nothing else shows them.
        break;
    }
    if (m_bLive)
        ConvertLive(change == DocumentChange::Picture);
}

void TForm1::ShowPicture()
{
    setWindowTitle(QFile::decodeName(QByteArray::fromStdString(m_Document.GetCaption())));
    HideProgressText();
    TCanvas* canvas = &m_pUi->SrcImage->Canvas();
    if (PictureSignal* picture = m_Document.GetPicture())
        picture->Draw(canvas);
    else
        TSignalBase::DrawPlaceholder(canvas);
    m_pUi->SrcImage->update();
    m_pUi->ConvertButton->setEnabled(m_Document.HasPicture());
    DescribeMedia();
}

// The player takes a copy of the new sound; the old one stops first, as the device reads it.
// With Live on, a playing sound instead continues with the new one at the same moment.
void TForm1::ShowSound()
{
    auto next = std::make_unique<PlayableWaveSignal>();
    const Sound* shown = m_Document.GetSound();
    if (shown)
        next->TakeSound(*shown);
    const bool continues = m_bLive && ResSignal && next->ContinuePlaying(*ResSignal);
    if (!continues)
        StopSound();
    ResSignal = std::move(next);
    KeepPlayPlace();
    m_pUi->ResImage->ShowSound(shown);
    m_pUi->TimeAxis->ShowLength(shown && shown->RateHz > 0 ? double(shown->Samples.size()) / shown->RateHz : 0.0);
    DescribeMedia();
    UpdateSoundControls();
    ShowSoundInSpectrum();
}

void TForm1::ShowTones()
{
    m_pUi->PaintBox1->repaint();
    ShowTonesInSpectrum();
}

void TForm1::ReadSettings()
{
    const char separator = DecimalSeparator();
    ConversionSettings settings = m_Document.GetSettings();
    settings.DurationS = ReadTypedSetting(m_pUi->DurationEdit->text().toStdString(), separator);
    settings.RangeDb = ReadTypedSetting(m_pUi->RangeEdit->text().toStdString(), separator);
    settings.Downgrade = m_pUi->DowngradeCheckBox->isChecked();
    m_Document.SetSettings(settings);
}

void TForm1::DescribeMedia()
{
    PictureSignal* picture = m_Document.GetPicture();
    m_pUi->SrcImage->setAccessibleDescription(
        picture ? QStringLiteral("%1, %2 × %3 pixels, %4 colours")
                      .arg(QFileInfo(OpenedPath()).fileName())
                      .arg(picture->GetWidth())
                      .arg(picture->GetHeight())
                      .arg(m_Document.GetTable().ColorCount)
                : QStringLiteral("No picture"));
    const Sound* sound = m_Document.GetSound();
    const bool audible = HasSound() && sound->RateHz > 0;
    m_pUi->ResImage->setAccessibleDescription(
        audible ? QStringLiteral("The waveform of %1 s of sound")
                      .arg(QLocale().toString(double(sound->Samples.size()) / sound->RateHz, 'f', 2))
                : QStringLiteral("No sound"));
}

bool TForm1::HasSound() const
{
    return m_Document.HasSamples();
}

void TForm1::UpdateSoundControls()
{
    const bool sound = HasSound();
    m_pUi->PlayButton->setEnabled(sound);
    m_pUi->SaveButton->setEnabled(sound);
    m_pMenu->SaveSoundAction->setEnabled(sound);
}

QString TForm1::OpenedPath() const
{
    return QFile::decodeName(QByteArray::fromStdString(m_Document.GetPath()));
}
