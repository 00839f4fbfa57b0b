/*
 * Edits one tone record through a dialog whose controls stay in step with each other until OK.
 * LoadTone must come first: it keeps a pointer to the record and fills the controls. A choice in
 * the lists rewrites the frequency, and a typed frequency moves the lists, each by way of a
 * scratch TColorTone that does the conversion. OK checks the input and writes the controls back
 * through the pointer, while Cancel leaves the record as it was.
 */
#include "TColPropForm.h"

#include "ProgramIcon.h"
#include "core/NoteArithmetic.h"
#include "core/NumberText.h"
#include "core/TCanvas.h"
#include "palette/TColorTone.h"
#include "palette/ToneLimits.h"
#include "platform/MessageBox.h"
#include "qt/DecimalSeparator.h"
#include "qt/TAccessibility.h"
#include "ui_TColPropForm.h"

#include <QSignalBlocker>

#include <algorithm>
#include <cassert>

namespace {

// Rows 13 pixels high, so that all twelve notes and ten octaves fit without scrolling.
constexpr int kListItemHeight = 13;

void SetItemHeights(QListWidget* list)
{
    for (int row = 0; row < list->count(); ++row)
        list->item(row)->setSizeHint(QSize(0, kListItemHeight));
}

} // namespace

TColPropForm::TColPropForm(QWidget* parent) : QDialog(parent), m_pUi(std::make_unique<Ui::TColPropForm>())
{
    CreateUi();
    ConnectUi();
}

TColPropForm::~TColPropForm() = default;

void TColPropForm::CreateUi()
{
    m_pUi->setupUi(this);
    setWindowIcon(ProgramIcon());
    TAccessibility::SetRole(m_pUi->Image1, QAccessible::Graphic);
    SetItemHeights(m_pUi->NotesListBox);
    SetItemHeights(m_pUi->OctaveListBox);
    // Rows are turned into octaves and timbres by position alone, so the counts in the form must
    // match the constants.
    assert(m_pUi->OctaveListBox->count() == kListedOctaves);
    assert(m_pUi->TimbreBox->count() == kTimbreCount);
}

void TColPropForm::ConnectUi()
{
    // Only the user's own actions raise the handlers: clicked and textEdited are not emitted
    // for changes made from code, and the lists' selections are set with their signals blocked.
    connect(m_pUi->EnabledCheckBox, &QCheckBox::clicked, this, [this] { NoteCheckBoxClick(m_pUi->EnabledCheckBox); });
    connect(m_pUi->NoteCheckBox, &QCheckBox::clicked, this, [this] { NoteCheckBoxClick(m_pUi->NoteCheckBox); });
    for (QListWidget* list : {m_pUi->NotesListBox, m_pUi->OctaveListBox}) {
        connect(list, &QListWidget::currentRowChanged, this, [this, list] { NotesListBoxClick(list); });
        // A click on the item already selected changes no row but still counts as a choice.
        connect(list, &QListWidget::itemClicked, this, [this, list] { NotesListBoxClick(list); });
    }
    connect(m_pUi->FreqEdit, &QLineEdit::textEdited, this, &TColPropForm::FreqEditChange);
    connect(m_pUi->OkButton, &QPushButton::clicked, this, &TColPropForm::OkButtonClick);
    connect(m_pUi->CancelButton, &QPushButton::clicked, this, &TColPropForm::CancelButtonClick);
}

void TColPropForm::LoadTone(TColorTone& tone)
{
    // Only the address is kept, so the record must stay alive and in place until the dialog ends.
    Tone = &tone;
    TCanvas& swatch = m_pUi->Image1->Canvas();
    swatch.Brush.Color = tone.GetColor();
    swatch.Brush.Style = TBrushStyle::Solid;
    swatch.FillRect(TRect{0, 0, m_pUi->Image1->width(), m_pUi->Image1->height()});
    m_pUi->Image1->update();
    m_pUi->RgbLabel->setText(QString::fromStdString(RgbText(tone)));
    m_pUi->Image1->setAccessibleDescription(QString::fromStdString(HexText(tone.GetColor()) + ": red, green, blue " + RgbText(tone)));
    ShowFrequencyOf(tone);
    SelectNote(tone.Note);
    ShowTitleOf(tone);
    m_pUi->NoteCheckBox->setChecked(tone.IsNote != 0);
    m_pUi->EnabledCheckBox->setChecked(tone.Enabled != 0);
    // The list holds the timbres in their own order.
    m_pUi->TimbreBox->setCurrentIndex(static_cast<int>(tone.Timbre));
    m_pUi->PanBox->setValue(tone.Pan);
    // The null sender sets the enabled states without recalculating, so the loaded note and
    // frequency stay as shown.
    NoteCheckBoxClick(nullptr);
}

// QDialog's own reject() would end with 0; this way every cancel ends with mrCancel, which is 2. A
// caller must therefore compare the result with mrOk, not test it for non-zero.
void TColPropForm::reject()
{
    CancelButtonClick();
}

void TColPropForm::NoteCheckBoxClick(const QObject* sender)
{
    ApplyEnablingRule();
    // Switching between note and frequency makes the newly active side the source: ticked, the
    // lists set the frequency; unticked, the frequency text sets the lists.
    if (sender == m_pUi->NoteCheckBox) {
        if (m_pUi->NoteCheckBox->isChecked())
            NotesListBoxClick(nullptr);
        else
            FreqEditChange();
    } else {
        m_pUi->NoteCheckBox->setEnabled(m_pUi->EnabledCheckBox->isChecked());
    }
}

void TColPropForm::NotesListBoxClick(const QObject* sender)
{
    // Choosing an octave from the list replaces the remembered unlisted one. Choosing only a note
    // name keeps it, so the name changes within the same octave.
    if (sender == m_pUi->OctaveListBox)
        m_UnlistedOctave.reset();
    TColorTone scratch;
    scratch.SetNote(SelectedNameIndex(), SelectedOctave());
    ShowTitleOf(scratch);
    ShowFrequencyOf(scratch);
}

void TColPropForm::FreqEditChange()
{
    TColorTone scratch;
    scratch.SetFreq(TextToNumber(m_pUi->FreqEdit->text().toStdString(), DecimalSeparator()));
    // The frequency box is left alone here, since rewriting it would disturb the user's typing.
    SelectNote(scratch.Note);
    ShowTitleOf(scratch);
}

void TColPropForm::OkButtonClick()
{
    const bool note = m_pUi->NoteCheckBox->isChecked();
    const double frequencyHz = TextToNumber(m_pUi->FreqEdit->text().toStdString(), DecimalSeparator());
    // The range that the command line and the tone mappings take, refused in their words.
    if (!note && !IsTypedFrequency(frequencyHz)) {
        ShowErrorBox("The frequency is not " + TypedFrequencyText() + ".");
        m_pUi->FreqEdit->setFocus();
        m_pUi->FreqEdit->selectAll();
        return;
    }
    Tone->IsNote = note ? 1 : 0;
    Tone->Enabled = m_pUi->EnabledCheckBox->isChecked() ? 1 : 0;
    // A combo box without a selection reports -1, which becomes 0, the first timbre.
    Tone->Timbre = kTimbres[static_cast<std::size_t>(std::max(0, m_pUi->TimbreBox->currentIndex()))];
    Tone->Pan = m_pUi->PanBox->value();
    if (Tone->IsNote)
        Tone->SetNote(SelectedNameIndex(), SelectedOctave());
    else
        Tone->SetFreq(frequencyHz);
    done(mrOk);
}

void TColPropForm::CancelButtonClick()
{
    done(mrCancel);
}

void TColPropForm::ApplyEnablingRule()
{
    // The frequency box and the two lists are never enabled together: with both boxes ticked the
    // lists are active, with only EnabledCheckBox ticked the frequency is, and with that one clear
    // neither is.
    const bool enabled = m_pUi->EnabledCheckBox->isChecked();
    const bool note = m_pUi->NoteCheckBox->isChecked();
    m_pUi->FreqEdit->setEnabled(enabled && !note);
    m_pUi->TimbreBox->setEnabled(enabled);
    m_pUi->PanBox->setEnabled(enabled);
    m_pUi->NotesListBox->setEnabled(enabled && note);
    m_pUi->OctaveListBox->setEnabled(enabled && note);
}

void TColPropForm::SelectNote(int note)
{
    const int octave = OctaveOf(note);
    const bool listed = octave >= kLowestListedOctave && octave <= kHighestListedOctave;
    m_UnlistedOctave = listed ? std::nullopt : std::optional<int>(octave);
    // Without the blockers, each setCurrentRow would run NotesListBoxClick, which would overwrite
    // the frequency being typed, at first from a half-updated pair of lists.
    const QSignalBlocker noteBlocker(m_pUi->NotesListBox);
    const QSignalBlocker octaveBlocker(m_pUi->OctaveListBox);
    m_pUi->NotesListBox->setCurrentRow(NameIndexOf(note));
    // Row -1 clears the selection. For octave 12, outside the listed 0 to 9, no row is selected,
    // m_UnlistedOctave holds 12 and SelectedOctave still returns 12.
    m_pUi->OctaveListBox->setCurrentRow(listed ? octave - kLowestListedOctave : -1);
}

int TColPropForm::SelectedNameIndex() const
{
    return m_pUi->NotesListBox->currentRow();
}

int TColPropForm::SelectedOctave() const
{
    const int row = m_pUi->OctaveListBox->currentRow();
    // A selected row wins over the remembered octave; -1 is the result when there is neither.
    return row >= 0 ? row + kLowestListedOctave : m_UnlistedOctave.value_or(-1);
}

void TColPropForm::ShowTitleOf(const TColorTone& tone)
{
    setWindowTitle(QString::fromStdString(LabelText(tone, DecimalSeparator())));
}

void TColPropForm::ShowFrequencyOf(const TColorTone& tone)
{
    m_pUi->FreqEdit->setText(QString::fromStdString(FrequencyText(tone.GetFreq(), DecimalSeparator())));
}
