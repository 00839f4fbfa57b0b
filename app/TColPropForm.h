#pragma once

#include <QDialog>

#include <memory>
#include <optional>

class TColorTone;

namespace Ui {
class TColPropForm;
}

// The Color Properties dialog: edits the tone of one slot of the colour table, as a note or
// a frequency, whether it sounds at all, its timbre and its pan. The controls work on scratch records; the slot
// changes only on OK.
//
// Setting a control from code raises none of its handlers here: only the handler calls that
// the dialog makes itself run.
class TColPropForm : public QDialog {
    Q_OBJECT

public:
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;

    explicit TColPropForm(QWidget* parent = nullptr);
    ~TColPropForm() override;

    // Shows the record in every control; OK writes the controls back into it.
    void LoadTone(TColorTone& tone);

    // Esc and the window's close box end the dialog as Cancel does.
    void reject() override;

private:
    void CreateUi();
    void ConnectUi();

    // sender: the check box clicked, or null when LoadTone applies the enabling rule.
    void NoteCheckBoxClick(const QObject* sender);
    // sender: the list whose selection the user changed, or null.
    void NotesListBoxClick(const QObject* sender);
    void FreqEditChange();
    void OkButtonClick();
    void CancelButtonClick();

    void ApplyEnablingRule();
    // Selects the note in the lists. The octave list holds octaves 0 to 9 only; a note beyond
    // them (a high slot of the automatic assignment, or a negative note) keeps its octave here
    // with no octave selected, so that confirming it does not change the note.
    void SelectNote(int note);
    int SelectedNameIndex() const;
    int SelectedOctave() const;
    void ShowTitleOf(const TColorTone& tone);
    void ShowFrequencyOf(const TColorTone& tone);

    std::unique_ptr<Ui::TColPropForm> m_pUi;
    TColorTone* Tone = nullptr;          // a slot of the main window's colour table
    std::optional<int> m_UnlistedOctave; // the octave of the selected note when the list lacks it
};
