/*
 * Turns the state of a few boxes into a scale with its start note and optional fold-back note, and
 * lists the note that each slot would get from them. The boxes themselves are the only state:
 * Choice reads them afresh on each call, for the list as well as for the check on OK. A change in
 * a box runs ShowNotes, which rebuilds the list; OK runs accept, which closes the dialog only if
 * the two notes can be folded between.
 */
#include "TScaleForm.h"

#include "core/NoteArithmetic.h"
#include "palette/ColorTable.h"
#include "palette/TColorTone.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The order of NoteNames matters beyond display: NoteOf takes the selected index as the semitone
// within the octave. The box starts without a parent and gets one when its layout is installed in
// the dialog.
QComboBox* NoteNameBox(const char* name, int selected)
{
    auto* box = new QComboBox;
    box->setObjectName(QString::fromLatin1(name));
    for (const char* note : NoteNames)
        box->addItem(QString::fromLatin1(note));
    box->setCurrentIndex(selected);
    return box;
}

// The spin box clamps to its range, so NoteOf never sees an octave outside the listed ones.
QSpinBox* OctaveBox(const char* name, int octave)
{
    auto* box = new QSpinBox;
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(kLowestListedOctave, kHighestListedOctave);
    box->setValue(octave);
    return box;
}

// A form label whose accelerator focuses the box; a row of two boxes is named by its first.
QLabel* LabelFor(const QString& text, QWidget* box)
{
    auto* label = new QLabel(text);
    label->setBuddy(box);
    return label;
}

// The row takes over both boxes as their parent. Its zero margins keep them in line with the
// single boxes of the form's other rows.
QWidget* NoteRow(QComboBox* name, QSpinBox* octave)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(name);
    layout->addWidget(octave);
    return row;
}

// Counts semitones from the first name in octave 0: index 0 with octave 3 gives 0 + 12 * 3 = 36,
// and with octave 6 it gives 72.
int NoteOf(const QComboBox* name, const QSpinBox* octave)
{
    return name->currentIndex() + kSemitonesPerOctave * octave->value();
}

} // namespace

TScaleForm::TScaleForm(QWidget* parent) : QDialog(parent)
{
    CreateUi();
    ShowNotes();
}

// The signals are connected last, because ShowNotes reads every box and fills the list: setting a
// start value earlier would otherwise call it while some pointers are still null. The constructor
// therefore calls it once itself.
void TScaleForm::CreateUi()
{
    setObjectName(QStringLiteral("ScaleForm"));
    setWindowTitle(QStringLiteral("Scale"));
    m_pKeyBox = NoteNameBox("KeyComboBox", 0);
    m_pKindBox = new QComboBox;
    m_pKindBox->setObjectName(QStringLiteral("KindComboBox"));
    for (std::string_view kind : Scale::KindNames())
        m_pKindBox->addItem(QString::fromUtf8(kind.data(), static_cast<qsizetype>(kind.size())));
    m_pKindBox->setCurrentIndex(1); // major
    m_pLowestNameBox = NoteNameBox("LowestNoteComboBox", 0);
    m_pLowestOctaveBox = OctaveBox("LowestOctaveSpinBox", 3);
    m_pHighestCheckBox = new QCheckBox(QStringLiteral("&Fold back above"));
    m_pHighestCheckBox->setObjectName(QStringLiteral("HighestCheckBox"));
    m_pHighestNameBox = NoteNameBox("HighestNoteComboBox", 0);
    m_pHighestOctaveBox = OctaveBox("HighestOctaveSpinBox", 6);
    m_pNotesList = new QListWidget;
    m_pNotesList->setObjectName(QStringLiteral("NotesListBox"));

    m_pLowestNameBox->setAccessibleName(QStringLiteral("Lowest note"));
    m_pLowestOctaveBox->setAccessibleName(QStringLiteral("Lowest note's octave"));
    m_pHighestNameBox->setAccessibleName(QStringLiteral("Fold back above note"));
    m_pHighestOctaveBox->setAccessibleName(QStringLiteral("Fold back above octave"));
    m_pNotesList->setAccessibleName(QStringLiteral("The slots' notes"));

    // A row of two boxes is no buddy for a label: the label names the note box itself.
    auto* form = new QFormLayout;
    form->addRow(LabelFor(QStringLiteral("&Key:"), m_pKeyBox), m_pKeyBox);
    form->addRow(LabelFor(QStringLiteral("&Scale:"), m_pKindBox), m_pKindBox);
    form->addRow(LabelFor(QStringLiteral("&Lowest note:"), m_pLowestNameBox), NoteRow(m_pLowestNameBox, m_pLowestOctaveBox));
    // The check box takes the label's place in this row, since it decides whether the note beside
    // it counts.
    form->addRow(m_pHighestCheckBox, NoteRow(m_pHighestNameBox, m_pHighestOctaveBox));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OkButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelButton"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(LabelFor(QStringLiteral("The slots' n&otes:"), m_pNotesList));
    layout->addWidget(m_pNotesList);
    layout->addWidget(buttons);

    // QDialog::accept is virtual, so this connection reaches the override below and its check.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    for (QComboBox* box : {m_pKeyBox, m_pKindBox, m_pLowestNameBox, m_pHighestNameBox})
        connect(box, &QComboBox::currentIndexChanged, this, &TScaleForm::ShowNotes);
    for (QSpinBox* box : {m_pLowestOctaveBox, m_pHighestOctaveBox})
        connect(box, &QSpinBox::valueChanged, this, &TScaleForm::ShowNotes);
    connect(m_pHighestCheckBox, &QCheckBox::toggled, this, &TScaleForm::ShowNotes);
}

// The kind travels as its displayed text, so the items must stay exactly the names that Scale
// gives. HighestNote stays empty while the check box is off, whatever its two boxes hold.
ScaleChoice TScaleForm::Choice() const
{
    ScaleChoice choice;
    choice.Notes = Scale(m_pKeyBox->currentIndex(), m_pKindBox->currentText().toStdString());
    choice.LowestNote = NoteOf(m_pLowestNameBox, m_pLowestOctaveBox);
    if (m_pHighestCheckBox->isChecked())
        choice.HighestNote = NoteOf(m_pHighestNameBox, m_pHighestOctaveBox);
    return choice;
}

void TScaleForm::accept()
{
    const ScaleChoice choice = Choice();
    // Without a fold-back note there is no range to check, and OK closes at once.
    if (choice.HighestNote) {
        if (std::optional<std::string> refusal =
                FoldingRefusal(choice.LowestNote, *choice.HighestNote, "the lowest note", "the fold-back note")) {
            (*refusal)[0] = 'T';
            // Returning without the base call keeps the dialog open with its entries, so that the
            // user can correct them.
            ShowErrorBox(*refusal + ".");
            return;
        }
    }
    QDialog::accept();
}

// Disabling the fold-back boxes leaves their values in place, so ticking the check box again
// brings the same note back.
void TScaleForm::ShowNotes()
{
    m_pHighestNameBox->setEnabled(m_pHighestCheckBox->isChecked());
    m_pHighestOctaveBox->setEnabled(m_pHighestCheckBox->isChecked());
    const ScaleChoice choice = Choice();
    m_pNotesList->clear();
    // Asks for one note per slot, as the loop indexes the result up to the same count.
    const std::vector<int> notes = choice.Notes.Notes(choice.LowestNote, choice.HighestNote, kColorTableSize);
    for (int slot = 0; slot < kColorTableSize; ++slot)
        m_pNotesList->addItem(QStringLiteral("%1: %2").arg(slot).arg(QString::fromStdString(NoteText(notes[slot]))));
}
