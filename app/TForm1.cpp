#include "TForm1.h"

#include "ExceptionDisplay.h"
#include "ProgramIcon.h"
#include "TColPropForm.h"
#include "TConversionInput.h"
#include "TFileDialog.h"
#include "THelpForm.h"
#include "TMainMenu.h"
#include "TMusicTools.h"
#include "TPaletteGeometry.h"
#include "TPlaybackCursor.h"
#include "TSpectrumForm.h"
#include "audio/PlayableWaveSignal.h"
#include "core/LibraryError.h"
#include "core/NumberText.h"
#include "core/StrToInt.h"
#include "core/TBitmap.h"
#include "formats/soundfile/SoundFileSave.h"
#include "formats/wav/WaveFileLoad.h"
#include "media/PictureSignal.h"
#include "media/WaveSignal.h"
#include "palette/census/ColorCensus.h"
#include "platform/MessageBox.h"
#include "qt/DecimalSeparator.h"
#include "qt/TWidgetControl.h"
#include "synth/ImageToSound.h"
#include "ui_TForm1.h"

#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QShortcut>

#include <algorithm>
#include <cctype>
#include <new>

namespace {

constexpr int kSampleRateHz = 44100;

const QString kBitmapsFilter = QStringLiteral("Bitmaps (*.bmp)");
// Every format that the bitmap reader and the picture library read.
const QString kPicturesFilter =
    QStringLiteral("All pictures (*.bmp *.jpg *.jpeg *.png *.webp *.tif *.tiff *.gif *.heic *.heif)");
const QString kSoundsFilter = QStringLiteral("Sounds (*.wav *.wave)");
const QString kAllFilesFilter = QStringLiteral("All files (*)");

const char* const kCloseQuestion = "Are you sure you want to close the program?";
const char* const kUnsavedCloseQuestion =
    "The converted sound has not been saved.\nAre you sure you want to close the program?";

QColor ToQColor(TColor color)
{
    return QColor(RedOf(color), GreenOf(color), BlueOf(color));
}

std::string TextOf(const QLineEdit* edit)
{
    return edit->text().toStdString();
}

bool IsSoundFileName(const QString& path)
{
    return IsWaveFileName(QFile::encodeName(path).toStdString());
}

// A reason as the libraries give it ("the file is empty") as a sentence of the message.
std::string AsSentence(std::string reason)
{
    if (reason.empty())
        return reason;
    reason[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(reason[0])));
    if (reason.back() != '.')
        reason += '.';
    return reason;
}

} // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent), m_pUi(std::make_unique<Ui::TForm1>())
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
    CreateMenu();
    // The form keeps its size below the menu bar; the window grows by the bar's height.
    const QSize client = m_pUi->ClientArea->minimumSize();
    setFixedSize(client.width(), menuBar()->heightForWidth(client.width()) + client.height());
    move(200, 108);
    m_pUi->UpDown2->SetAssociate(m_pUi->NoteStepEdit);
    m_pUi->UpDown1->SetAssociate(m_pUi->RangeEdit);
    m_pUi->PaintBox1->setFocusPolicy(Qt::TabFocus);
    m_pSrcImageHint = std::make_unique<TWidgetControl>(m_pUi->SrcImage);
    CreateDialogs();
    CreateMusicTools();
    m_pPlaybackCursor = new TPlaybackCursor(m_pUi->ResImage, [this] { return ResSignal.get(); });
    m_pUi->OpenButton->setFocus();
}

void TForm1::CreateDialogs()
{
    OpenDialog1 = new TFileDialog(this, {kBitmapsFilter, kPicturesFilter, kSoundsFilter, kAllFilesFilter},
                                  QStringLiteral("bmp"));
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);

    SaveDialog1 = new TFileDialog(this, {QStringLiteral("Wave files (*.wav)")}, QStringLiteral("wav"));
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    // WAV stays the first and chosen filter; the others are written through libsndfile.
    SaveDialog1->setNameFilters({QStringLiteral("Wave files (*.wav)"), QStringLiteral("FLAC files (*.flac)"),
                                 QStringLiteral("Ogg Vorbis files (*.ogg)"), QStringLiteral("Opus files (*.opus)"),
                                 QStringLiteral("MP3 files (*.mp3)")});
    connect(SaveDialog1, &QFileDialog::filterSelected, SaveDialog1, [this](const QString& filter) {
        SaveDialog1->setDefaultSuffix(filter.section(QStringLiteral("*."), 1).section(QLatin1Char(')'), 0, 0));
    });
}

void TForm1::CreateMenu()
{
    m_pMenu = new TMainMenu(menuBar());
    menuBar()->setObjectName(QStringLiteral("MenuBar"));
    ShowRecentFiles();
    UpdateSoundControls();
}

void TForm1::CreateMusicTools()
{
    TMusicContext context;
    context.Table = [this]() -> ::ColorTable& { return ColorTable; };
    context.Picture = [this] { return SrcSignal.get(); };
    context.Sound = [this] { return ResSignal.get(); };
    context.DurationS = [this] { return ReadTypedSetting(TextOf(m_pUi->DurationEdit), DecimalSeparator()); };
    context.RangeDb = [this] { return ReadTypedSetting(TextOf(m_pUi->RangeEdit), DecimalSeparator()); };
    context.PictureName = [this] { return QFileInfo(m_OpenedPath).completeBaseName(); };
    context.TonesChanged = [this] { m_pUi->PaintBox1->repaint(); };
    m_pMusicTools = new TMusicTools(this, std::move(context));

    for (QAction* tool : {m_pMusicTools->ScaleAction, m_pMusicTools->LoadMappingAction,
                          m_pMusicTools->LoadMappingByColourAction, m_pMusicTools->SaveMappingAction})
        m_pMenu->AddTonesTool(tool);
    for (QAction* export_ : {m_pMusicTools->SaveStemsAction, m_pMusicTools->ExportMidiAction})
        m_pMenu->AddFileExport(export_);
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
    // Space plays and stops wherever the focus is, but for a text box, which takes its blanks.
    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), this);
    connect(space, &QShortcut::activated, m_pUi->PlayButton, &QAbstractButton::click);

    connect(m_pUi->ResImage, &TImage::DblClick, this, [this] { RunHandler([this] { ShowSpectrum(); }); });
    connect(m_pUi->PaintBox1, &TPaintBox::Paint, this, &TForm1::PaintBox1Paint);
    connect(m_pUi->PaintBox1, &TPaintBox::MouseDown, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
                RunHandler([&] { PaintBox1MouseDown(button, shift, x, y); });
            });
    connect(m_pUi->PaintBox1, &TPaintBox::KeyDown, this, [this](int key, Qt::KeyboardModifiers shift) {
        RunHandler([&] { PaintBox1KeyDown(key, shift); });
    });
    // Every change of the text counts, typed or made by the arrows.
    connect(m_pUi->NoteStepEdit, &QLineEdit::textChanged, this, [this] { RunHandler([this] { NoteStepEditChange(); }); });
    ConnectMenu();
}

void TForm1::ConnectMenu()
{
    ConnectAction(m_pMenu->OpenPictureAction, &TForm1::OpenButtonClick);
    ConnectAction(m_pMenu->OpenSoundAction, &TForm1::OpenSoundClick);
    ConnectAction(m_pMenu->SaveSoundAction, &TForm1::SaveButtonClick);
    ConnectAction(m_pMenu->QuitAction, &TForm1::CloseButtonClick);
    ConnectAction(m_pMenu->NoteStepAction, &TForm1::NoteStepClick);
    ConnectAction(m_pMenu->SpectrumAction, &TForm1::ShowSpectrum);
    ConnectAction(m_pMenu->AboutAction, &TForm1::AboutButtonClick);
    connect(m_pMenu, &TMainMenu::RecentFileChosen, this,
            [this](const QString& path) { RunHandler([&] { RecentFileClick(path); }); });
}

void TForm1::ConnectClick(QAbstractButton* button, void (TForm1::*handler)())
{
    connect(button, &QAbstractButton::clicked, this, [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
}

void TForm1::ConnectAction(QAction* action, void (TForm1::*handler)())
{
    connect(action, &QAction::triggered, this, [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
}

// ---- Opening pictures and sounds ----

void TForm1::OpenButtonClick()
{
    QString path;
    if (ChooseFileToOpen(kBitmapsFilter, path))
        OpenFile(path);
}

void TForm1::OpenSoundClick()
{
    QString path;
    if (ChooseFileToOpen(kSoundsFilter, path))
        OpenFile(path);
}

void TForm1::RecentFileClick(const QString& path)
{
    if (!OpenFile(path)) {
        m_FileHistory.Forget(path);
        ShowRecentFiles();
    }
}

bool TForm1::ChooseFileToOpen(const QString& filter, QString& path)
{
    OpenDialog1->setDirectory(m_FileHistory.LastFolder());
    OpenDialog1->selectNameFilter(filter);
    OpenDialog1->ForgetSelection();
    if (OpenDialog1->exec() != QDialog::Accepted || OpenDialog1->selectedFiles().isEmpty())
        return false;
    path = OpenDialog1->selectedFiles().front();
    m_FileHistory.SetLastFolderOf(path);
    return true;
}

bool TForm1::OpenFile(const QString& path)
{
    const bool opened = IsSoundFileName(path) ? OpenSound(path) : OpenPicture(path, QFile::encodeName(path).toStdString());
    if (opened) {
        m_FileHistory.Remember(path);
        ShowRecentFiles();
    }
    return opened;
}

// The file is read into a new object that draws nowhere yet: a file that cannot be read leaves
// the picture, the sound and the caption as they were.
bool TForm1::OpenPicture(const QString& path, const std::string& shownName)
{
    std::unique_ptr<PictureSignal> picture(new (std::nothrow) PictureSignal(nullptr));
    if (!picture) {
        setWindowTitle(QStringLiteral("Failed to load file."));
        return false;
    }
    const std::string failure = LoadPicture(*picture, path);
    if (!failure.empty()) {
        ShowOpenFailure(path, failure);
        return false;
    }
    if (!RecreateSignals(std::move(picture))) {
        setWindowTitle(QStringLiteral("Failed to load file."));
        return false;
    }
    m_OpenedPath = path;
    CountColors(shownName, SrcSignal->GetBitmap()->Canvas(), SrcSignal->GetWidth(), SrcSignal->GetHeight());
    m_pUi->ConvertButton->setEnabled(true);
    ShowPicture();
    return true;
}

std::string TForm1::LoadPicture(PictureSignal& picture, const QString& path) const
{
    try {
        picture.Load(QFile::encodeName(path).constData());
    } catch (const ELibraryError& error) {
        return error.what();
    }
    if (picture.GetWidth() == 0 || picture.GetHeight() == 0)
        return picture.GetLoadError().empty() ? "the picture has no pixels" : picture.GetLoadError();
    return {};
}

void TForm1::ShowOpenFailure(const QString& path, const std::string& reason)
{
    const std::string name = QFile::encodeName(QDir::toNativeSeparators(path)).toStdString();
    ShowMessageBox({"Could not open " + name + "\n\n" + AsSentence(reason), "Sonopix", MessageBoxButtons::Ok,
                    MessageBoxIcon::Warning, MessageBoxOwner::MainWindow});
}

// The sound's own reader says what is wrong with a file it cannot load.
bool TForm1::OpenSound(const QString& path)
{
    std::unique_ptr<PlayableWaveSignal> sound(new (std::nothrow) PlayableWaveSignal(nullptr));
    if (!sound) {
        setWindowTitle(QStringLiteral("Failed to load file."));
        return false;
    }
    sound->Load(QFile::encodeName(path).constData());
    if (!sound->HasFormat())
        return false;
    if (!RecreateSignals(nullptr, std::move(sound))) {
        setWindowTitle(QStringLiteral("Failed to load file."));
        return false;
    }
    m_OpenedPath = path;
    // No picture, so no colours: the palette is empty until the next picture.
    ColorTable.ColorCount = 0;
    m_pUi->PaintBox1->repaint();
    ShowTonesInSpectrum();
    setWindowTitle(QStringLiteral("Sonopix: ") + QFileInfo(path).fileName());
    m_pUi->ConvertButton->setEnabled(false);
    ShowSound();
    return true;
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
    const QString path = files.size() == 1 && files.front().isLocalFile() ? files.front().toLocalFile() : QString();
    // Dropped names are shown in upper case; the file itself is read from its real path, which
    // a case-sensitive file system would not find upper-cased.
    const QByteArray shownName = QFile::encodeName(QLocale().toUpper(path));
    if (path.isEmpty() || !PictureSignal::IsBitmapFileName(shownName.constData())) {
        MessageBeep();
        return;
    }
    if (!OpenPicture(path, shownName.toStdString()))
        return;
    m_FileHistory.Remember(path);
    ShowRecentFiles();
    activateWindow();
    raise();
    repaint();
    SrcSignal->UpdateHint(m_pSrcImageHint.get());
}

bool TForm1::RecreateSignals(std::unique_ptr<PictureSignal> picture, std::unique_ptr<PlayableWaveSignal> sound)
{
    SrcSignal.reset();
    SrcSignal = picture ? std::move(picture) : std::unique_ptr<PictureSignal>(new (std::nothrow) PictureSignal(nullptr));
    StopSound();
    ResSignal.reset();
    ResSignal = sound ? std::move(sound) : std::unique_ptr<PlayableWaveSignal>(new (std::nothrow) PlayableWaveSignal(nullptr));
    if (SrcSignal)
        SrcSignal->SetCanvas(&m_pUi->SrcImage->Canvas());
    if (ResSignal)
        ResSignal->SetCanvas(&m_pUi->ResImage->Canvas());
    m_bUnsavedSound = false;
    HideProgressText();
    if (SrcSignal)
        SrcSignal->Draw(nullptr);
    if (ResSignal)
        ResSignal->Draw(nullptr);
    m_pUi->SrcImage->update();
    m_pUi->ResImage->update();
    UpdateSoundControls();
    ShowSoundInSpectrum();
    return SrcSignal && ResSignal;
}

void TForm1::CountColors(const std::string& fileName, TCanvas& canvas, int width, int height)
{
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

void TForm1::ShowSound()
{
    ResSignal->Draw(nullptr);
    m_pUi->ResImage->update();
    UpdateSoundControls();
    ShowSoundInSpectrum();
}

bool TForm1::HasSound() const
{
    return ResSignal && ResSignal->SampleCount() > 0;
}

void TForm1::UpdateSoundControls()
{
    const bool sound = HasSound();
    m_pUi->PlayButton->setEnabled(sound);
    m_pUi->SaveButton->setEnabled(sound);
    m_pMenu->SaveSoundAction->setEnabled(sound);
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
    // The keyboard's row shows only while the view has the focus, as in a list.
    const int selected = SelectedRow();
    if (!m_pUi->PaintBox1->hasFocus() || selected < 0)
        return;
    const QPalette& colours = m_pUi->PaintBox1->palette();
    canvas.fillRect(geometry.LabelArea(selected), colours.highlight());
    canvas.setPen(colours.highlightedText().color());
    canvas.setBackground(colours.highlight());
    DrawPaletteLabel(canvas, selected, geometry.LabelOrigin(selected));
}

void TForm1::DrawPaletteLabel(QPainter& canvas, int slot, const QPoint& origin) const
{
    const QString label = QString::fromStdString(LabelText(ColorTable.Tones[slot], DecimalSeparator()));
    canvas.drawText(origin + QPoint(0, canvas.fontMetrics().ascent()), label);
}

void TForm1::PaintBox1MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int, int y)
{
    const TPaletteGeometry geometry(m_pUi->PaintBox1->width(), m_pUi->PaintBox1->height());
    const int row = geometry.RowAt(y, ColorTable.ColorCount);
    if (row < 0)
        return;
    m_nSelectedRow = row;
    OpenPaletteRow(row);
}

void TForm1::PaintBox1KeyDown(int key, Qt::KeyboardModifiers)
{
    const int selected = SelectedRow();
    if (selected < 0)
        return;
    switch (key) {
    case Qt::Key_Up:
        m_nSelectedRow = std::max(selected - 1, 0);
        break;
    case Qt::Key_Down:
        m_nSelectedRow = std::min(selected + 1, ColorTable.ColorCount - 1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OpenPaletteRow(selected);
        break;
    default:
        return;
    }
    m_pUi->PaintBox1->update();
}

int TForm1::SelectedRow() const
{
    if (ColorTable.ColorCount == 0)
        return -1;
    return std::clamp(m_nSelectedRow, 0, ColorTable.ColorCount - 1);
}

void TForm1::OpenPaletteRow(int row)
{
    if (!m_pColPropForm)
        return;
    const TPaletteGeometry geometry(m_pUi->PaintBox1->width(), m_pUi->PaintBox1->height());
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

void TForm1::NoteStepClick()
{
    m_pUi->NoteStepEdit->setFocus(Qt::ShortcutFocusReason);
    m_pUi->NoteStepEdit->selectAll();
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

void TForm1::HideProgressText()
{
    m_pUi->ProgressBar1->setTextVisible(false);
    m_pUi->ProgressBar1->setFormat(QStringLiteral("%p%"));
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

// "Sto&p" keeps the mnemonic of "&Play", so the key that started the sound stops it. The hint
// is kept where a status bar would show it; the window has none, so, as the form sets it, the
// hint is stored but not shown.
void TForm1::ShowPlaying(bool playing)
{
    m_pUi->PlayButton->setText(playing ? QStringLiteral("Sto&p") : QStringLiteral("&Play"));
    playing ? m_pPlaybackCursor->Follow() : m_pPlaybackCursor->Remove();
    m_pUi->PlayButton->setStatusTip(playing ? QStringLiteral("Stop playback")
                                            : QStringLiteral("Play the sound been created"));
}

// ---- Saving, About and closing ----

void TForm1::SaveButtonClick()
{
    if (!HasSound())
        return;
    SaveDialog1->setDirectory(m_FileHistory.LastFolder());
    SaveDialog1->selectFile(ProposedSoundName());
    if (SaveDialog1->exec() != QDialog::Accepted || SaveDialog1->selectedFiles().isEmpty())
        return;
    const QString chosen = SaveDialog1->selectedFiles().front();
    m_FileHistory.SetLastFolderOf(chosen);
    if (SaveSound(QFile::encodeName(chosen).toStdString()))
        m_bUnsavedSound = false;
}

// WAV through the sound's own writer, the other kinds by their names' extensions.
bool TForm1::SaveSound(const std::string& path)
{
    const std::optional<SoundFileKind> kind = EncodedKindForPath(path);
    if (!kind)
        return ResSignal->Save(path.c_str());
    const std::span<const short> samples(ResSignal->Samples(), static_cast<std::size_t>(ResSignal->SampleCount()));
    if (std::optional<std::string> error = SaveSoundFile(path, *kind, samples, static_cast<int>(ResSignal->Format().SamplesPerSec))) {
        ShowErrorBox(*error, MessageBoxOwner::Application);
        return false;
    }
    return true;
}

QString TForm1::ProposedSoundName() const
{
    if (m_OpenedPath.isEmpty())
        return QStringLiteral("Sonopix.wav");
    return QFileInfo(m_OpenedPath).completeBaseName() + QStringLiteral(".wav");
}

void TForm1::ShowRecentFiles()
{
    m_pMenu->ShowRecentFiles(m_FileHistory.RecentFiles());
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

// An Esc meant for a conversion that had just ended, then Enter, must not lose a new sound.
bool TForm1::FormCloseQuery()
{
    MessageBoxRequest question{kCloseQuestion, "Sonopix", MessageBoxButtons::YesNo, MessageBoxIcon::Question,
                               MessageBoxOwner::MainWindow};
    if (m_bUnsavedSound) {
        question.Text = kUnsavedCloseQuestion;
        question.DefaultAnswer = IDNO;
    }
    return ShowMessageBox(question) == IDYES;
}

void TForm1::closeEvent(QCloseEvent* event)
{
    bool canClose = false;
    RunHandler([&] { canClose = FormCloseQuery(); });
    event->setAccepted(canClose);
}
