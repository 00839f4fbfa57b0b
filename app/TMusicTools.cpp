/*
 * Runs the scale, mapping, stems, MIDI and fade commands on the window's document. Each action
 * passes through RunHandler to a method that asks with a dialog, then either changes the document
 * or writes files from its picture, tones and settings, and reports refusals and failures in a
 * message box. An observer on the document keeps the stems and MIDI actions enabled only while
 * there is a picture with pixels. The scale chosen last is remembered here, because a later MIDI
 * export passes it on if the tones still fit it.
 */
#include "TMusicTools.h"

#include "ExceptionDisplay.h"
#include "TFileDialog.h"
#include "TScaleForm.h"
#include "TStemsForm.h"
#include "music/ToneMappingFile.h"
#include "media/PictureSignal.h"
#include "document/Document.h"
#include "core/WholeFileSave.h"
#include "music/MidiScore.h"
#include "music/StemFiles.h"
#include "palette/ColorTable.h"
#include "platform/MessageBox.h"
#include "core/TBitmap.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QWidget>

namespace {

void ShowInformation(const std::string& text)
{
    ShowMessageBox({text, "Sonopix", MessageBoxButtons::Ok, MessageBoxIcon::Information, MessageBoxOwner::MainWindow});
}

void ShowError(const std::string& text)
{
    ShowErrorBox(text, MessageBoxOwner::MainWindow);
}

// Whether the used slots' notes still lie in the scale, which a later note step or mapping undoes;
// a slot's free frequency or its disabling keeps the scale's key.
bool InScale(const Scale& scale, const ColorTable& table)
{
    for (int slot = 0; slot < table.ColorCount; ++slot) {
        const TColorTone& tone = table.Tones[slot];
        // Disabled slots and free frequencies are skipped, and one enabled note outside the scale
        // is enough to fail. A table without enabled notes passes.
        if (tone.Enabled && tone.IsNote && !scale.Contains(tone.Note))
            return false;
    }
    return true;
}

std::string PathOf(const QString& path)
{
    // Also used for the picture's bare name, which PictureName decoded from the document's path;
    // encoding it again gives the stems and the score the same form as the paths.
    return QFile::encodeName(path).toStdString();
}

// The fade's range is the command line's --fade: 0 (none) to a minute.
constexpr int kLongestFadeMs = 60000;
const QString kMappingFilter = QStringLiteral("Tone mappings (*.toml)");

// Made when asked for and gone after: its label is laid out only once it is shown.
void SetUpFadeDialog(QInputDialog& dialog, int fadeMs)
{
    dialog.setObjectName(QStringLiteral("FadeDialog"));
    dialog.setWindowTitle(QStringLiteral("Fade ends"));
    dialog.setLabelText(QStringLiteral("Fade the sound in and out over (ms, 0 for none):"));
    dialog.setInputMode(QInputDialog::IntInput);
    dialog.setIntRange(0, kLongestFadeMs);
    dialog.setIntStep(10);
    // The dialog keeps the value within the range set above: a fade of 90000 ms would open as
    // 60000.
    dialog.setIntValue(fadeMs);
}

} // namespace

TMusicTools::TMusicTools(QWidget* window, Document& document)
    : QObject(window), m_pWindow(window), m_Document(document)
{
    ScaleAction = MakeAction("ScaleAction", QStringLiteral("&Scale…"), [this] { ChooseScale(); });
    LoadMappingAction = MakeAction("LoadMappingAction", QStringLiteral("&Load mapping…"), [this] { LoadMapping(false); });
    LoadMappingByColourAction = MakeAction("LoadMappingByColourAction", QStringLiteral("Load mapping by &colour…"),
                                           [this] { LoadMapping(true); });
    SaveMappingAction = MakeAction("SaveMappingAction", QStringLiteral("Sa&ve mapping…"), [this] { SaveMapping(); });
    SaveStemsAction = MakeAction("SaveStemsAction", QStringLiteral("Save s&tems…"), [this] { SaveStems(); });
    ExportMidiAction = MakeAction("ExportMidiAction", QStringLiteral("Export &MIDI…"), [this] { ExportMidi(); });
    FadeAction = MakeAction("FadeAction", QStringLiteral("&Fade ends…"), [this] { ChooseFade(); });

    // Sets the state for a picture that is already there, as the observer below hears only of
    // later changes.
    UpdateActions();
    m_nObserver = m_Document.Observe([this](DocumentChange change) {
        // The two actions depend on the picture alone, so changes of tones, settings or sound are
        // passed over.
        if (change == DocumentChange::Picture)
            UpdateActions();
    });
}

TMusicTools::~TMusicTools()
{
    // The observer's callback holds this object's address and must not outlive it. The document is
    // held by reference, so it has to outlive this object.
    m_Document.Forget(m_nObserver);
}

QAction* TMusicTools::MakeAction(const char* name, const QString& text, std::function<void()> handler)
{
    auto* action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(name));
    // The connection keeps its own copy of the handler, so callers can pass a temporary lambda.
    connect(action, &QAction::triggered, this, [handler] { RunHandler(handler); });
    return action;
}

// Made when first used, as the window's own dialogs are: a file dialog watches its folder from
// the moment it exists.
QFileDialog* TMusicTools::FileDialog(QFileDialog*& made, const char* name, const QString& filter, bool save)
{
    // The parameter refers to the caller's own member, so each command keeps a separate dialog.
    // Name, filter and mode count only on the first call; later calls return the dialog as it was
    // made.
    if (made)
        return made;
    // The window's own file dialog, which closes its completion list as it closes.
    auto* dialog = new TFileDialog(m_pWindow, {filter}, TFileDialog::SuffixOf(filter));
    made = dialog;
    dialog->setObjectName(QString::fromLatin1(name));
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    return dialog;
}

// The dialogs are made when first shown, and keep what was chosen in them for the next showing:
// making them all at start-up took a sixth of the window's start.
TScaleForm& TMusicTools::ScaleForm()
{
    if (!m_pScaleForm)
        m_pScaleForm = new TScaleForm(m_pWindow);
    return *m_pScaleForm;
}

TStemsForm& TMusicTools::StemsForm()
{
    if (!m_pStemsForm)
        m_pStemsForm = new TStemsForm(m_pWindow);
    return *m_pStemsForm;
}

bool TMusicTools::SelectFile(QFileDialog* dialog, QString& path)
{
    // On a cancel, or with nothing selected, path is left as it was, so callers must test the
    // result before they use it.
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return false;
    path = dialog->selectedFiles().front();
    return true;
}

void TMusicTools::ChooseScale()
{
    if (ScaleForm().exec() != QDialog::Accepted)
        return;
    const ScaleChoice choice = ScaleForm().Choice();
    m_Document.AssignScale(choice.Notes, choice.LowestNote, choice.HighestNote);
    // Kept for ExportMidi, which tests it against the tones again, since they can change after
    // this.
    m_LastScale = choice.Notes;
}

void TMusicTools::LoadMapping(bool byColour)
{
    QString path;
    if (!SelectFile(FileDialog(m_pMappingOpenDialog, "MappingOpenDialog", kMappingFilter, false), path))
        return;
    const MappingRead read = ToneMappingFile::Load(PathOf(path));
    if (!read.Mapping) {
        ShowError(*read.Error);
        return;
    }
    // Refused before ApplyMapping is called, so the document stays as it was. The same file loads
    // through the by-colour command.
    if (read.Mapping->ColorsOnly && !byColour) {
        ShowError(PathOf(path) + ": holds colours and their tones only; load it by colour.");
        return;
    }
    // Zero is reported as information and not as an error: the file was read properly, but nothing
    // in it matched.
    if (m_Document.ApplyMapping(*read.Mapping, byColour) == 0)
        ShowInformation("None of the picture's colours is in the mapping; the tones stay as they were.");
}

void TMusicTools::SaveMapping()
{
    QFileDialog* dialog = FileDialog(m_pMappingSaveDialog, "MappingSaveDialog", kMappingFilter, true);
    // Suggested anew at each showing, as the dialog is kept while the picture may have changed in
    // between.
    dialog->selectFile(PictureName());
    QString path;
    if (!SelectFile(dialog, path))
        return;
    if (std::optional<std::string> error = ToneMappingFile::Save(MappingOf(m_Document.GetTable()), PathOf(path)))
        ShowError(*error);
}

QString TMusicTools::PictureName() const
{
    // Only the last suffix is dropped: "sea.v2.bmp" gives "sea.v2".
    return QFileInfo(QFile::decodeName(QByteArray::fromStdString(m_Document.GetPath()))).completeBaseName();
}

PictureSignal* TMusicTools::ShownPicture() const
{
    PictureSignal* picture = m_Document.GetPicture();
    // Callers go on to GetBitmap()->Canvas() and pass both sides without testing them, so a
    // picture lacking a bitmap or with a side of 0 counts as none.
    const bool hasPixels = picture && picture->GetBitmap() && picture->GetWidth() > 0 && picture->GetHeight() > 0;
    return hasPixels ? picture : nullptr;
}

void TMusicTools::ChooseFade()
{
    // A copy, so that a cancel changes nothing; on OK the whole set goes back with only the fade
    // altered.
    ConversionSettings settings = m_Document.GetSettings();
    QInputDialog dialog(m_pWindow);
    SetUpFadeDialog(dialog, static_cast<int>(settings.FadeMs));
    if (dialog.exec() != QDialog::Accepted)
        return;
    settings.FadeMs = dialog.intValue();
    m_Document.SetSettings(settings);
}

void TMusicTools::UpdateActions()
{
    const bool picture = ShownPicture() != nullptr;
    SaveStemsAction->setEnabled(picture);
    ExportMidiAction->setEnabled(picture);
}

// An opened sound has no picture behind it: there are no stems to cut from it.
const Sound* TMusicTools::ConvertedSound()
{
    const Sound* sound = m_Document.GetSound();
    // The picture is tested first: a sound opened from a file would pass the sound test and be
    // taken for a converted one.
    if (!ShownPicture()) {
        ShowInformation("Open a picture and convert it first.");
        return nullptr;
    }
    if (!sound) {
        ShowInformation("Convert the picture first.");
        return nullptr;
    }
    return sound;
}

void TMusicTools::SaveStems()
{
    const Sound* sound = ConvertedSound();
    if (!sound || StemsForm().exec() != QDialog::Accepted)
        return;
    StemRequest request;
    request.Folder = PathOf(StemsForm().Folder());
    request.Name = PathOf(PictureName());
    request.Float = StemsForm().Float();
    PictureSignal* picture = ShownPicture();
    if (!picture)
        return;
    const ConversionSettings& settings = m_Document.GetSettings();
    // The leading :: calls the free function; the plain name would find this method instead.
    const StemReport report = ::SaveStems(request, picture->GetBitmap()->Canvas(), picture->GetWidth(),
                                          picture->GetHeight(), m_Document.GetTable(), settings.DurationS,
                                          settings.RangeDb, *sound);
    if (report.Error)
        ShowError(*report.Error);
    else
        ShowInformation("Wrote " + std::to_string(report.Paths.size()) + " stems to " + request.Folder + ".");
}

void TMusicTools::ExportMidi()
{
    // Unlike the stems, the score is made from the pixels and tones alone, so no converted sound
    // is needed.
    PictureSignal* picture = ShownPicture();
    if (!picture) {
        ShowInformation("Open a picture first.");
        return;
    }
    QFileDialog* dialog = FileDialog(m_pMidiDialog, "MidiDialog", QStringLiteral("MIDI files (*.mid)"), true);
    dialog->selectFile(PictureName());
    QString path;
    if (!SelectFile(dialog, path))
        return;
    const ConversionSettings& settings = m_Document.GetSettings();
    // Null if no scale was chosen here, or if an enabled note has since been set outside it, so
    // the score is never given a scale that the tones have left.
    const Scale* scale = m_LastScale && InScale(*m_LastScale, m_Document.GetTable()) ? &*m_LastScale : nullptr;
    const MidiScoreResult score =
        MakeMidiScore(picture->GetBitmap()->Canvas(), picture->GetWidth(), picture->GetHeight(), m_Document.GetTable(),
                      settings.DurationS, settings.RangeDb, PathOf(PictureName()), scale);
    if (!score.Ok()) {
        ShowError(*score.Error);
        return;
    }
    std::string further;
    for (std::size_t part = 0; part < score.Files.size(); ++part) {
        // Parts are numbered from 1 while the index starts at 0.
        const std::string partPath = MidiPartPath(PathOf(path), static_cast<int>(part) + 1);
        // The first failure ends the export: parts saved before it stay on the disk, and the
        // messages below are not shown.
        if (std::optional<std::string> error = SaveWholeFile(partPath, score.Files[part].data(), score.Files[part].size())) {
            ShowError(*error);
            return;
        }
        // Only the parts after the first are listed: with three parts, the message names the
        // second and third, joined by a comma.
        if (part > 0)
            further += (further.empty() ? "" : ", ") + partPath;
    }
    if (!further.empty())
        ShowInformation("General MIDI plays 15 colours to a file; the colours past the first 15 are in " + further + ".");
    // Left-out tones don't stop the export; they are named once the files are written, slots 3 and
    // 7 as "3, 7".
    if (!score.LeftOutSlots.empty()) {
        std::string slotList;
        for (int slot : score.LeftOutSlots)
            slotList += (slotList.empty() ? "" : ", ") + std::to_string(slot);
        ShowInformation("The tones of slots " + slotList + " lie beyond MIDI's notes and were left out.");
    }
}
