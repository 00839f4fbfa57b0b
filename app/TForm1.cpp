#include "TForm1.h"

#include "ExceptionDisplay.h"
#include "ProgramIcon.h"
#include "TColPropForm.h"
#include "TConversionInput.h"
#include "THelpForm.h"
#include "TMusicTools.h"
#include "TPaletteGeometry.h"
#include "TPlaybackCursor.h"
#include "TSpectrumForm.h"
#include "audio/PlayableWaveSignal.h"
#include "core/NumberText.h"
#include "core/StrToInt.h"
#include "core/TBitmap.h"
#include "formats/soundfile/SoundFileSave.h"
#include "media/PictureSignal.h"
#include "media/WaveSignal.h"
#include "palette/census/ColorCensus.h"
#include "platform/MessageBox.h"
#include "qt/DecimalSeparator.h"
#include "qt/TWidgetControl.h"
#include "synth/ImageToSound.h"
#include "ui_TForm1.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QLocale>
#include <QMimeData>
#include <QPainter>
#include <QShortcut>

#include <new>

namespace {

constexpr int kSampleRateHz = 44100;

QColor ToQColor(TColor color)
{
    return QColor(RedOf(color), GreenOf(color), BlueOf(color));
}

std::string TextOf(const QLineEdit* edit)
{
    return edit->text().toStdString();
}

} // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent), m_pUi(std::make_unique<Ui::TForm1>())
{
    CreateUi();
    ConnectUi();
}

TForm1::~TForm1()
{
    StopSound();
}

void TForm1::UseDialogs(TColPropForm& colorProperties, THelpForm& about)
{
    m_pColPropForm = &colorProperties;
    m_pHelpForm = &about;
}

void TForm1::CreateUi()
{
    m_pUi->setupUi(this);
    setWindowIcon(ProgramIcon());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    move(200, 108);
    m_pUi->UpDown2->SetAssociate(m_pUi->NoteStepEdit);
    m_pUi->UpDown1->SetAssociate(m_pUi->RangeEdit);
    m_pSrcImageHint = std::make_unique<TWidgetControl>(m_pUi->SrcImage);
    m_pPlaybackCursor = new TPlaybackCursor(m_pUi->ResImage, [this] { return ResSignal.get(); });

    OpenDialog1 = new QFileDialog(this, QString(), QString(), QStringLiteral("Bitmaps (*.bmp)"));
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    OpenDialog1->setDefaultSuffix(QStringLiteral("bmp"));

    SaveDialog1 = new QFileDialog(this, QString(), QString(), QStringLiteral("Wave files (*.wav)"));
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setDefaultSuffix(QStringLiteral("wav"));
    SaveDialog1->selectFile(QStringLiteral("Sonopix"));
    // WAV stays the first and chosen filter; the others are written through libsndfile.
    SaveDialog1->setNameFilters({QStringLiteral("Wave files (*.wav)"), QStringLiteral("FLAC files (*.flac)"),
                                 QStringLiteral("Ogg Vorbis files (*.ogg)"), QStringLiteral("Opus files (*.opus)"),
                                 QStringLiteral("MP3 files (*.mp3)")});
    connect(SaveDialog1, &QFileDialog::filterSelected, SaveDialog1, [this](const QString& filter) {
        SaveDialog1->setDefaultSuffix(filter.section(QStringLiteral("*."), 1).section(QLatin1Char(')'), 0, 0));
    });
    CreateMusicTools();

    m_pUi->OpenButton->setFocus();
}

void TForm1::CreateMusicTools()
{
    TMusicContext context;
    context.Table = [this]() -> ::ColorTable& { return ColorTable; };
    context.Picture = [this] { return SrcSignal.get(); };
    context.Sound = [this] { return ResSignal.get(); };
    context.DurationS = [this] { return ReadTypedSetting(TextOf(m_pUi->DurationEdit), DecimalSeparator()); };
    context.RangeDb = [this] { return ReadTypedSetting(TextOf(m_pUi->RangeEdit), DecimalSeparator()); };
    context.PictureName = [this] { return QFileInfo(QFile::decodeName(m_PictureName.c_str())).completeBaseName(); };
    context.TonesChanged = [this] { m_pUi->PaintBox1->repaint(); };
    m_pMusicTools = new TMusicTools(this, std::move(context));

    // Until the window has a menu bar, the tools are a button's menu.
    auto* button = new QPushButton(QStringLiteral("M&usic..."), m_pUi->Panel1);
    button->setObjectName(QStringLiteral("MusicButton"));
    button->setGeometry(16, 215, 75, 25);
    auto* menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("MusicMenu"));
    menu->addActions({m_pMusicTools->ScaleAction, m_pMusicTools->LoadMappingAction,
                      m_pMusicTools->LoadMappingByColourAction, m_pMusicTools->SaveMappingAction});
    menu->addSeparator();
    menu->addActions({m_pMusicTools->SaveStemsAction, m_pMusicTools->ExportMidiAction});
    button->setMenu(menu);
}

void TForm1::ConnectUi()
{
    ConnectClick(m_pUi->OpenButton, &TForm1::OpenButtonClick);
    ConnectClick(m_pUi->ConvertButton, &TForm1::ConvertButtonClick);
    connect(m_pUi->PlayButton, &QAbstractButton::clicked, this,
            [this] { RunHandler([this] { PlayButtonClick(m_pUi->PlayButton); }); });
    ConnectClick(m_pUi->SaveButton, &TForm1::SaveButtonClick);
    ConnectClick(m_pUi->AboutButton, &TForm1::AboutButtonClick);
    ConnectClick(m_pUi->CloseButton, &TForm1::CloseButtonClick);
    // Exit is the window's cancel button: Esc clicks it.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, m_pUi->CloseButton, &QAbstractButton::click);

    connect(m_pUi->ResImage, &TImage::DblClick, this, [this] { RunHandler([this] { ShowSpectrum(); }); });
    connect(m_pUi->PaintBox1, &TPaintBox::Paint, this, &TForm1::PaintBox1Paint);
    connect(m_pUi->PaintBox1, &TPaintBox::MouseDown, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
                RunHandler([&] { PaintBox1MouseDown(button, shift, x, y); });
            });
    // Every change of the text counts, typed or made by the arrows.
    connect(m_pUi->NoteStepEdit, &QLineEdit::textChanged, this, [this] { RunHandler([this] { NoteStepEditChange(); }); });
}

void TForm1::ConnectClick(QAbstractButton* button, void (TForm1::*handler)())
{
    connect(button, &QAbstractButton::clicked, this, [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
}

// ---- Opening pictures ----

void TForm1::OpenButtonClick()
{
    if (OpenDialog1->exec() != QDialog::Accepted || OpenDialog1->selectedFiles().isEmpty())
        return;
    if (!RecreateSignals()) {
        setWindowTitle(QStringLiteral("Failed to load file."));
        return;
    }
    const QByteArray fileName = QFile::encodeName(OpenDialog1->selectedFiles().front());
    SrcSignal->Load(fileName.constData());
    CountColors(fileName.toStdString(), SrcSignal->GetBitmap()->Canvas(), SrcSignal->GetWidth(),
                SrcSignal->GetHeight());
    m_pUi->ConvertButton->setEnabled(true);
    ShowPicture();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    const QList<QUrl> files = event->mimeData()->urls();
    event->acceptProposedAction();
    // Handled once the drag has ended, so that a message box does not hold up the drag.
    QMetaObject::invokeMethod(
        this, [this, files] { RunHandler([&] { WMDropFiles(files); }); }, Qt::QueuedConnection);
}

void TForm1::WMDropFiles(const QList<QUrl>& files)
{
    if (files.size() != 1 || !LoadDroppedFile(files.front())) {
        MessageBeep();
        return;
    }
    activateWindow();
    raise();
    m_pUi->ConvertButton->setEnabled(true);
    repaint();
    SrcSignal->UpdateHint(m_pSrcImageHint.get());
}

bool TForm1::LoadDroppedFile(const QUrl& file)
{
    if (!file.isLocalFile())
        return false;
    const QString path = file.toLocalFile();
    // Dropped names are shown in upper case; the file itself is read from its real path, which
    // a case-sensitive file system would not find upper-cased.
    const QByteArray shownName = QFile::encodeName(QLocale().toUpper(path));
    const QByteArray realName = QFile::encodeName(path);
    if (!PictureSignal::IsBitmapFileName(shownName.constData()))
        return false;
    if (!RecreateSignals())
        return false;
    SrcSignal->Load(realName.constData());
    CountColors(shownName.toStdString(), SrcSignal->GetBitmap()->Canvas(), SrcSignal->GetWidth(),
                SrcSignal->GetHeight());
    ShowPicture();
    return true;
}

bool TForm1::RecreateSignals()
{
    SrcSignal.reset();
    SrcSignal.reset(new (std::nothrow) PictureSignal(&m_pUi->SrcImage->Canvas()));
    StopSound();
    ResSignal.reset();
    ResSignal.reset(new (std::nothrow) PlayableWaveSignal(&m_pUi->ResImage->Canvas()));
    if (SrcSignal)
        SrcSignal->Draw(nullptr);
    if (ResSignal)
        ResSignal->Draw(nullptr);
    m_pUi->SrcImage->update();
    m_pUi->ResImage->update();
    ShowSoundInSpectrum();
    return SrcSignal && ResSignal;
}

void TForm1::CountColors(const std::string& fileName, TCanvas& canvas, int width, int height)
{
    m_PictureName = fileName;
    const std::string caption =
        ::CountColors(fileName, canvas, width, height, m_pUi->DowngradeCheckBox->isChecked(), ColorTable);
    setWindowTitle(QFile::decodeName(QByteArray::fromStdString(caption)));
    m_pUi->PaintBox1->repaint();
    ShowTonesInSpectrum();
}

void TForm1::ShowPicture()
{
    SrcSignal->Draw(nullptr);
    m_pUi->SrcImage->update();
}

// ---- Palette view ----

void TForm1::PaintBox1Paint(QPainter& canvas)
{
    const TPaletteGeometry geometry(m_pUi->PaintBox1->width(), m_pUi->PaintBox1->height());
    canvas.fillRect(geometry.Background(), Qt::white);
    canvas.setPen(Qt::black);
    canvas.setBackgroundMode(Qt::OpaqueMode);
    canvas.setBackground(Qt::white);
    for (int slot = 0; slot < ColorTable.ColorCount; ++slot) {
        canvas.fillRect(geometry.Swatch(slot), ToQColor(ColorTable.Tones[slot].GetColor()));
        DrawPaletteLabel(canvas, slot, geometry.LabelOrigin(slot));
    }
}

void TForm1::DrawPaletteLabel(QPainter& canvas, int slot, const QPoint& origin) const
{
    const QString label = QString::fromStdString(LabelText(ColorTable.Tones[slot], DecimalSeparator()));
    canvas.drawText(origin + QPoint(0, canvas.fontMetrics().ascent()), label);
}

void TForm1::PaintBox1MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int, int y)
{
    if (!m_pColPropForm)
        return;
    const TPaletteGeometry geometry(m_pUi->PaintBox1->width(), m_pUi->PaintBox1->height());
    const int row = geometry.RowAt(y, ColorTable.ColorCount);
    if (row < 0)
        return;
    m_pColPropForm->LoadTone(ColorTable.Tones[row]);
    // The dialog never changes a colour, so only the row's label is drawn again.
    if (m_pColPropForm->exec() == TColPropForm::mrOk) {
        m_pUi->PaintBox1->repaint(geometry.LabelArea(row));
        ShowTonesInSpectrum();
    }
}

void TForm1::NoteStepEditChange()
{
    const int step = StrToInt(TextOf(m_pUi->NoteStepEdit));
    AssignNotes(step, ColorTable.Tones.data(), kColorTableSize);
    m_pUi->PaintBox1->repaint();
    ShowTonesInSpectrum();
}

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

    TConversionInput input;
    ConversionCallbacks callbacks;
    callbacks.OnColumn = [progress] { progress->setValue(progress->value() + 1); };
    callbacks.ShouldStop = [&input] { return input.PollEscape(); };
    const ConversionResult result = ConvertPicture(SrcSignal->GetBitmap()->Canvas(), SrcSignal->GetWidth(),
                                                   SrcSignal->GetHeight(), ColorTable, durationS, rangeDb, callbacks);
    input.Release();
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
    m_pUi->PlayButton->setEnabled(true);
    m_pUi->SaveButton->setEnabled(true);
    ResSignal->Draw(nullptr);
    m_pUi->ResImage->update();
    ShowSoundInSpectrum();
}

void TForm1::StopSound()
{
    if (ResSignal)
        ResSignal->Stop();
}

// ---- Spectrum ----

void TForm1::ShowSpectrum()
{
    if (!m_pSpectrumForm)
        m_pSpectrumForm = new TSpectrumForm(this);
    const bool wasVisible = m_pSpectrumForm->isVisible();
    m_pSpectrumForm->show();
    m_pSpectrumForm->raise();
    m_pSpectrumForm->activateWindow();
    if (!wasVisible) {
        ShowSoundInSpectrum();
        ShowTonesInSpectrum();
    }
}

// A hidden spectrum window is brought up to date when it is shown again.
void TForm1::ShowSoundInSpectrum()
{
    if (!m_pSpectrumForm || !m_pSpectrumForm->isVisible())
        return;
    if (ResSignal && ResSignal->HasFormat())
        m_pSpectrumForm->ShowSound(ResSignal->Samples(), ResSignal->SampleCount(),
                                   static_cast<int>(ResSignal->Format().SamplesPerSec));
    else
        m_pSpectrumForm->ShowSound(nullptr, 0, 0);
}

void TForm1::ShowTonesInSpectrum()
{
    if (m_pSpectrumForm && m_pSpectrumForm->isVisible())
        m_pSpectrumForm->ShowTones(ColorTable);
}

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
    } else {
        playing = ResSignal->Play(&m_WaveOutTarget);
    }
    ShowPlaying(playing);
}

// A stop by the button brings one more done message, which only leaves the button at "&Play".
void TForm1::MMWomDone()
{
    RunHandler([this] { PlayButtonClick(nullptr); });
}

// The hint is kept where a status bar would show it; the window has none, so, as the form
// sets it, the hint is stored but not shown.
void TForm1::ShowPlaying(bool playing)
{
    m_pUi->PlayButton->setText(playing ? QStringLiteral("Stop") : QStringLiteral("&Play"));
    playing ? m_pPlaybackCursor->Follow() : m_pPlaybackCursor->Remove();
    m_pUi->PlayButton->setStatusTip(playing ? QStringLiteral("Stop playback")
                                            : QStringLiteral("Play the sound been created"));
}

// ---- Saving, About and closing ----

void TForm1::SaveButtonClick()
{
    if (!ResSignal)
        return;
    if (SaveDialog1->exec() != QDialog::Accepted || SaveDialog1->selectedFiles().isEmpty())
        return;
    const std::string path = QFile::encodeName(SaveDialog1->selectedFiles().front()).toStdString();
    const std::optional<SoundFileKind> kind = EncodedKindForPath(path);
    // Without a sound the WAV writer says so, whatever the name.
    if (!kind || !ResSignal->HasFormat()) {
        ResSignal->Save(path.c_str());
        return;
    }
    const std::span<const short> samples(ResSignal->Samples(), static_cast<std::size_t>(ResSignal->SampleCount()));
    if (std::optional<std::string> error = SaveSoundFile(path, *kind, samples, kSampleRateHz))
        ShowErrorBox(*error, MessageBoxOwner::Application);
}

void TForm1::AboutButtonClick()
{
    if (m_pHelpForm)
        m_pHelpForm->exec();
}

void TForm1::CloseButtonClick()
{
    close();
}

bool TForm1::FormCloseQuery()
{
    return ShowMessageBox({"Are you sure you want to close the program?", "Sonopix", MessageBoxButtons::YesNo,
                           MessageBoxIcon::Question, MessageBoxOwner::MainWindow}) == IDYES;
}

void TForm1::closeEvent(QCloseEvent* event)
{
    bool canClose = false;
    RunHandler([&] { canClose = FormCloseQuery(); });
    event->setAccepted(canClose);
}
