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

#include <QLocale>

#include <algorithm>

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
    if (!result.Stopped)
        ShowWhyNothingIsHeard(durationS, rangeDb);
}

// The conversion's result stays what it is; the status line says why there is nothing to hear.
void TForm1::ShowWhyNothingIsHeard(double durationS, double rangeDb)
{
    const QLocale locale;
    if (!HasSound()) {
        ShowStatus(QStringLiteral("Nothing to hear: a Duration of %1 s is too short for one sample")
                       .arg(locale.toString(durationS, 'g', 6)));
        return;
    }
    const short* samples = ResSignal->Samples();
    if (std::any_of(samples, samples + ResSignal->SampleCount(), [](short sample) { return sample != 0; }))
        return;
    bool anyTone = false;
    for (int slot = 0; slot < ColorTable.ColorCount; ++slot)
        anyTone = anyTone || (ColorTable.Tones[slot].Enabled && ColorTable.Tones[slot].GetColor() != 0);
    ShowStatus(anyTone ? QStringLiteral("Nothing to hear: a Dyn. Range of %1 dB makes every row too quiet")
                             .arg(locale.toString(rangeDb, 'g', 6))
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

void TForm1::HideProgressText()
{
    m_pUi->ProgressBar1->setTextVisible(false);
    m_pUi->ProgressBar1->setFormat(QStringLiteral("%p%"));
    m_pUi->ProgressBar1->setAccessibleDescription(QString());
}

void TForm1::StopSound()
{
    if (ResSignal)
        ResSignal->Stop();
}
