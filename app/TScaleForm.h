#pragma once

#include "music/Scale.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QListWidget;
class QSpinBox;

// What the scale dialog chose: the scale and the notes it starts from and folds back at.
struct ScaleChoice {
    Scale Notes{0, "major"};
    int LowestNote = 0;
    std::optional<int> HighestNote;
};

// The Scale dialog: key, kind, lowest note and an optional highest note, with the notes that
// the 32 slots would get shown as they change, before OK gives them to the slots.
class TScaleForm : public QDialog {
    Q_OBJECT

public:
    explicit TScaleForm(QWidget* parent = nullptr);

    ScaleChoice Choice() const;

    // OK with a fold-back note too close above the lowest note is refused, as on the command line.
    void accept() override;

private:
    void CreateUi();
    void ShowNotes();

    QComboBox* m_pKeyBox = nullptr;          // owned by the dialog, as are the others
    QComboBox* m_pKindBox = nullptr;
    QComboBox* m_pLowestNameBox = nullptr;
    QSpinBox* m_pLowestOctaveBox = nullptr;
    QCheckBox* m_pHighestCheckBox = nullptr;
    QComboBox* m_pHighestNameBox = nullptr;
    QSpinBox* m_pHighestOctaveBox = nullptr;
    QListWidget* m_pNotesList = nullptr;
};
