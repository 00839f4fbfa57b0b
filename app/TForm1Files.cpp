#include "TForm1.h"

#include "ExceptionDisplay.h"
#include "TConversionInput.h"
#include "TFileDialog.h"
#include "TWindowWait.h"
#include "TMainMenu.h"
#include "formats/wav/WaveFileLoad.h"
#include "media/PictureSignal.h"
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

// The dialogs are made when first shown: each lists its folder and watches it for changes from
// the moment it exists, which cost the start-up a third of its time for dialogs most runs never
// show.
TFileDialog& TForm1::OpenDialog()
{
    if (OpenDialog1)
        return *OpenDialog1;
    OpenDialog1 = new TFileDialog(this, {kBitmapsFilter, kPicturesFilter, kSoundsFilter, kAllFilesFilter},
                                  QStringLiteral("bmp"));
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    return *OpenDialog1;
}

TFileDialog& TForm1::SaveDialog()
{
    if (SaveDialog1)
        return *SaveDialog1;
    SaveDialog1 = new TFileDialog(this, {QStringLiteral("Wave files (*.wav)")}, QStringLiteral("wav"));
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    // WAV stays the first and chosen filter; the others are written through libsndfile.
    SaveDialog1->setNameFilters({QStringLiteral("Wave files (*.wav)"), QStringLiteral("FLAC files (*.flac)"),
                                 QStringLiteral("Ogg Vorbis files (*.ogg)"), QStringLiteral("Opus files (*.opus)"),
                                 QStringLiteral("MP3 files (*.mp3)")});
    return *SaveDialog1;
}

// ---- Opening pictures and sounds ----

// Asked before anything that would replace the sound: No keeps the window as it is.
bool TForm1::MayReplaceSound() const
{
    if (!m_Document.IsUnsaved())
        return true;
    const MessageBoxRequest question{kUnsavedOpenQuestion, "Sonopix", MessageBoxButtons::YesNo, MessageBoxIcon::Question,
                                     MessageBoxOwner::MainWindow, AnswerNo};
    return ShowMessageBox(question) == AnswerYes;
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
    TFileDialog& dialog = OpenDialog();
    dialog.setDirectory(m_FileHistory.LastFolder());
    dialog.selectNameFilter(filter);
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.ForgetSelection();
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    path = dialog.selectedFiles().front();
    // Open picture keeps the filter chosen last; Open sound always starts with sounds.
    if (defaultSuffix == QLatin1String("bmp"))
        m_PictureFilter = dialog.selectedNameFilter();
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

// A file that cannot be read leaves the picture, the sound and the caption as they were.
// The picture is read and counted off the window's thread, which paints meanwhile and holds
// the user's input back until the picture is there, as during a conversion.
bool TForm1::OpenPicture(const QString& path, const std::string& shownName)
{
    // What was held back is handed out when this returns, after any message.
    TConversionInput input;
    std::optional<PictureLoadError> error;
    {
        const TBusyCursor busy;
        PictureRequest request = m_Document.RequestPicture(QFile::encodeName(path).toStdString(), shownName);
        PictureRead read;
        TWindowWait::Run([&] { read = ReadPicture(std::move(request)); }, m_pUi->ProgressBar1);
        input.Release();
        error = m_Document.TakePicture(std::move(read));
    }
    if (error) {
        ShowOpenFailure(path, error->Reason.empty() ? "the picture has no pixels" : error->Reason);
        return false;
    }
    ShowPictureWarning(m_Document.GetPicture()->GetLoadWarning());
    return true;
}

void TForm1::ShowOpenFailure(const QString& path, const std::string& reason)
{
    const std::string name = QFile::encodeName(QDir::toNativeSeparators(path)).toStdString();
    // Every refusal of the window is one kind of box: an error, titled so, over the window.
    ShowErrorBox("Could not open " + name + "\n\n" + AsSentence(reason), MessageBoxOwner::MainWindow);
}

// The sound's reader says what is wrong with a file it cannot load; the window shows it.
bool TForm1::OpenSound(const QString& path)
{
    const std::optional<std::string> error = m_Document.LoadSound(QFile::encodeName(path).toStdString());
    if (error && !error->empty())
        ShowErrorBox(*error, MessageBoxOwner::MainWindow);
    return !error;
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
    m_Document.GetPicture()->UpdateHint(m_pSrcImageHint.get());
}

// ---- Saving, About and closing ----

void TForm1::SaveButtonClick()
{
    if (!HasSound())
        return;
    TFileDialog& dialog = SaveDialog();
    dialog.setDirectory(m_FileHistory.LastFolder());
    dialog.selectFile(ProposedSoundName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString chosen = dialog.selectedFiles().front();
    if (std::optional<std::string> error = m_Document.SaveSound(QFile::encodeName(chosen).toStdString())) {
        ShowErrorBox(*error, MessageBoxOwner::MainWindow);
        return;
    }
    m_FileHistory.SetLastFolderOf(chosen);
}

// With the extension of the file type chosen last in the dialog, ".wav" at first.
QString TForm1::ProposedSoundName() const
{
    const QString base =
        m_Document.GetPath().empty() ? QStringLiteral("Sonopix") : QFileInfo(OpenedPath()).completeBaseName();
    QString suffix = SaveDialog1 ? TFileDialog::SuffixOf(SaveDialog1->selectedNameFilter()) : QString();
    if (suffix.isEmpty())
        suffix = QStringLiteral("wav");
    return base + QLatin1Char('.') + suffix;
}

void TForm1::ShowRecentFiles()
{
    m_pMenu->ShowRecentFiles(m_FileHistory.RecentFiles());
}
