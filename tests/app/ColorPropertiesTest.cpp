/*
 * Drives the colour properties dialog on its own, without the main window, by clicks and key
 * presses like a user's. Each test builds a tone record with MakeTone, hands it to the dialog with
 * Load, works the controls and then compares what the dialog shows or what the record holds. The
 * dialog writes its result back into that same record, so the tests look at their own local
 * variable after OK or Cancel. Two rules run through the cases: a frequency selects the nearest
 * note at or above it, and nothing but an accepted OK changes the record.
 */
#include "AppTestSupport.h"
#include "AppTests.h"

#include "core/NumberText.h"
#include "palette/TColorTone.h"
#include "palette/ToneLimits.h"
#include "qt/DecimalSeparator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

// Three different components, so that a swap of red, green or blue would show in the label and the
// swatch.
constexpr TColor kOrange = MakeColor(255, 128, 0);

// The records the dialog is loaded with, by name.
TColorTone MakeTone(const QString& kind)
{
    TColorTone tone;
    tone.SetColor(kOrange);
    if (kind == QLatin1String("A4")) {
        // Notes are numbered in semitones from C0: 9 + 12 * 4 = 57, which is A4 at 440 Hz.
        tone.SetNote(9, 4);
    } else if (kind == QLatin1String("disabled A4")) {
        tone.SetNote(9, 4);
        tone.Enabled = 0;
    } else if (kind == QLatin1String("441 Hz")) {
        tone.SetFreq(441.0);
    } else if (kind == QLatin1String("F#15")) {
        tone.SetNote(6, 15);
    } else if (kind == QLatin1String("F#-1")) {
        // Semitone -6 of octave 0 is note -6. Split into name and octave it is 12 * -1 + 6, hence
        // F# of octave -1.
        tone.SetNote(-6, 0);
    }
    return tone;
}

} // namespace

class ColorPropertiesTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void loadingShowsTheRecord_data();
    void loadingShowsTheRecord();
    void checkBoxesEnableTheirControls_data();
    void checkBoxesEnableTheirControls();
    void typedFrequencySelectsTheNoteAtOrAboveIt_data();
    void typedFrequencySelectsTheNoteAtOrAboveIt();
    void noteBoxSwitchesBetweenNoteAndFrequency();
    void onlyOkWritesTheSlot_data();
    void onlyOkWritesTheSlot();
    void timbreAndPanAreShownAndWrittenOnlyOnOk_data();
    void timbreAndPanAreShownAndWrittenOnlyOnOk();
    void aFrequencyOutOfRangeIsRefusedInTheCommandLinesWords_data();
    void aFrequencyOutOfRangeIsRefusedInTheCommandLinesWords();

private:
    // Yields null unless the dialog has a child with both this object name and this class. The
    // tests use the result unchecked, so a control renamed in the dialog has to be renamed here
    // too.
    template <class Widget>
    Widget* Find(const char* name)
    {
        return m_pDialog->findChild<Widget*>(QString::fromLatin1(name));
    }
    void Load(TColorTone& tone);
    void Click(const char* control) { QTest::mouseClick(Find<QWidget>(control), Qt::LeftButton); }
    void ClickItem(const char* list, int row);
    void TypeFrequency(const QString& text);
    // Steps of a little script: "type:TEXT", "click:CONTROL", "note:ROW", "octave:ROW", "key:Escape".
    void Run(const QStringList& steps);

    // Made anew for each data row, as QTest runs init and cleanup around every row.
    std::unique_ptr<TColPropForm> m_pDialog;
};

void ColorPropertiesTest::init()
{
    // The note sequence outlives the dialog and is shared by the process, so it is set to known
    // values before each row, whatever an earlier test left.
    NoteSequence::NextNote = 0;
    NoteSequence::NoteStep = 6;
    m_pDialog = std::make_unique<TColPropForm>();
}

void ColorPropertiesTest::cleanup()
{
    m_pDialog.reset();
}

// The tone has to stay alive while the dialog is in use, because OK writes into it. Waiting for
// the window to become active matters for the focus and key steps that follow. A failing QVERIFY
// here returns only from this helper; the test is marked as failed but runs on.
void ColorPropertiesTest::Load(TColorTone& tone)
{
    m_pDialog->LoadTone(tone);
    m_pDialog->show();
    m_pDialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_pDialog.get()));
}

void ColorPropertiesTest::ClickItem(const char* list, int row)
{
    auto* box = Find<QListWidget>(list);
    // The items are drawn in the list's viewport, and visualItemRect gives viewport coordinates,
    // so the click has to go there and not to the list itself. The row must exist in the list.
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, box->visualItemRect(box->item(row)).center());
}

// Replaces the whole text, key by key, so that the dialog reacts as to typing. The box must be
// enabled, which it is only while the slot is enabled and Note is unchecked.
void ColorPropertiesTest::TypeFrequency(const QString& text)
{
    auto* box = Find<QLineEdit>("FreqEdit");
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
}

// Splits each step at its first colon and carries the steps out in order. The key step sends Esc
// whatever its value is, and a step of another kind does nothing.
void ColorPropertiesTest::Run(const QStringList& steps)
{
    for (const QString& step : steps) {
        const QString what = step.section(QLatin1Char(':'), 0, 0);
        const QString value = step.section(QLatin1Char(':'), 1);
        if (what == QLatin1String("type"))
            TypeFrequency(value);
        else if (what == QLatin1String("click"))
            Click(value.toLatin1().constData());
        else if (what == QLatin1String("note"))
            ClickItem("NotesListBox", value.toInt());
        else if (what == QLatin1String("octave"))
            ClickItem("OctaveListBox", value.toInt());
        else if (what == QLatin1String("key"))
            QTest::keyClick(m_pDialog.get(), Qt::Key_Escape);
    }
}

void ColorPropertiesTest::loadingShowsTheRecord_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("frequency");
    QTest::addColumn<int>("noteRow");
    // A row of -1 means that no octave is current, as the list has no entry for the note's octave.
    QTest::addColumn<int>("octaveRow");
    QTest::addColumn<bool>("noteChecked");
    QTest::addColumn<bool>("enabledChecked");
    QTest::addColumn<bool>("frequencyEnabled");
    QTest::addColumn<bool>("listsEnabled");

    QTest::newRow("a note: A4") << "A4" << "Note A4" << "440.00" << 9 << 4 << true << true << false << true;
    // The Note box stays checked though it cannot be used: disabling a slot hides the tone's kind
    // from editing but does not forget it.
    QTest::newRow("a disabled slot") << "disabled A4" << "-disabled-" << "440.00" << 9 << 4 << true << false << false
                                     << false;
    // 441 Hz lies between A4 at 440 Hz and A#4 at about 466.16 Hz, and the upper one is selected:
    // row 10, octave 4.
    QTest::newRow("a frequency: 441 Hz lies below A#4")
        << "441 Hz" << "Freq. 441.00 Hz" << "441.00" << 10 << 4 << false << true << true << false;
    // F#15 is note 6 + 12 * 15 = 186. Its name still has a row, so only the octave is left
    // unselected.
    QTest::newRow("octave 15, beyond the octave list") << "F#15" << "Note F#15" << "757748.58" << 6 << -1 << true
                                                        << true << false << true;
    QTest::newRow("a negative note") << "F#-1" << "Note F#-1" << "11.56" << 6 << -1 << true << true << false << true;
}

void ColorPropertiesTest::loadingShowsTheRecord()
{
    QFETCH(QString, record);
    QFETCH(QString, title);
    QFETCH(QString, frequency);
    QFETCH(int, noteRow);
    QFETCH(int, octaveRow);
    QFETCH(bool, noteChecked);
    QFETCH(bool, enabledChecked);
    QFETCH(bool, frequencyEnabled);
    QFETCH(bool, listsEnabled);
    TColorTone tone = MakeTone(record);

    Load(tone);

    QCOMPARE(m_pDialog->windowTitle(), title);
    QCOMPARE(Find<QLineEdit>("FreqEdit")->text(), frequency);
    QCOMPARE(Find<QListWidget>("NotesListBox")->currentRow(), noteRow);
    QCOMPARE(Find<QListWidget>("OctaveListBox")->currentRow(), octaveRow);
    // Qt keeps the current row and the selection apart, so a current row of -1 alone would not
    // prove that nothing is highlighted.
    QCOMPARE(Find<QListWidget>("OctaveListBox")->selectedItems().size(), octaveRow < 0 ? 0 : 1);
    QCOMPARE(Find<QCheckBox>("NoteCheckBox")->isChecked(), noteChecked);
    QCOMPARE(Find<QCheckBox>("NoteCheckBox")->isEnabled(), enabledChecked);
    QCOMPARE(Find<QCheckBox>("EnabledCheckBox")->isChecked(), enabledChecked);
    QCOMPARE(Find<QLineEdit>("FreqEdit")->isEnabled(), frequencyEnabled);
    QCOMPARE(Find<QListWidget>("NotesListBox")->isEnabled(), listsEnabled);
    QCOMPARE(Find<QListWidget>("OctaveListBox")->isEnabled(), listsEnabled);
    QCOMPARE(Find<QLabel>("RgbLabel")->text(), QStringLiteral("255, 128, 0"));
    QCOMPARE(Find<QWidget>("Image1")->grab().toImage().pixelColor(40, 30), QColor(255, 128, 0));
}

void ColorPropertiesTest::checkBoxesEnableTheirControls_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<bool>("frequencyEnabled");
    QTest::addColumn<bool>("listsEnabled");
    QTest::addColumn<bool>("noteBoxEnabled");

    QTest::newRow("Enabled off: nothing to edit") << "A4" << "EnabledCheckBox" << false << false << false;
    // The record still says it is a note, so enabling the slot brings back the lists and not the
    // frequency box.
    QTest::newRow("Enabled on again: the lists of a note") << "disabled A4" << "EnabledCheckBox" << false << true
                                                            << true;
    QTest::newRow("Note off: the frequency box") << "A4" << "NoteCheckBox" << true << false << true;
    QTest::newRow("Note on: the lists") << "441 Hz" << "NoteCheckBox" << false << true << true;
}

void ColorPropertiesTest::checkBoxesEnableTheirControls()
{
    QFETCH(QString, record);
    QFETCH(QString, clicked);
    QFETCH(bool, frequencyEnabled);
    QFETCH(bool, listsEnabled);
    QFETCH(bool, noteBoxEnabled);
    TColorTone tone = MakeTone(record);
    Load(tone);

    Click(clicked.toLatin1().constData());

    QCOMPARE(Find<QLineEdit>("FreqEdit")->isEnabled(), frequencyEnabled);
    QCOMPARE(Find<QListWidget>("NotesListBox")->isEnabled(), listsEnabled);
    // Timbre and pan go with the slot's sounding, as the note box does.
    QCOMPARE(Find<QComboBox>("TimbreBox")->isEnabled(), noteBoxEnabled);
    QCOMPARE(Find<QDoubleSpinBox>("PanBox")->isEnabled(), noteBoxEnabled);
    QCOMPARE(Find<QListWidget>("OctaveListBox")->isEnabled(), listsEnabled);
    QCOMPARE(Find<QCheckBox>("NoteCheckBox")->isEnabled(), noteBoxEnabled);
}

void ColorPropertiesTest::typedFrequencySelectsTheNoteAtOrAboveIt_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("noteRow");
    QTest::addColumn<int>("octaveRow");
    QTest::addColumn<QString>("title");

    QTest::newRow("441 Hz: A#4") << "441" << 10 << 4 << "Freq. 441.00 Hz";
    QTest::newRow("440 Hz: A4") << "440" << 9 << 4 << "Freq. 440.00 Hz";
    // C4 is about 261.6256 Hz, so even its own frequency rounded to two decimals lies above it and
    // selects the next semitone.
    QTest::newRow("261.63 Hz: C#4, since C4 lies just below") << "261.63" << 1 << 4 << "Freq. 261.63 Hz";
    // 20000 Hz is about 66.08 semitones above A4, note 57. Rounded up that is note 124 = 12 * 10 +
    // 4, E10.
    QTest::newRow("20000 Hz: E10, beyond the octave list") << "20000" << 4 << -1 << "Freq. 20000.00 Hz";
    QTest::newRow("text that is no number: 0 Hz, C0") << "abc" << 0 << 0 << "Freq. 0.00 Hz";
}

void ColorPropertiesTest::typedFrequencySelectsTheNoteAtOrAboveIt()
{
    QFETCH(QString, typed);
    QFETCH(int, noteRow);
    QFETCH(int, octaveRow);
    QFETCH(QString, title);
    // Starts from a frequency record because the frequency box can be typed into only when Note is
    // unchecked.
    TColorTone tone = MakeTone(QStringLiteral("441 Hz"));
    Load(tone);

    TypeFrequency(typed);

    QCOMPARE(Find<QListWidget>("NotesListBox")->currentRow(), noteRow);
    QCOMPARE(Find<QListWidget>("OctaveListBox")->currentRow(), octaveRow);
    QCOMPARE(m_pDialog->windowTitle(), title);
}

void ColorPropertiesTest::noteBoxSwitchesBetweenNoteAndFrequency()
{
    TColorTone tone = MakeTone(QStringLiteral("441 Hz"));
    Load(tone);
    // 300 Hz falls between D4 at about 293.66 Hz and D#4 at about 311.13 Hz, so D#4 is selected
    // although the title still shows the frequency.
    TypeFrequency(QStringLiteral("300"));
    QCOMPARE(m_pDialog->windowTitle(), QStringLiteral("Freq. 300.00 Hz"));

    // Checking Note: the frequency box follows the selected note, D#4.
    Click("NoteCheckBox");
    QCOMPARE(Find<QLineEdit>("FreqEdit")->text(), QStringLiteral("311.13"));
    QCOMPARE(m_pDialog->windowTitle(), QStringLiteral("Note D#4"));

    // Only the name changes; octave 4 stays selected, which makes it C4.
    ClickItem("NotesListBox", 0);
    QCOMPARE(Find<QLineEdit>("FreqEdit")->text(), QStringLiteral("261.63"));
    QCOMPARE(m_pDialog->windowTitle(), QStringLiteral("Note C4"));

    // Unchecking it: the selection follows the text, and 261.63 lies above C4.
    Click("NoteCheckBox");
    QCOMPARE(Find<QListWidget>("NotesListBox")->currentRow(), 1);
    QCOMPARE(Find<QListWidget>("OctaveListBox")->currentRow(), 4);
    QCOMPARE(m_pDialog->windowTitle(), QStringLiteral("Freq. 261.63 Hz"));
}

void ColorPropertiesTest::onlyOkWritesTheSlot_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("end");
    // The dialog ends with 1 for OK and 2 for Cancel or Esc, not with QDialog::Rejected, which is
    // 0.
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("isNote");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("note");
    QTest::addColumn<double>("frequency");

    const double a4 = 440.0;
    // C0 is about 16.35 Hz, so 16 Hz selects it and the stored note is 0, while the frequency
    // stays as typed.
    QTest::newRow("the lowest frequency") << "441 Hz" << QStringList{"type:16"} << "OkButton" << 1 << false << true
                                          << 0 << 16.0;
    // 440 Hz is exactly A4, so the note stored beside the frequency is 57 and not the semitone
    // above.
    QTest::newRow("440,0 stores 440 Hz in every locale")
        << "441 Hz" << QStringList{"type:440,0"} << "OkButton" << 1 << false << true << 57 << a4;
    QTest::newRow("notes chosen in the lists")
        << "A4" << QStringList{"note:0", "octave:5"} << "OkButton" << 1 << true << true << 60
        << TColorTone::NoteToFreq(60);
    QTest::newRow("a disabled slot keeps its tone")
        << "A4" << QStringList{"click:EnabledCheckBox"} << "OkButton" << 1 << true << false << 57 << a4;
    // The octave list shows no selection here, and OK must not take that for an octave: the note
    // stays 186.
    QTest::newRow("octave 15 confirmed as it is stays F#15")
        << "F#15" << QStringList{} << "OkButton" << 1 << true << true << 186 << TColorTone::NoteToFreq(186);
    QTest::newRow("a negative note confirmed as it is stays")
        << "F#-1" << QStringList{} << "OkButton" << 1 << true << true << -6 << TColorTone::NoteToFreq(-6);
    // The octave that the list cannot show is kept under the new name: 12 * 15 + 9 = 189.
    QTest::newRow("another name keeps octave 15")
        << "F#15" << QStringList{"note:9"} << "OkButton" << 1 << true << true << 189 << TColorTone::NoteToFreq(189);
    // Picking octave 3 keeps the name F#: 12 * 3 + 6 = 42.
    QTest::newRow("an octave from the list replaces octave 15")
        << "F#15" << QStringList{"octave:3"} << "OkButton" << 1 << true << true << 42 << TColorTone::NoteToFreq(42);
    // The order matters: Note has to be unchecked before the frequency can be typed, and the slot
    // is disabled last because that locks both.
    QTest::newRow("Cancel drops every change")
        << "A4" << QStringList{"click:NoteCheckBox", "type:300", "click:EnabledCheckBox"} << "CancelButton" << 2
        << true << true << 57 << a4;
    QTest::newRow("Esc cancels") << "A4" << QStringList{"note:0", "key:Escape"} << "" << 2 << true << true << 57 << a4;
}

void ColorPropertiesTest::onlyOkWritesTheSlot()
{
    QFETCH(QString, record);
    QFETCH(QStringList, steps);
    QFETCH(QString, end);
    QFETCH(int, result);
    QFETCH(bool, isNote);
    QFETCH(bool, enabled);
    QFETCH(int, note);
    QFETCH(double, frequency);
    TColorTone tone = MakeTone(record);
    Load(tone);

    Run(steps);
    // An empty end means that the steps have closed the dialog already, as Esc does.
    if (!end.isEmpty())
        Click(end.toLatin1().constData());

    QVERIFY(!m_pDialog->isVisible());
    QCOMPARE(m_pDialog->result(), result);
    QCOMPARE(tone.IsNote != 0, isNote);
    QCOMPARE(tone.Enabled != 0, enabled);
    QCOMPARE(tone.Note, note);
    // QCOMPARE allows doubles a tiny relative difference, so the computed note frequencies need
    // not match to the last bit.
    QCOMPARE(tone.Freq, frequency);
    QCOMPARE(tone.Color, kOrange);
}

void ColorPropertiesTest::timbreAndPanAreShownAndWrittenOnlyOnOk_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("timbre"); // the slot's after the dialog, as ToneTimbre
    QTest::addColumn<double>("pan");

    QTest::newRow("OK writes the sawtooth hard left") << "OkButton" << static_cast<int>(ToneTimbre::Sawtooth) << -1.0;
    QTest::newRow("Cancel keeps the square half right") << "CancelButton" << static_cast<int>(ToneTimbre::Square)
                                                        << 0.5;
}

// The slot starts as a square half right; the user picks the sawtooth and types -1 for the pan.
void ColorPropertiesTest::timbreAndPanAreShownAndWrittenOnlyOnOk()
{
    QFETCH(QString, end);
    QFETCH(int, timbre);
    QFETCH(double, pan);
    TColorTone tone = MakeTone("A4");
    tone.Timbre = ToneTimbre::Square;
    tone.Pan = 0.5;
    Load(tone);
    auto* timbreBox = Find<QComboBox>("TimbreBox");
    auto* panBox = Find<QDoubleSpinBox>("PanBox");
    QCOMPARE(timbreBox->currentText(), QStringLiteral("Square"));
    QCOMPARE(panBox->value(), 0.5);

    timbreBox->setFocus();
    // The sawtooth follows the square in the box, so one Down key reaches it.
    QTest::keyClick(timbreBox, Qt::Key_Down);
    QCOMPARE(timbreBox->currentText(), QStringLiteral("Sawtooth"));
    panBox->setFocus();
    // Selecting everything first makes the typed -1 replace the whole text instead of being
    // inserted into it.
    panBox->selectAll();
    QTest::keyClicks(panBox, QStringLiteral("-1"));
    Click(end.toLatin1().constData());

    QCOMPARE(static_cast<int>(tone.Timbre), timbre);
    QCOMPARE(tone.Pan, pan);
}

void ColorPropertiesTest::aFrequencyOutOfRangeIsRefusedInTheCommandLinesWords_data()
{
    QTest::addColumn<QString>("typed");
    // The accepted range includes 16 Hz and excludes 22050 Hz, so both ends are tried from either
    // side.
    QTest::addColumn<bool>("taken");
    QTest::newRow("text that is no number, read as 0 Hz") << "abc" << false;
    QTest::newRow("a near-DC frequency") << "0,5" << false;
    QTest::newRow("just below 16 Hz") << "15,99" << false;
    QTest::newRow("16 Hz") << "16" << true;
    QTest::newRow("just below half the sample rate") << "22049,99" << true;
    // At 44100 samples per second this tone advances half a cycle per sample, so a sine starting
    // at zero is read at its zero crossings only.
    QTest::newRow("half the sample rate, which samples to zeros") << "22050" << false;
    QTest::newRow("an ultrasonic frequency") << "30000" << false;
}

void ColorPropertiesTest::aFrequencyOutOfRangeIsRefusedInTheCommandLinesWords()
{
    QFETCH(QString, typed);
    QFETCH(bool, taken);
    TColorTone tone = MakeTone(QStringLiteral("441 Hz"));
    Load(tone);
    // The capture answers the refusal's message box, so the click on OK below returns without a
    // user.
    TMessageCapture messages;
    TypeFrequency(typed);
    Click("OkButton");
    if (taken) {
        QVERIFY(messages.Texts().isEmpty());
        QVERIFY(!m_pDialog->isVisible());
        // The expected value is read from the same text, so the record must hold the number as
        // typed and not the frequency of the selected note.
        QCOMPARE(tone.Freq, TextToNumber(typed.toStdString(), DecimalSeparator()));
        return;
    }
    QCOMPARE(messages.Texts(), QStringList{"The frequency is not " + QString::fromStdString(TypedFrequencyText()) + "."});
    QVERIFY(m_pDialog->isVisible());
    QCOMPARE(tone.Freq, 441.0);
    // After a refusal the whole text is selected, ready to be typed over.
    QCOMPARE(Find<QLineEdit>("FreqEdit")->selectedText(), Find<QLineEdit>("FreqEdit")->text());
    // Cancelling after a refusal has to leave the record at 441 Hz too, with no trace of the
    // refused text.
    Click("CancelButton");
    QCOMPARE(tone.Freq, 441.0);
}

int RunColorPropertiesTests(int argc, char** argv)
{
    ColorPropertiesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ColorPropertiesTest.moc"
