#pragma once

#include "palette/ColorTable.h"
#include "qt/WaveOutQueuedTarget.h"

#include <QList>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <string>

class PictureSignal;
class QAbstractButton;
class QFileDialog;
class QPainter;
class TCanvas;
class TColPropForm;
class TSpectrumForm;
class THelpForm;
class TMusicTools;
class TWidgetControl;
class PlayableWaveSignal;
class TPlaybackCursor;

namespace Ui {
class TForm1;
}

// The main window: open or drop a picture, see its colours, change their tones, convert the
// picture into sound, play and save the sound, and close the program.
class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The dialogs that a palette row and the About button show; they outlive this window's
    // use of them.
    void UseDialogs(TColPropForm& colorProperties, THelpForm& about);
    // Opens the spectrum window, or brings it to the front, with the current sound and tones.
    void ShowSpectrum();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateUi();
    void CreateMusicTools();
    void ConnectUi();
    // The handler runs through the exception display.
    void ConnectClick(QAbstractButton* button, void (TForm1::*handler)());

    void OpenButtonClick();
    void ConvertButtonClick();
    // sender is null when the call comes from MMWomDone.
    void PlayButtonClick(QObject* sender);
    // The sound device gave the buffer back: played to the end, or stopped.
    void MMWomDone();
    void ShowPlaying(bool playing);
    void SaveButtonClick();
    void AboutButtonClick();
    void CloseButtonClick();
    bool FormCloseQuery();
    void PaintBox1Paint(QPainter& canvas);
    void PaintBox1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void NoteStepEditChange();
    // Files dropped onto the window: exactly one ".BMP" file is opened; anything else beeps.
    void WMDropFiles(const QList<QUrl>& files);

    // Replaces both media objects by new ones that show their placeholders.
    bool RecreateSignals();
    bool LoadDroppedFile(const QUrl& file);
    // The colour census of the opened picture: caption, colour table and palette view.
    void CountColors(const std::string& fileName, TCanvas& canvas, int width, int height);
    void ShowPicture();
    void StopSound();
    void DrawPaletteLabel(QPainter& canvas, int slot, const QPoint& origin) const;
    // An open spectrum window follows the sound and the palette.
    void ShowSoundInSpectrum();
    void ShowTonesInSpectrum();

    std::unique_ptr<Ui::TForm1> m_pUi;
    QFileDialog* OpenDialog1 = nullptr; // owned by this window
    QFileDialog* SaveDialog1 = nullptr; // owned by this window
    TColPropForm* m_pColPropForm = nullptr; // owned by the program's window set
    THelpForm* m_pHelpForm = nullptr;       // owned by the program's window set
    TSpectrumForm* m_pSpectrumForm = nullptr; // owned by this window; made by the first ShowSpectrum
    std::unique_ptr<TWidgetControl> m_pSrcImageHint;
    TPlaybackCursor* m_pPlaybackCursor = nullptr; // owned by ResImage
    TMusicTools* m_pMusicTools = nullptr; // owned by this window
    std::string m_PictureName;            // the opened picture's name, without folder and extension

    // The 32 slots, default-constructed in slot order with the window, and ColorCount.
    ::ColorTable ColorTable;
    std::unique_ptr<PictureSignal> SrcSignal; // bound to SrcImage; null until the first picture
    std::unique_ptr<PlayableWaveSignal> ResSignal; // bound to ResImage; null until the first picture
    // The device's messages reach MMWomDone through this window's event loop.
    TWaveOutQueuedTarget m_WaveOutTarget{this, [this](unsigned message) {
        if (message == MM_WOM_DONE)
            MMWomDone();
    }};
};
