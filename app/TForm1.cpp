#include "TForm1.h"

#include "ExceptionDisplay.h"
#include "FormText.h"
#include "TMainMenu.h"
#include "TLiveConversion.h"
#include "TMusicTools.h"
#include "TPlaybackCursor.h"
#include "TSpaceKeeper.h"
#include "TSpectrumForm.h"
#include "TWindowPlacement.h"
#include "TColPropForm.h"
#include "THelpForm.h"
#include "audio/PlayableWaveSignal.h"
#include "core/NumberText.h"
#include "qt/TImage.h"
#include "platform/MessageBox.h"
#include "qt/DecimalSeparator.h"
#include "qt/TWidgetControl.h"
#include "qt/TAccessibility.h"
#include "ui_TForm1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLineEdit>
#include <QFileInfo>
#include <QMenuBar>
#include <QShortcut>

// The window's construction, its wiring, the spectrum window, About and closing. The file
// handlers, the palette view, the conversion and playing have files of their own.

namespace {

// The form's design: its client area and where it opens on the screen.
constexpr QPoint kClientPlace(200, 108);
constexpr QSize kClientSize(550, 471);

const char* const kCloseQuestion = "Are you sure you want to close the program?";
const char* const kUnsavedCloseQuestion =
    "The converted sound has not been saved.\nAre you sure you want to close the program?";

} // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent), m_pUi(std::make_unique<Ui::TForm1>())
{
    CreateUi();
    ConnectUi();
}

TForm1::~TForm1()
{
    StopSound();
    // The tools observe the document, and Live converts it: both go before it does.
    delete m_pMusicTools;
    delete m_pLive;
}

// Made when first shown: the dialogs that a window does not show cost a sixth of its start-up.
TColPropForm& TForm1::ColPropForm()
{
    if (!m_pColPropForm)
        m_pColPropForm = new TColPropForm(this);
    return *m_pColPropForm;
}

THelpForm& TForm1::HelpForm()
{
    if (!m_pHelpForm)
        m_pHelpForm = new THelpForm(this);
    return *m_pHelpForm;
}

void TForm1::CreateUi()
{
    m_pUi->setupUi(this);
    // The window shows the application's icon (TApplication), read once at start-up.
    CreateMenu();
    // The form opens at its design size below the menu bar, so the window is taller by the
    // bar's height; the picture, the palette and the waveform take what the window grows by.
    const int menuHeight = menuBar()->heightForWidth(kClientSize.width());
    TWindowPlacement::Restore(*this, QRect(kClientPlace, kClientSize + QSize(0, menuHeight)));
    m_pUi->UpDown2->SetAssociate(m_pUi->NoteStepEdit);
    m_pUi->UpDown1->SetAssociate(m_pUi->RangeEdit);
    m_pUi->PaintBox1->setFocusPolicy(Qt::TabFocus);
    ShowPaletteToScreenReaders();
    TAccessibility::SetRole(m_pUi->SrcImage, QAccessible::Graphic);
    TAccessibility::SetRole(m_pUi->ResImage, QAccessible::Graphic);
    DescribeMedia();
    m_pSrcImageHint = std::make_unique<TWidgetControl>(m_pUi->SrcImage);
    CreateMusicTools();
    CreateLive();
    m_pUi->ResImage->KeepPresentSize();
    ResSignal = std::make_unique<PlayableWaveSignal>();
    m_pPlaybackCursor = new TPlaybackCursor(m_pUi->ResImage, [this] { return ResSignal.get(); });
    CreatePictureCursor();
    CreatePlayPlaces();
    CreateLoop();
    m_pUi->OpenButton->setFocus();
}

void TForm1::CreateMenu()
{
    m_pMenu = new TMainMenu(menuBar());
    menuBar()->setObjectName(QStringLiteral("MenuBar"));
    ShowRecentFiles();
    // ResSignal is still null here, so Play and both ways to save start disabled.
    UpdateSoundControls();
}

void TForm1::CreateMusicTools()
{
    m_pMusicTools = new TMusicTools(this, m_Document);
    for (QAction* tool : {m_pMusicTools->ScaleAction, m_pMusicTools->LoadMappingAction,
                          m_pMusicTools->LoadMappingByColourAction, m_pMusicTools->SaveMappingAction,
                          m_pMusicTools->FadeAction})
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
    // Space plays and stops wherever the focus is, but for a text box, which takes its blanks,
    // and a button or check box, which Space presses.
    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), this);
    connect(space, &QShortcut::activated, m_pUi->PlayButton, &QAbstractButton::click);
    new TSpaceKeeper(this);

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
    for (QLineEdit* edit : {m_pUi->DurationEdit, m_pUi->RangeEdit})
        connect(edit, &QLineEdit::textChanged, this, &TForm1::ReadSettings);
    connect(m_pUi->DowngradeCheckBox, &QCheckBox::toggled, this, &TForm1::ReadSettings);
    ReadSettings();
    // The window plays, shows and saves the 16-bit samples; the floats would be a second copy.
    m_Document.KeepFloats(false);
    m_Document.Observe([this](DocumentChange change) { DocumentChanged(change); });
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
    connect(m_pMenu->LiveAction, &QAction::toggled, this, [this](bool live) { RunHandler([&] { SetLive(live); }); });
    ConnectAction(m_pMenu->AboutAction, &TForm1::AboutButtonClick);
    connect(m_pMenu, &TMainMenu::RecentFileChosen, this,
            [this](const QString& path) { RunHandler([&] { RecentFileClick(path); }); });
}

void TForm1::ConnectClick(QAbstractButton* button, void (TForm1::*handler)())
{
    // Inside RunHandler a std::exception from the handler is shown in a box and does not travel up
    // through Qt's signal code.
    connect(button, &QAbstractButton::clicked, this, [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
}

void TForm1::ConnectAction(QAction* action, void (TForm1::*handler)())
{
    connect(action, &QAction::triggered, this, [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
}

// ---- Spectrum ----

void TForm1::ShowSpectrum()
{
    if (!m_pSpectrumForm) {
        m_pSpectrumForm = new TSpectrumForm(this);
        // The main window's keys work there too: Space plays, Shift+Space plays looped, Ctrl+S
        // saves, Ctrl+Q ends.
        m_pSpectrumForm->addActions({m_pMenu->SaveSoundAction, m_pMenu->QuitAction});
        auto* space = new QShortcut(QKeySequence(Qt::Key_Space), m_pSpectrumForm);
        connect(space, &QShortcut::activated, m_pUi->PlayButton, &QAbstractButton::click);
        auto* looped = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Space), m_pSpectrumForm);
        connect(looped, &QShortcut::activated, this, [this] { RunHandler([this] { PlayLoopedClick(); }); });
    }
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
    if (const Sound* sound = m_Document.GetSound())
        m_pSpectrumForm->ShowSound(sound->Samples.data(), static_cast<int>(sound->Samples.size()), sound->RateHz,
                                   sound->Channels);
    else
        m_pSpectrumForm->ShowSound(nullptr, 0, 0);
}

// Every change of the tones passes here; a screen reader's list of rows follows as well.
void TForm1::ShowTonesInSpectrum()
{
    TAccessibility::RowsChanged(m_pUi->PaintBox1);
    if (m_pSpectrumForm && m_pSpectrumForm->isVisible())
        m_pSpectrumForm->ShowTones(m_Document.GetTable());
}

// ---- About and closing ----

void TForm1::AboutButtonClick()
{
    HelpForm().exec();
}

void TForm1::CloseButtonClick()
{
    // Leads to closeEvent, so Exit and Esc ask the same question as the window's close box.
    close();
}

// An Esc meant for a conversion that had just ended, then Enter, must not lose a new sound.
bool TForm1::FormCloseQuery()
{
    MessageBoxRequest question{kCloseQuestion, "Sonopix", MessageBoxButtons::YesNo, MessageBoxIcon::Question,
                               MessageBoxOwner::MainWindow};
    if (m_Document.IsUnsaved()) {
        question.Text = kUnsavedCloseQuestion;
        question.DefaultAnswer = AnswerNo;
    }
    return ShowMessageBox(question) == AnswerYes;
}

void TForm1::closeEvent(QCloseEvent* event)
{
    bool canClose = false;
    RunHandler([&] { canClose = FormCloseQuery(); });
    event->setAccepted(canClose);
    if (canClose)
        TWindowPlacement::Remember(*this);
}
