#pragma once

#include "music/Scale.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class Document;
class PictureSignal;
class QAction;
class QFileDialog;
class QWidget;
class TScaleForm;
class TStemsForm;
struct Sound;

// The window's musical tools as actions for its menus: a scale for the slots, loading and
// saving tone mappings, the fade at the sound's ends, stems and a MIDI file of the converted
// picture. Each handler reads its
// dialog, calls one step of the window's document and shows the outcome; the window's views
// follow the document by themselves.
class TMusicTools : public QObject {
    Q_OBJECT

public:
    TMusicTools(QWidget* window, Document& document);
    ~TMusicTools() override;

    QAction* ScaleAction = nullptr;             // owned by this object, as are the others
    QAction* LoadMappingAction = nullptr;
    QAction* LoadMappingByColourAction = nullptr;
    QAction* SaveMappingAction = nullptr;
    QAction* SaveStemsAction = nullptr;
    QAction* ExportMidiAction = nullptr;
    QAction* FadeAction = nullptr;

    void ChooseScale();
    void LoadMapping(bool byColour);
    void SaveMapping();
    void SaveStems();
    void ExportMidi();
    // Asks for the fade at the sound's ends, in milliseconds, for the next conversion.
    void ChooseFade();
    // Save stems and Export MIDI are there only while the window holds a picture with pixels.
    void UpdateActions();

private:
    // The window's picture when it has pixels, else null.
    PictureSignal* ShownPicture() const;
    TScaleForm& ScaleForm();
    TStemsForm& StemsForm();
    QAction* MakeAction(const char* name, const QString& text, std::function<void()> handler);
    // The dialog made, or made now into made.
    QFileDialog* FileDialog(QFileDialog*& made, const char* name, const QString& filter, bool save);
    // The sound converted from the window's picture, or null after telling the user to
    // convert first.
    const Sound* ConvertedSound();
    // The picture's file name without folder and extension.
    QString PictureName() const;
    bool SelectFile(QFileDialog* dialog, QString& path);

    QWidget* m_pWindow;
    Document& m_Document; // the window's
    int m_nObserver = 0;
    TScaleForm* m_pScaleForm = nullptr;   // owned by the window; made by the first ScaleForm
    TStemsForm* m_pStemsForm = nullptr;   // owned by the window; made by the first StemsForm
    QFileDialog* m_pMappingOpenDialog = nullptr;
    QFileDialog* m_pMappingSaveDialog = nullptr;
    QFileDialog* m_pMidiDialog = nullptr;
    std::optional<Scale> m_LastScale; // the scale chosen last, for the MIDI file's key signature
};
