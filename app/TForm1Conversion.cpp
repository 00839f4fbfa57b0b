#include "TForm1.h"

#include "FormText.h"
#include "TConversionInput.h"
#include "audio/PlayableWaveSignal.h"
#include "core/NumberText.h"
#include "core/TBitmap.h"
#include "media/PictureSignal.h"
#include "platform/MessageBox.h"
#include "qt/DecimalSeparator.h"
#include "synth/ImageToSound.h"
#include "ui_TForm1.h"

namespace {

constexpr int kSampleRateHz = 44100;

} // namespace

// ---- Conversion ----

void TForm1::ConvertButtonClick()
{
    if (!SrcSignal || !ResSignal || !SrcSignal->GetBitmap())
        return;
    const char separator = DecimalSeparator();
    const double durationS = ReadTypedSetting(TextOf(m_pUi->DurationEdit), separator);
    const double rangeDb = ReadTypedSetting(TextOf(m_pUi->RangeEdit), separator);
    QProgressBar* progress = m_pUi->ProgressBar1;
    const int oldMaximum = progress->maximum();
    progress->setMaximum(SrcSignal->GetWidth());
    ShowConversionProgress();

    TConversionInput input;
    ConversionCallbacks callbacks;
    callbacks.OnColumn = [progress] { progress->setValue(progress->value() + 1); };
    callbacks.ShouldStop = [&input] { return input.PollEscape(); };
    const ConversionResult result = ConvertPicture(SrcSignal->GetBitmap()->Canvas(), SrcSignal->GetWidth(),
                                                   SrcSignal->GetHeight(), ColorTable, durationS, rangeDb, callbacks);
    input.Release();
    ShowConversionEnd(result.Stopped);
    progress->setValue(0);
    if (!result.Ok) {
        progress->setMaximum(oldMaximum);
        ShowMessageBox({result.Error, "Sonopix", MessageBoxButtons::Ok, MessageBoxIcon::Warning,
                        MessageBoxOwner::MainWindow});
        return;
    }
    StopSound();
    ResSignal->SetLength(static_cast<int>(result.Samples.size()));
    ResSignal->FillFromFloats(result.Samples.data(), kSampleRateHz, 1);
    m_bUnsavedSound = HasSound();
    ShowSound();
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
