#pragma once

#include "TFileHistory.h"
#include "document/Document.h"
#include "qt/PlaybackQueuedListener.h"

#include <QList>
#include <QMainWindow>
#include <QUrl>

#include <memory>
#include <optional>
#include <string>

class QAbstractButton;
class QPainter;
class TCanvas;
class TColPropForm;
class TFileDialog;
class THelpForm;
class TMainMenu;
class TMusicTools;
class TSpectrumForm;
class TWidgetControl;
class PlayableWaveSignal;
class TLiveConversion;
class TPlaybackCursor;

namespace Ui {
class TForm1;
}

// The main window: open or drop a picture, see its colours, change their tones, convert the
// picture into sound, play and save the sound, and close the program. A menu bar above the
// form offers the same commands and a few more (open a sound, recent files).
class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The dialogs that a palette row and the About button show, made when first asked for and
    // kept for the rest of the run.
    TColPropForm& ColPropForm();
    THelpForm& HelpForm();
    // Opens the spectrum window, or brings it to the front, with the current sound and tones.
    void ShowSpectrum();

    // Opens a picture, or a sound when the name ends in ".wav" or ".wave" (any case), as the Open dialog
    // does; used for the file named on the command line and for recent files. False (after a
    // message) when nothing was opened; the window then stays as it was.
    bool OpenFile(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateUi();
    void CreateMenu();
    void CreateMusicTools();
    void ConnectUi();
    void ConnectMenu();
    // The handler runs through the exception display.
    void ConnectClick(QAbstractButton* button, void (TForm1::*handler)());
    void ConnectAction(QAction* action, void (TForm1::*handler)());

    void OpenButtonClick();
    void OpenSoundClick();
    void RecentFileClick(const QString& path);
    void ConvertButtonClick();
    // sender is null when the call comes from PlaybackEnded.
    void PlayButtonClick(QObject* sender);
    // Shift+Space: plays looped, or stops.
    void PlayLoopedClick();
    // From the chosen place, or from the start when none was chosen.
    void StartPlaying(bool loop);
    void StopPlaying();
    // The sound output told the end of a playing: heard to the end, or broken off.
    void PlaybackEnded(const PlaybackEnd& end);
    void ShowPlaying(bool playing);
    void SaveButtonClick();
    void AboutButtonClick();
    void CloseButtonClick();
    void NoteStepClick();
    bool FormCloseQuery();
    void PaintBox1Paint(QPainter& canvas);
    void PaintBox1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    // Up and Down move the selected row, Enter opens the Color Properties dialog for it.
    void PaintBox1KeyDown(int key, Qt::KeyboardModifiers shift);
    void NoteStepEditChange();
    // Files dropped onto the window: exactly one ".BMP" file is opened; anything else beeps.
    void WMDropFiles(const QList<QUrl>& files);
    // The one bitmap file of a drop, or nothing when the drop is not one local ".BMP" file.
    static QString DroppedBitmap(const QList<QUrl>& files);

    // Whether the unsaved converted sound may be replaced: asks first; true when it is saved.
    bool MayReplaceSound() const;
    // The Open and Save dialogs, made when first used.
    TFileDialog& OpenDialog();
    TFileDialog& SaveDialog();
    // Shows the Open dialog with the filter selected; false when it was cancelled.
    bool ChooseFileToOpen(const QString& filter, QString& path, const QString& defaultSuffix);
    // Opens a picture file; shownName is what the caption shows.
    bool OpenPicture(const QString& path, const std::string& shownName);
    bool OpenSound(const QString& path);
    void ShowOpenFailure(const QString& path, const std::string& reason);
    // The picture or sound opened last; empty before the first.
    QString OpenedPath() const;

    // The views follow the document: each part that changed is shown again.
    void DocumentChanged(DocumentChange change);
    // The caption, the picture area and Convert.
    void ShowPicture();
    // The sound area, its player, Play and Save, and the spectrum.
    void ShowSound();
    // The palette view and the spectrum's tone marks.
    void ShowTones();
    // The boxes' settings as the conversion reads them.
    void ReadSettings();
    // Play, Save and their menu entries are there exactly while the sound holds samples.
    void UpdateSoundControls();
    bool HasSound() const;
    void StopSound();

    void ShowConversionProgress();
    // What the progress bar says after a conversion.
    void ShowConversionEnd(bool stopped);
    void HideProgressText();
    // The line below the picture says when it was decoded despite damage; empty clears it.
    void ShowPictureWarning(const std::string& warning);
    // A line of the window's own: what the user should know without a box (no sound, no output).
    void ShowStatus(const QString& text);
    void ShowWhyNothingIsHeard();

    // The file name that Save proposes: the opened file's name with ".wav".
    QString ProposedSoundName() const;
    bool SaveSound(const std::string& path);
    void ShowRecentFiles();

    void ShowPaletteToScreenReaders();
    // The picture's and the sound's areas describe what they show, for screen readers.
    void DescribeMedia();
    void OpenPaletteRow(int row);
    // The row that Up, Down and Enter work on, -1 without used slots.
    int SelectedRow() const;
    void DrawPaletteLabel(QPainter& canvas, int slot, const QPoint& origin) const;
    // An open spectrum window follows the sound and the palette.
    void ShowSoundInSpectrum();
    void ShowTonesInSpectrum();

    // View > Live: every change that alters the sound converts again in the background.
    void CreateLive();
    void SetLive(bool live);
    // A new picture (or none) drops what was being converted for the one before.
    void ConvertLive(bool newPicture = false);
    // The cursor over the picture stands on the column being heard.
    void CreatePictureCursor();
    void LiveSoundReady(ConvertedSound sound);

    // A click on the waveform or the picture chooses where Play starts, and jumps there while
    // playing; the cursors stand there while stopped.
    void CreatePlayPlaces();
    void ChoosePlayPlace(double soundShare);
    // After a new sound: the place stays while the sound is long enough for it.
    void KeepPlayPlace();
    void ShowPlayPlace();
    long SoundFrames() const;
    // View > Loop, kept in the settings, and Shift+Space.
    void CreateLoop();
    void SetLoop(bool loop);

    std::unique_ptr<Ui::TForm1> m_pUi;
    TMainMenu* m_pMenu = nullptr;           // owned by the menu bar
    TFileDialog* OpenDialog1 = nullptr;     // owned by this window; made by the first OpenDialog
    TFileDialog* SaveDialog1 = nullptr;     // owned by this window; made by the first SaveDialog
    TColPropForm* m_pColPropForm = nullptr; // owned by this window; made by the first ColPropForm
    THelpForm* m_pHelpForm = nullptr;       // owned by this window; made by the first HelpForm
    TSpectrumForm* m_pSpectrumForm = nullptr; // owned by this window; made by the first ShowSpectrum
    std::unique_ptr<TWidgetControl> m_pSrcImageHint;
    TFileHistory m_FileHistory;
    TPlaybackCursor* m_pPlaybackCursor = nullptr; // owned by ResImage
    TPlaybackCursor* m_pPictureCursor = nullptr;  // owned by SrcImage
    TMusicTools* m_pMusicTools = nullptr; // owned by this window
    TLiveConversion* m_pLive = nullptr;   // owned by this window
    bool m_bLive = false;
    bool m_bShowsLiveRefusal = false; // the progress bar's line says why Live made no sound
    bool m_bLoop = false;             // View > Loop
    std::optional<long> m_PlayFrom;   // the frame a click chose for Play; none: the start

    // The picture, its colour table (default-constructed in slot order with the window), the
    // settings and the sound.
    Document m_Document;
    // The document's sound as the sound area shows and plays it; bound to ResImage.
    std::unique_ptr<PlayableWaveSignal> ResSignal;
    bool m_bShowsPictureWarning = false;
    QString m_PictureFilter; // chosen last in Open picture; empty: bitmaps
    int m_nSelectedRow = 0;
    // The sound output's ends reach PlaybackEnded through this window's event loop.
    PlaybackQueuedListener m_PlaybackListener{this, [this](const PlaybackEnd& end) { PlaybackEnded(end); }};
};
