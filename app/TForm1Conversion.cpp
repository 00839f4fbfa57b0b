#include "TForm1.h"

#include "TConversionInput.h"
#include "TConversionRun.h"
#include "audio/PlayableWaveSignal.h"
#include "document/Conversion.h"
#include "media/PictureSignal.h"
#include "platform/MessageBox.h"
#include "ui_TForm1.h"

#include <QLocale>

#include <algorithm>

// ---- Conversion ----

void TForm1::ConvertButtonClick()
{
    if (!m_Document.HasPicture())
        return;
    ReadSettings();
    QProgressBar* progress = m_pUi->ProgressBar1;
    const int oldMaximum = progress->maximum();
    {
        const TPaintLater later(progress);
        progress->setMaximum(m_Document.GetPicture()->GetWidth());
        ShowConversionProgress();
    }

    // The conversion reads a snapshot of the document: the picture is shared, never written.
    const ConversionInput snapshot = m_Document.Snapshot();
    ConvertedSound converted;
    TConversionInput input;
    TConversionRun::Run([&](const ConversionCallbacks& callbacks) { converted = ConvertSnapshot(snapshot, callbacks); },
                        input, progress);
    const std::optional<std::string> error = converted.Error;
    const bool stopped = converted.Stopped;
    {
        const TPaintLater later(progress);
        if (!error)
            m_Document.Fill(std::move(converted));
        input.Release();
        ShowConversionEnd(stopped);
        progress->setValue(0);
        if (error)
            progress->setMaximum(oldMaximum);
        else if (!stopped)
            ShowWhyNothingIsHeard();
    }
    if (error)
        ShowErrorBox(*error, MessageBoxOwner::MainWindow);
}

// The conversion's result stays what it is; the status line says why there is nothing to hear.
void TForm1::ShowWhyNothingIsHeard()
{
    const QLocale locale;
    const ConversionSettings& settings = m_Document.GetSettings();
    if (!HasSound()) {
        ShowStatus(QStringLiteral("Nothing to hear: a Duration of %1 s is too short for one sample")
                       .arg(locale.toString(settings.DurationS, 'g', 6)));
        return;
    }
    const std::vector<short>& samples = m_Document.GetSound()->Samples;
    if (std::any_of(samples.begin(), samples.end(), [](short sample) { return sample != 0; }))
        return;
    const ColorTable& table = m_Document.GetTable();
    bool anyTone = false;
    for (int slot = 0; slot < table.ColorCount; ++slot)
        anyTone = anyTone || (table.Tones[slot].Enabled && table.Tones[slot].GetColor() != 0);
    ShowStatus(anyTone ? QStringLiteral("Nothing to hear: a Dyn. Range of %1 dB makes every row too quiet")
                             .arg(locale.toString(settings.RangeDb, 'g', 6))
                       : QStringLiteral("Nothing to hear: every colour is black or disabled"));
}

// The progress bar doubles as the window's status line, as it does for a stopped conversion.
void TForm1::ShowStatus(const QString& text)
{
    // The bar reads "%p", "%v" and "%m" in its format; these texts hold none.
    m_pUi->ProgressBar1->setFormat(text);
    m_pUi->ProgressBar1->setTextVisible(true);
    m_pUi->ProgressBar1->setAccessibleDescription(text);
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
    m_pUi->ProgressBar1->setAccessibleDescription(QString());
}

// A stopped playing tells no end, so the button shows the stop itself.
void TForm1::StopSound()
{
    if (ResSignal && ResSignal->IsPlaying()) {
        ResSignal->Stop();
        ShowPlaying(false);
    }
}
