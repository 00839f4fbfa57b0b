#include "TForm1.h"

#include "TConversionInput.h"
#include "TConversionRun.h"
#include "audio/PlayableWaveSignal.h"
#include "document/Conversion.h"
#include "media/PictureSignal.h"
#include "platform/MessageBox.h"
#include "ui_TForm1.h"

// ---- Conversion ----

void TForm1::ConvertButtonClick()
{
    if (!m_Document.HasPicture())
        return;
    ReadSettings();
    QProgressBar* progress = m_pUi->ProgressBar1;
    const int oldMaximum = progress->maximum();
    progress->setMaximum(m_Document.GetPicture()->GetWidth());
    ShowConversionProgress();

    // The conversion reads a snapshot of the document: the picture is shared, never written.
    const ConversionInput snapshot = m_Document.Snapshot();
    ConvertedSound converted;
    TConversionInput input;
    TConversionRun::Run([&](const ConversionCallbacks& callbacks) { converted = ConvertSnapshot(snapshot, callbacks); },
                        input, progress);
    const std::optional<std::string> error = converted.Error;
    const bool stopped = converted.Stopped;
    if (!error)
        m_Document.Fill(std::move(converted));
    input.Release();
    ShowConversionEnd(stopped);
    progress->setValue(0);
    if (error) {
        progress->setMaximum(oldMaximum);
        ShowMessageBox(
            {*error, "Sonopix", MessageBoxButtons::Ok, MessageBoxIcon::Warning, MessageBoxOwner::MainWindow});
    }
}

void TForm1::ShowConversionProgress()
{
    m_pUi->ProgressBar1->setFormat(QStringLiteral("%p%"));
    m_pUi->ProgressBar1->setTextVisible(true);
}

void TForm1::ShowConversionEnd(bool stopped)
{
    QProgressBar* progress = m_pUi->ProgressBar1;
    if (!stopped) {
        HideProgressText();
        return;
    }
    const int percent = progress->maximum() > 0 ? progress->value() * 100 / progress->maximum() : 0;
    // No "%" placeholder of the bar's format may follow the number.
    progress->setFormat(QStringLiteral("Stopped at %1%: the rest of the sound is silent").arg(percent));
}

void TForm1::ShowPictureWarning(const std::string& warning)
{
    if (warning.empty()) {
        if (m_bShowsPictureWarning)
            HideProgressText();
        return;
    }
    m_pUi->ProgressBar1->setFormat(QString::fromStdString("The file is damaged: " + warning));
    m_pUi->ProgressBar1->setTextVisible(true);
    m_bShowsPictureWarning = true;
}

void TForm1::HideProgressText()
{
    m_bShowsPictureWarning = false;
    m_pUi->ProgressBar1->setTextVisible(false);
    m_pUi->ProgressBar1->setFormat(QStringLiteral("%p%"));
}

void TForm1::StopSound()
{
    if (ResSignal)
        ResSignal->Stop();
}
