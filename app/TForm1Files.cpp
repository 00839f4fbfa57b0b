#include "TForm1.h"

#include "ExceptionDisplay.h"
#include "TFileDialog.h"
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
#include <QLocale>
#include <QMimeData>

#include <cctype>

// The file handlers of the main window: the Open and Save dialogs, opening pictures and sounds
// (also by dropping them), saving the sound and the recent files.

namespace {

const QString kBitmapsFilter = QStringLiteral("Bitmaps (*.bmp)");
// Every format that the bitmap reader and the picture library read.
const QString kPicturesFilter =
    QStringLiteral("All pictures (*.bmp *.jpg *.jpeg *.png *.webp *.tif *.tiff *.gif *.heic *.heif)");
const QString kSoundsFilter = QStringLiteral("Sounds (*.wav *.wave)");
const QString kAllFilesFilter = QStringLiteral("All files (*)");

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
    connect(SaveDialog1, &QFileDialog::filterSelected, SaveDialog1, [this](const QString& filter) {
        SaveDialog1->setDefaultSuffix(filter.section(QStringLiteral("*."), 1).section(QLatin1Char(')'), 0, 0));
    });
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

// A file that cannot be read leaves the picture, the sound and the caption as they were.
bool TForm1::OpenPicture(const QString& path, const std::string& shownName)
{
    const std::optional<PictureLoadError> error =
        m_Document.OpenPicture(QFile::encodeName(path).toStdString(), shownName);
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
    ShowMessageBox({"Could not open " + name + "\n\n" + AsSentence(reason), "Sonopix", MessageBoxButtons::Ok,
                    MessageBoxIcon::Warning, MessageBoxOwner::MainWindow});
}

// The sound's reader says what is wrong with a file it cannot load; the window shows it.
bool TForm1::OpenSound(const QString& path)
{
    const std::optional<std::string> error = m_Document.LoadSound(QFile::encodeName(path).toStdString());
    if (error && !error->empty())
        ShowErrorBox(*error);
    return !error;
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
    m_Document.GetPicture()->UpdateHint(m_pSrcImageHint.get());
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
    if (std::optional<std::string> error = m_Document.SaveSound(QFile::encodeName(chosen).toStdString()))
        ShowErrorBox(*error, MessageBoxOwner::Application);
}

QString TForm1::ProposedSoundName() const
{
    if (m_Document.GetPath().empty())
        return QStringLiteral("Sonopix.wav");
    return QFileInfo(OpenedPath()).completeBaseName() + QStringLiteral(".wav");
}

void TForm1::ShowRecentFiles()
{
    m_pMenu->ShowRecentFiles(m_FileHistory.RecentFiles());
}
