#include "TForm1.h"

#include "ExceptionDisplay.h"
#include "TFileDialog.h"
#include "TMainMenu.h"
#include "TMusicTools.h"
#include "audio/PlayableWaveSignal.h"
#include "core/LibraryError.h"
#include "core/TBitmap.h"
#include "formats/soundfile/SoundFileSave.h"
#include "formats/wav/WaveFileLoad.h"
#include "media/PictureSignal.h"
#include "media/WaveSignal.h"
#include "palette/census/ColorCensus.h"
#include "platform/MessageBox.h"
#include "qt/TWidgetControl.h"
#include "ui_TForm1.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QMimeData>

#include <cctype>
#include <new>

// The file handlers of the main window: the Open and Save dialogs, opening pictures and sounds
// (also by dropping them), saving the sound and the recent files.

namespace {

const QString kBitmapsFilter = QStringLiteral("Bitmaps (*.bmp)");
// Every format that the bitmap reader and the picture library read.
const QString kPicturesFilter =
    QStringLiteral("All pictures (*.bmp *.jpg *.jpeg *.png *.webp *.tif *.tiff *.gif *.heic *.heif *.avif)");
const QString kSoundsFilter = QStringLiteral("Sounds (*.wav *.wave)");
const QString kAllFilesFilter = QStringLiteral("All files (*)");

const char* const kUnsavedOpenQuestion =
    "The converted sound has not been saved.\nAre you sure you want to open another file?";

// The busy cursor while a file is read and counted, which takes a while for a large picture.
class TBusyCursor {
public:
    TBusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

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
}

// ---- Opening pictures and sounds ----

// Asked before anything that would replace the sound: No keeps the window as it is.
bool TForm1::MayReplaceSound() const
{
    if (!m_bUnsavedSound)
        return true;
    const MessageBoxRequest question{kUnsavedOpenQuestion, "Sonopix", MessageBoxButtons::YesNo, MessageBoxIcon::Question,
                                     MessageBoxOwner::MainWindow, IDNO};
    return ShowMessageBox(question) == IDYES;
}

void TForm1::OpenButtonClick()
{
    QString path;
    const QString filter = m_PictureFilter.isEmpty() ? kBitmapsFilter : m_PictureFilter;
    if (MayReplaceSound() && ChooseFileToOpen(filter, path, QStringLiteral("bmp")))
        OpenFile(path);
}

void TForm1::OpenSoundClick()
{
    QString path;
    if (MayReplaceSound() && ChooseFileToOpen(kSoundsFilter, path, QStringLiteral("wav")))
        OpenFile(path);
}

void TForm1::RecentFileClick(const QString& path)
{
    if (!MayReplaceSound())
        return;
    if (!OpenFile(path)) {
        m_FileHistory.Forget(path);
        ShowRecentFiles();
    }
}

bool TForm1::ChooseFileToOpen(const QString& filter, QString& path, const QString& defaultSuffix)
{
    OpenDialog1->setDirectory(m_FileHistory.LastFolder());
    OpenDialog1->selectNameFilter(filter);
    OpenDialog1->setDefaultSuffix(defaultSuffix);
    OpenDialog1->ForgetSelection();
    if (OpenDialog1->exec() != QDialog::Accepted || OpenDialog1->selectedFiles().isEmpty())
        return false;
    path = OpenDialog1->selectedFiles().front();
    // Open picture keeps the filter chosen last; Open sound always starts with sounds.
    if (defaultSuffix == QLatin1String("bmp"))
        m_PictureFilter = OpenDialog1->selectedNameFilter();
    return true;
}

// Only a file that opened becomes the last folder and a recent file.
bool TForm1::OpenFile(const QString& path)
{
    const bool opened = IsSoundFileName(path) ? OpenSound(path) : OpenPicture(path, QFile::encodeName(path).toStdString());
    if (opened) {
        m_FileHistory.Remember(path);
        m_FileHistory.SetLastFolderOf(path);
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
    std::string failure;
    {
        const TBusyCursor busy;
        failure = LoadPicture(*picture, path);
    }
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

// A drag that the drop would refuse shows the no-drop cursor from the start.
void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls() && !DroppedBitmap(event->mimeData()->urls()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

QString TForm1::DroppedBitmap(const QList<QUrl>& files)
{
    const QString path = files.size() == 1 && files.front().isLocalFile() ? files.front().toLocalFile() : QString();
    return PictureSignal::IsBitmapFileName(QFile::encodeName(path).constData()) ? path : QString();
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
    const QString path = DroppedBitmap(files);
    // Dropped names are shown in upper case; the file itself is read from its real path, which
    // a case-sensitive file system would not find upper-cased.
    const QByteArray shownName = QFile::encodeName(QLocale().toUpper(path));
    if (path.isEmpty()) {
        MessageBeep();
        return;
    }
    if (!MayReplaceSound() || !OpenPicture(path, shownName.toStdString()))
        return;
    m_FileHistory.Remember(path);
    m_FileHistory.SetLastFolderOf(path);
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
    DescribeMedia();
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

void TForm1::DescribeMedia()
{
    const bool picture = SrcSignal && SrcSignal->GetWidth() > 0 && SrcSignal->GetHeight() > 0;
    m_pUi->SrcImage->setAccessibleDescription(
        picture ? QStringLiteral("%1, %2 × %3 pixels, %4 colours")
                      .arg(QFileInfo(m_OpenedPath).fileName())
                      .arg(SrcSignal->GetWidth())
                      .arg(SrcSignal->GetHeight())
                      .arg(ColorTable.ColorCount)
                : QStringLiteral("No picture"));
    const bool sound = HasSound() && ResSignal->Format().SamplesPerSec > 0;
    m_pUi->ResImage->setAccessibleDescription(
        sound ? QStringLiteral("The waveform of %1 s of sound")
                    .arg(QLocale().toString(double(ResSignal->SampleCount()) / ResSignal->Format().SamplesPerSec, 'f', 2))
              : QStringLiteral("No sound"));
}

void TForm1::ShowPicture()
{
    SrcSignal->Draw(nullptr);
    m_pUi->SrcImage->update();
    DescribeMedia();
}

void TForm1::ShowSound()
{
    ResSignal->Draw(nullptr);
    m_pUi->ResImage->update();
    DescribeMedia();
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
    if (m_pMusicTools)
        m_pMusicTools->UpdateActions();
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
    if (!SaveSound(QFile::encodeName(chosen).toStdString()))
        return;
    m_bUnsavedSound = false;
    m_FileHistory.SetLastFolderOf(chosen);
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

// With the extension of the file type chosen last in the dialog, ".wav" at first.
QString TForm1::ProposedSoundName() const
{
    const QString base = m_OpenedPath.isEmpty() ? QStringLiteral("Sonopix") : QFileInfo(m_OpenedPath).completeBaseName();
    QString suffix = TFileDialog::SuffixOf(SaveDialog1->selectedNameFilter());
    if (suffix.isEmpty())
        suffix = QStringLiteral("wav");
    return base + QLatin1Char('.') + suffix;
}

void TForm1::ShowRecentFiles()
{
    m_pMenu->ShowRecentFiles(m_FileHistory.RecentFiles());
}
