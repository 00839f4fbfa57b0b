/*
 * Drives the program's window, menus and dialogs to test scales, tone mappings, stems and MIDI
 * export from the user's side. A typical test opens a picture of coloured bands, arranges with
 * WhenModal how the coming dialog is to be answered, triggers the menu action and then checks the
 * files, lists or messages that result. The answer has to be arranged first, because the action
 * runs its modal dialog to the end before Trigger returns. The tones in the slots are not read
 * from the program's memory: a mapping is saved and its text is examined or compared with an
 * earlier one.
 */
#include "AppTestSupport.h"
#include "AppTests.h"

#include "app/TMusicTools.h"
#include "app/TScaleForm.h"
#include "app/TStemsForm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace {

// The tests rely on the ascending order red, green, yellow, blue of these values, because it
// decides the slots. Red, green and blue take slots 0, 1 and 2; green, yellow and blue do so too
// when red is absent.
constexpr TColor kRed = MakeColor(255, 0, 0);
constexpr TColor kGreen = MakeColor(0, 255, 0);
constexpr TColor kBlueColour = MakeColor(0, 0, 255);
constexpr TColor kYellow = MakeColor(255, 255, 0);

// Searches the whole tree below the dialog by object name and type, and gives null when nothing
// matches both. The callers use the result at once, so renaming a widget in a form means renaming
// it here too.
template <class Widget>
Widget* Child(QWidget* dialog, const char* name)
{
    return dialog->findChild<Widget*>(QString::fromLatin1(name));
}

void TypeInto(QFileDialog* dialog, const QString& path)
{
    // This is the object name inside Qt's own file dialog; a native dialog of the platform has no
    // such child, so the tests need Qt's dialog.
    auto* name = Child<QLineEdit>(dialog, "fileNameEdit");
    name->setText(path);
    // Return accepts the dialog as a user would, which also ends the modal loop that the triggered
    // action is waiting in.
    QTest::keyClick(name, Qt::Key_Return);
}

// Copies the texts, so that they can still be compared after the dialog and its list are gone.
QStringList ItemsOf(const QListWidget* list)
{
    QStringList items;
    for (int row = 0; row < list->count(); ++row)
        items << list->item(row)->text();
    return items;
}

} // namespace

// Qt Test runs the private slots as tests, apart from init, cleanup and those ending in _data,
// which supply the rows for the test of the same name. Helpers therefore stand under plain
// private, where they are not taken for tests.
class MusicToolsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void theMenusHoldEveryTool();
    void theScaleDialogShowsTheNotesBeforeOkGivesThemToTheSlots();
    void cancellingTheScaleDialogChangesNothing();
    void aFoldBackNoteTooCloseAboveTheLowestIsRefusedAsOnTheCommandLine();
    void aShortMappingOfColoursGivesTonesByColourAndIsRefusedBySlot();
    void colorsPastTheFifteenthGoIntoFurtherMidiFiles();
    void theMidiFileHasTheKeySignatureOfTheScaleWhileTheSlotsKeepItsNotes();
    void aMappingSavedFromOnePictureGivesTheSharedColoursOfAnotherTheirTones();
    void aDamagedMappingIsRefusedWithItsLineAndChangesNothing();
    void stemsAreWrittenForTheConvertedSoundOnly();
    void theMidiFileHasATrackPerColour();
    void anOpenedSoundHasNoPictureToExport();
    void theStemsFolderIsCheckedBeforeTheDialogCloses_data();
    void theStemsFolderIsCheckedBeforeTheDialogCloses();
    void theScaleDialogsAcceleratorsFocusTheirBoxes_data();
    void theScaleDialogsAcceleratorsFocusTheirBoxes();
    void theSaveDialogWritesFlacByItsName();

private:
    // Only builds the path; the file need not exist, so it serves for input and output alike.
    QString PathOf(const QString& name) const { return m_pDir->filePath(name); }
    // Runs the action's handler directly and returns when that is done, including any modal dialog
    // it shows. Variables filled in by a WhenModal callback can therefore be read on the next
    // line.
    void Trigger(const char* action) { m_pProgram->Form().findChild<QAction*>(QString::fromLatin1(action))->trigger(); }
    // Opens a picture of vertical bands of the colours.
    void OpenBands(const QString& name, const std::vector<TColor>& colours);
    void ChooseScale(int key, const QString& kind, int lowestName, int lowestOctave);

    // Declared before the program so that, even without cleanup, it would be destroyed after it.
    std::unique_ptr<QTemporaryDir> m_pDir;
    std::unique_ptr<TProgramFixture> m_pProgram;
};

// Qt Test calls this before each test and again before each data row, so no slots, files or
// settings of the form carry over from one to the next.
void MusicToolsTest::init()
{
    m_pDir = std::make_unique<QTemporaryDir>();
    m_pProgram = std::make_unique<TProgramFixture>();
}

void MusicToolsTest::cleanup()
{
    // The program goes first, since destroying the temporary folder deletes its files, and the
    // program might still have one of them open.
    m_pProgram.reset();
    m_pDir.reset();
}

void MusicToolsTest::OpenBands(const QString& name, const std::vector<TColor>& colours)
{
    // Each band is 40 pixels wide, so three colours make 120 columns: x 0 to 39 is band 0, 40 to
    // 79 band 1 and 80 to 119 band 2. The integer division below never passes the last colour.
    const int width = 40 * static_cast<int>(colours.size());
    WritePicture(PathOf(name), width, 20, [&](int x, int) { return colours[static_cast<std::size_t>(x / 40)]; });
    m_pProgram->Open(PathOf(name));
}

// Sets the dialog's boxes and accepts it. The key and the lowest note's name are positions in
// their boxes, with 0 for C and 2 for D, while the kind goes by its visible text. The fold-back
// boxes are left as the dialog shows them.
void MusicToolsTest::ChooseScale(int key, const QString& kind, int lowestName, int lowestOctave)
{
    WhenModal<TScaleForm>([=](TScaleForm* dialog) {
        Child<QComboBox>(dialog, "KeyComboBox")->setCurrentIndex(key);
        Child<QComboBox>(dialog, "KindComboBox")->setCurrentText(kind);
        Child<QComboBox>(dialog, "LowestNoteComboBox")->setCurrentIndex(lowestName);
        Child<QSpinBox>(dialog, "LowestOctaveSpinBox")->setValue(lowestOctave);
        QTest::mouseClick(Child<QPushButton>(dialog, "OkButton"), Qt::LeftButton);
    });
    Trigger("ScaleAction");
}

// The tones' tools in Tones after Note step, the exports in File after Save sound.
void MusicToolsTest::theMenusHoldEveryTool()
{
    // Separators are left out, so the positions used below count real entries only.
    const auto texts = [this](const char* menu) {
        QStringList entries;
        for (QAction* action : m_pProgram->Find<QMenu>(menu)->actions()) {
            if (!action->isSeparator())
                entries << action->text();
        }
        return entries;
    };
    // The extra parentheses keep the commas of the braced list from being read as further macro
    // arguments. The ampersands belong to the expected text, so a changed accelerator fails here
    // too.
    QCOMPARE(texts("TonesMenu"), (QStringList{QStringLiteral("&Note step"), QStringLiteral("&Scale…"),
                                              QStringLiteral("&Load mapping…"), QStringLiteral("Load mapping by &colour…"),
                                              QStringLiteral("Sa&ve mapping…"), QStringLiteral("&Fade ends…")}));
    // Skips the first three entries and takes the next three, which checks the exports' place in
    // the menu as well as their names.
    QCOMPARE(texts("FileMenu").mid(3, 3), (QStringList{QStringLiteral("S&ave sound…"), QStringLiteral("Save s&tems…"),
                                                      QStringLiteral("Export &MIDI…")}));
}

void MusicToolsTest::theScaleDialogShowsTheNotesBeforeOkGivesThemToTheSlots()
{
    OpenBands(QStringLiteral("bands.bmp"), {kRed, kGreen, kBlueColour});
    QStringList shown, folded;
    WhenModal<TScaleForm>([&](TScaleForm* dialog) {
        Child<QComboBox>(dialog, "KeyComboBox")->setCurrentText(QStringLiteral("A"));
        Child<QComboBox>(dialog, "KindComboBox")->setCurrentText(QStringLiteral("minor pentatonic"));
        Child<QComboBox>(dialog, "LowestNoteComboBox")->setCurrentText(QStringLiteral("A"));
        Child<QSpinBox>(dialog, "LowestOctaveSpinBox")->setValue(2);
        // Read before OK is clicked: the list has to follow the boxes while the dialog is still
        // open.
        shown = ItemsOf(Child<QListWidget>(dialog, "NotesListBox"));
        // Switches folding back on; the two boxes after it then set the highest note that may
        // sound.
        QTest::mouseClick(Child<QCheckBox>(dialog, "HighestCheckBox"), Qt::LeftButton);
        Child<QComboBox>(dialog, "HighestNoteComboBox")->setCurrentText(QStringLiteral("A"));
        Child<QSpinBox>(dialog, "HighestOctaveSpinBox")->setValue(3);
        folded = ItemsOf(Child<QListWidget>(dialog, "NotesListBox"));
        QTest::mouseClick(Child<QPushButton>(dialog, "OkButton"), Qt::LeftButton);
    });
    Trigger("ScaleAction");

    // One line for each of the 32 slots, although the picture has only three colours.
    QCOMPARE(shown.size(), 32);
    QCOMPARE(shown.mid(0, 7), (QStringList{"0: A2", "1: C3", "2: D3", "3: E3", "4: G3", "5: A3", "6: C4"}));
    // The scale has five notes to the octave, so slot 30 is six octaves above A2, at A8, and slot
    // 31 is the next note, C9.
    QCOMPARE(shown.back(), QStringLiteral("31: C9"));
    // A3 itself is still allowed. The next note, C4, lies above it and drops an octave to C3, and
    // D4 likewise becomes D3. From there the same five notes repeat, with A3 in every fifth slot.
    QCOMPARE(folded.mid(5, 3), (QStringList{"5: A3", "6: C3", "7: D3"}));
    // The slots took the folded notes: a saved mapping shows them.
    const QString mappingPath = PathOf(QStringLiteral("after.toml"));
    WhenModal<QFileDialog>([&](QFileDialog* dialog) { TypeInto(dialog, mappingPath); });
    Trigger("SaveMappingAction");
    QFile file(mappingPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    for (const char* note : {"note = \"A2\"", "note = \"C3\"", "note = \"D3\""})
        QVERIFY2(text.contains(QString::fromLatin1(note)), note);
    QCOMPARE(text.count(QStringLiteral("note = \"A3\"")), 6); // slots 5, 10, 15, ... 30
}

void MusicToolsTest::cancellingTheScaleDialogChangesNothing()
{
    OpenBands(QStringLiteral("bands.bmp"), {kRed, kGreen});
    const QString before = PathOf(QStringLiteral("before.toml"));
    const QString after = PathOf(QStringLiteral("after.toml"));
    // The mapping is saved before and after, so the two files show whether the cancelled dialog
    // touched a slot.
    WhenModal<QFileDialog>([&](QFileDialog* dialog) { TypeInto(dialog, before); });
    Trigger("SaveMappingAction");
    WhenModal<TScaleForm>([](TScaleForm* dialog) {
        // A real change has to be made first; cancelling an untouched dialog would prove nothing.
        Child<QComboBox>(dialog, "KindComboBox")->setCurrentText(QStringLiteral("blues"));
        QTest::mouseClick(Child<QPushButton>(dialog, "CancelButton"), Qt::LeftButton);
    });
    Trigger("ScaleAction");
    WhenModal<QFileDialog>([&](QFileDialog* dialog) { TypeInto(dialog, after); });
    Trigger("SaveMappingAction");
    QFile one(before), other(after);
    QVERIFY(one.open(QIODevice::ReadOnly) && other.open(QIODevice::ReadOnly));
    // Compared byte for byte, which works only as long as a saved mapping holds nothing that
    // differs from one save to the next, such as its own file name.
    QCOMPARE(one.readAll(), other.readAll());
}

void MusicToolsTest::aFoldBackNoteTooCloseAboveTheLowestIsRefusedAsOnTheCommandLine()
{
    OpenBands(QStringLiteral("bands.bmp"), {kRed, kGreen});
    TMessageCapture messages;
    bool stayedOpen = false;
    QStringList afterwards;
    WhenModal<TScaleForm>([&](TScaleForm* dialog) {
        Child<QComboBox>(dialog, "LowestNoteComboBox")->setCurrentText(QStringLiteral("C"));
        Child<QSpinBox>(dialog, "LowestOctaveSpinBox")->setValue(4);
        QTest::mouseClick(Child<QCheckBox>(dialog, "HighestCheckBox"), Qt::LeftButton);
        // F4 is only 5 semitones above C4. F#4 would fold to F#3, which is below the lowest note.
        Child<QComboBox>(dialog, "HighestNoteComboBox")->setCurrentText(QStringLiteral("F"));
        Child<QSpinBox>(dialog, "HighestOctaveSpinBox")->setValue(4);
        QTest::mouseClick(Child<QPushButton>(dialog, "OkButton"), Qt::LeftButton);
        // Taken straight after the click, while the dialog still exists; the check itself waits
        // until the action has returned.
        stayedOpen = dialog->isVisible();
        // B4 is exactly 11 semitones above C4, the smallest distance accepted: the first note past
        // it, C5, folds exactly onto C4. The same dialog must go on working after the refusal.
        Child<QComboBox>(dialog, "HighestNoteComboBox")->setCurrentText(QStringLiteral("B"));
        afterwards = ItemsOf(Child<QListWidget>(dialog, "NotesListBox"));
        QTest::mouseClick(Child<QPushButton>(dialog, "OkButton"), Qt::LeftButton);
    });
    Trigger("ScaleAction");
    QVERIFY(stayedOpen);
    // Comparing the whole list also proves that the second OK raised no message.
    QCOMPARE(messages.Texts(), QStringList{QStringLiteral(
        "The fold-back note F4 lies less than 11 semitones above the lowest note C4, so notes folding back below it "
        "would fall below the lowest note; give the fold-back note B4 or higher.")});
    // Slot 6 holds the fold-back note itself, and slot 7 would be C5 but comes back as C4.
    QCOMPARE(afterwards.mid(6, 2), (QStringList{"6: B4", "7: C4"}));
}

void MusicToolsTest::aShortMappingOfColoursGivesTonesByColourAndIsRefusedBySlot()
{
    OpenBands(QStringLiteral("bands.bmp"), {kRed, kGreen});
    const QString shortMapping = PathOf(QStringLiteral("short.toml"));
    QFile file(shortMapping);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Holds a table of colours and no slots, so there is nothing in it that could be loaded by
    // slot number.
    file.write("kind = \"sonopix tone mapping\"\nversion = 1\n[colors]\n\"#00FF00\" = \"Bb3\"\n");
    file.close();
    TMessageCapture messages;
    WhenModal<QFileDialog>([&](QFileDialog* dialog) { TypeInto(dialog, shortMapping); });
    Trigger("LoadMappingAction");
    // The refusal names the file and points to the other menu entry, which is then used on the
    // same file.
    QCOMPARE(messages.Texts(), QStringList{shortMapping + QStringLiteral(": holds colours and their tones only; load it by colour.")});

    WhenModal<QFileDialog>([&](QFileDialog* dialog) { TypeInto(dialog, shortMapping); });
    Trigger("LoadMappingByColourAction");
    const QString saved = PathOf(QStringLiteral("saved.toml"));
    WhenModal<QFileDialog>([&](QFileDialog* dialog) { TypeInto(dialog, saved); });
    Trigger("SaveMappingAction");
    QFile savedFile(saved);
    QVERIFY(savedFile.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(savedFile.readAll());
    // The flat Bb3 is read, but notes are written with sharps, so the same tone comes back as A#3.
    QVERIFY2(text.contains(QStringLiteral("color = \"#00FF00\"\nnote = \"A#3\"")), qPrintable(text));
    // Still the one message from the refused load: loading by colour went through silently.
    QCOMPARE(messages.Texts().size(), 1);
}

void MusicToolsTest::colorsPastTheFifteenthGoIntoFurtherMidiFiles()
{
    std::vector<TColor> colours;
    // The red part rises in steps of 10 from 10 to 170, so the ascending order is the order of the
    // loop, and colour i lands in slot i - 1.
    for (int i = 1; i <= 17; ++i)
        colours.push_back(MakeColor(i * 10, 0, 0));
    OpenBands(QStringLiteral("many.bmp"), colours);
    TMessageCapture messages;
    const QString path = PathOf(QStringLiteral("many.mid"));
    WhenModal<QFileDialog>([&](QFileDialog* dialog) { TypeInto(dialog, path); });
    Trigger("ExportMidiAction");
    QFile first(path), second(PathOf(QStringLiteral("many-2.mid")));
    QVERIFY(first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly));
    // One track besides the 15 colours. The second file has the same extra track and the two
    // remaining colours, which makes 3.
    QCOMPARE(first.readAll().count("MTrk"), 16);
    const QByteArray further = second.readAll();
    QCOMPARE(further.count("MTrk"), 3);
    // Tracks are named by slot, note and colour. Slot 15 is the sixteenth colour, 160 or A0 in
    // hex; at the default step of 6 it lies 90 semitones above C0, at F#7. Slot 16 lies 96 above,
    // at C8. The numbering goes on from the first file and does not restart.
    QVERIFY(further.contains("15 F#7 #A00000") && further.contains("16 C8 #AA0000"));
    QCOMPARE(messages.Texts(), QStringList{QStringLiteral("General MIDI plays 15 colours to a file; the colours past the "
                                                          "first 15 are in ") + second.fileName() + "."});
}

void MusicToolsTest::theMidiFileHasTheKeySignatureOfTheScaleWhileTheSlotsKeepItsNotes()
{
    OpenBands(QStringLiteral("bands.bmp"), {kRed, kGreen});
    int exports = 0;
    const auto exported = [this, &exports] {
        // Each export gets a fresh name, bands-1.mid, bands-2.mid and so on, so the bytes read are
        // never those of an earlier export.
        const QString path = PathOf(QStringLiteral("bands-%1.mid").arg(++exports));
        WhenModal<QFileDialog>([&](QFileDialog* dialog) { TypeInto(dialog, path); });
        Trigger("ExportMidiAction");
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // A MIDI key signature event: FF 59, a length of 2, then the number of sharps and 0 for major.
    // The explicit 5 is needed because the last byte is zero and would otherwise end the string
    // early.
    const QByteArray dMajor("\xFF\x59\x02\x02\x00", 5); // two sharps, major
    // No scale has been chosen yet, so the file must make no statement about a key.
    QVERIFY(!exported().contains("\xFF\x59"));
    ChooseScale(2, QStringLiteral("major"), 2, 4);
    QVERIFY(exported().contains(dMajor));
    auto* noteStep = m_pProgram->Find<QLineEdit>("NoteStepEdit");
    noteStep->setFocus();
    noteStep->selectAll();
    // The note step gives the slots new tones, so they no longer hold the scale and the signature
    // must vanish with it.
    QTest::keyClicks(noteStep, QStringLiteral("1"));
    QVERIFY(!exported().contains("\xFF\x59"));
}

void MusicToolsTest::aMappingSavedFromOnePictureGivesTheSharedColoursOfAnotherTheirTones()
{
    OpenBands(QStringLiteral("first.bmp"), {kRed, kGreen, kBlueColour});
    // Slots 0, 1 and 2 hold red, green and blue here, and take C4, D4 and E4 in that order.
    ChooseScale(0, QStringLiteral("major"), 0, 4); // C4 D4 E4 for blue, green, red
    const QString mapping = PathOf(QStringLiteral("first.toml"));
    QString suggested;
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        // Read before the path is typed over it: the dialog proposes the picture's name without
        // its extension.
        suggested = Child<QLineEdit>(dialog, "fileNameEdit")->text();
        TypeInto(dialog, mapping);
    });
    Trigger("SaveMappingAction");
    QCOMPARE(suggested, QStringLiteral("first"));

    // Green and blue again, with yellow: ascending order puts them in other slots.
    OpenBands(QStringLiteral("second.bmp"), {kYellow, kGreen, kBlueColour});
    WhenModal<QFileDialog>([&](QFileDialog* dialog) { TypeInto(dialog, mapping); });
    // Matches the file's entries to the picture by colour and not by slot number. Red's entry
    // finds no partner in this picture.
    Trigger("LoadMappingByColourAction");
    const QString saved = PathOf(QStringLiteral("second.toml"));
    WhenModal<QFileDialog>([&](QFileDialog* dialog) { TypeInto(dialog, saved); });
    Trigger("SaveMappingAction");

    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The census orders colours by value, red lowest: the first picture gave red C4, green D4
    // and blue E4.
    QVERIFY2(text.contains(QStringLiteral("color = \"#00FF00\"\nnote = \"D4\"")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("color = \"#0000FF\"\nnote = \"E4\"")), qPrintable(text));
    // Yellow, in slot 1 between green and blue, keeps the tone that slot had: the scale's D4.
    QVERIFY2(text.contains(QStringLiteral("color = \"#FFFF00\"\nnote = \"D4\"")), qPrintable(text));
    // Green moved from slot 1 to slot 0 and took D4 along, while blue is in slot 2 in both
    // pictures. Loading by slot number would have given green red's C4.
    QVERIFY2(text.contains(QStringLiteral("index = 2\ncolor = \"#0000FF\"")), qPrintable(text));
}

void MusicToolsTest::aDamagedMappingIsRefusedWithItsLineAndChangesNothing()
{
    TMessageCapture messages;
    OpenBands(QStringLiteral("bands.bmp"), {kRed, kGreen});
    const QString bad = PathOf(QStringLiteral("bad.toml"));
    QFile file(bad);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The index stands on the fifth line, counting the empty one, and lies far beyond the last
    // slot, 31. The line number expected below depends on this layout.
    file.write("kind = \"sonopix tone mapping\"\nversion = 1\n\n[[slot]]\nindex = 99\n");
    file.close();
    const QString before = PathOf(QStringLiteral("before.toml"));
    WhenModal<QFileDialog>([&](QFileDialog* dialog) { TypeInto(dialog, before); });
    Trigger("SaveMappingAction");

    WhenModal<QFileDialog>([&](QFileDialog* dialog) { TypeInto(dialog, bad); });
    Trigger("LoadMappingAction");

    // One box for the whole file, titled as an error.
    QCOMPARE(messages.Boxes().size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(messages.Boxes()[0].Caption), QStringLiteral("Error"));
    QVERIFY2(messages.Texts().front().startsWith(bad + QStringLiteral(": line 5: ")), qPrintable(messages.Texts().front()));
    const QString after = PathOf(QStringLiteral("after.toml"));
    WhenModal<QFileDialog>([&](QFileDialog* dialog) { TypeInto(dialog, after); });
    Trigger("SaveMappingAction");
    QFile one(before), other(after);
    QVERIFY(one.open(QIODevice::ReadOnly) && other.open(QIODevice::ReadOnly));
    // Equal files mean that the load was refused as a whole, with no slot altered on the way.
    QCOMPARE(one.readAll(), other.readAll());
}

void MusicToolsTest::stemsAreWrittenForTheConvertedSoundOnly()
{
    TMessageCapture messages;
    OpenBands(QStringLiteral("bands.bmp"), {kRed, kGreen, kBlueColour});
    // No dialog answer is arranged here: before the first conversion the action only shows its
    // message.
    Trigger("SaveStemsAction");
    QCOMPARE(messages.Texts(), QStringList{QStringLiteral("Convert the picture first.")});

    m_pProgram->Convert();
    const QString folder = PathOf(QStringLiteral("stems"));
    QVERIFY(QDir().mkdir(folder));
    WhenModal<TStemsForm>([&](TStemsForm* dialog) {
        Child<QLineEdit>(dialog, "FolderEdit")->setText(folder);
        QTest::mouseClick(Child<QCheckBox>(dialog, "FloatCheckBox"), Qt::LeftButton);
        QTest::mouseClick(Child<QPushButton>(dialog, "OkButton"), Qt::LeftButton);
    });
    Trigger("SaveStemsAction");
    QCOMPARE(messages.Texts().back(), QStringLiteral("Wrote 3 stems to ") + folder + QStringLiteral("."));
    // One file per colour, named after the picture, the slot in two digits and the colour as red,
    // green and blue in hex. The directory listing is sorted by name, which here is slot order.
    QCOMPARE(QDir(folder).entryList(QDir::Files),
             (QStringList{"bands-slot00-FF0000.wav", "bands-slot01-00FF00.wav", "bands-slot02-0000FF.wav"}));

    // Tones changed since the conversion: the stems would not sum to the sound.
    ChooseScale(0, QStringLiteral("major"), 0, 4);
    const QString other = PathOf(QStringLiteral("other"));
    QVERIFY(QDir().mkdir(other));
    WhenModal<TStemsForm>([&](TStemsForm* dialog) {
        Child<QLineEdit>(dialog, "FolderEdit")->setText(other);
        QTest::mouseClick(Child<QPushButton>(dialog, "OkButton"), Qt::LeftButton);
    });
    // This time the dialog does open and accepts the folder; the refusal comes afterwards, so the
    // folder must be checked for files as well.
    Trigger("SaveStemsAction");
    QVERIFY2(messages.Texts().back().contains(QStringLiteral("convert the picture again")),
             qPrintable(messages.Texts().back()));
    QVERIFY(QDir(other).entryList(QDir::Files).isEmpty());
}

void MusicToolsTest::theMidiFileHasATrackPerColour()
{
    OpenBands(QStringLiteral("bands.bmp"), {kRed, kGreen});
    const QString path = PathOf(QStringLiteral("bands.mid"));
    WhenModal<QFileDialog>([&](QFileDialog* dialog) { TypeInto(dialog, path); });
    Trigger("ExportMidiAction");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The header chunk has a length of 6, format 1 and 3 tracks. The length 12 is given because
    // the literal contains zero bytes.
    QVERIFY(bytes.startsWith(QByteArray("MThd\0\0\0\6\0\1\0\3", 12)));
    // Two colours and one further track, in line with the count in the header.
    QCOMPARE(bytes.count("MTrk"), 3);
    QVERIFY(bytes.contains("#FF0000") && bytes.contains("#00FF00"));
}

// Save stems after Open sound once reached for the missing picture's pixels and crashed.
void MusicToolsTest::anOpenedSoundHasNoPictureToExport()
{
    auto* stems = m_pProgram->Find<QAction>("SaveStemsAction");
    auto* midi = m_pProgram->Find<QAction>("ExportMidiAction");
    // Nothing has been opened yet, so both exports start out disabled.
    QVERIFY(!stems->isEnabled() && !midi->isEnabled());
    OpenBands(QStringLiteral("bands.bmp"), {kRed, kGreen});
    QVERIFY(stems->isEnabled() && midi->isEnabled());
    m_pProgram->Convert();
    const QString sound = PathOf(QStringLiteral("bands.wav"));
    m_pProgram->Save(sound);
    QVERIFY(m_pProgram->Form().OpenFile(sound));
    QVERIFY(!stems->isEnabled() && !midi->isEnabled());

    TMessageCapture messages;
    // The tools are called directly because a disabled action ignores trigger(). Each method has
    // to check for the missing picture itself and not rely on its menu entry.
    auto* tools = m_pProgram->Form().findChild<TMusicTools*>();
    const QString folder = PathOf(QStringLiteral("stems"));
    QVERIFY(QDir().mkdir(folder));
    WhenModal<TStemsForm>([&](TStemsForm* dialog) {
        Child<QLineEdit>(dialog, "FolderEdit")->setText(folder);
        QTest::mouseClick(Child<QPushButton>(dialog, "OkButton"), Qt::LeftButton);
    });
    tools->SaveStems();
    tools->ExportMidi();
    // The order is that of the two calls: stems first, then MIDI.
    QCOMPARE(messages.Texts(), (QStringList{QStringLiteral("Open a picture and convert it first."),
                                            QStringLiteral("Open a picture first.")}));
    QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
}

void MusicToolsTest::theStemsFolderIsCheckedBeforeTheDialogCloses_data()
{
    QTest::addColumn<QString>("folder"); // in the test's folder; "" stays empty
    QTest::addColumn<int>("answer");     // to the question whether to make it
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("written");

    QTest::newRow("an empty folder is refused") << QString() << 0
                                                << QStringLiteral("Type or browse for the folder that the stems go into.") << false;
    // This is the picture that the test itself opens, so a file of that name is sure to exist.
    QTest::newRow("a file is no folder") << QStringLiteral("bands.bmp") << 0 << QStringLiteral(" is a file, not a folder.") << false;
    // Two levels are missing here, so a Yes has to create the parent folder as well.
    QTest::newRow("a missing folder, not made") << QStringLiteral("new/stems") << AnswerNo
                                                << QStringLiteral(" does not exist.\nMake it?") << false;
    QTest::newRow("a missing folder, made") << QStringLiteral("new/stems") << AnswerYes
                                            << QStringLiteral(" does not exist.\nMake it?") << true;
}

void MusicToolsTest::theStemsFolderIsCheckedBeforeTheDialogCloses()
{
    QFETCH(QString, folder);
    QFETCH(int, answer);
    QFETCH(QString, message);
    QFETCH(bool, written);
    OpenBands(QStringLiteral("bands.bmp"), {kRed, kGreen});
    m_pProgram->Convert();
    // An empty name must stay empty; PathOf would turn it into a path in the temporary folder.
    const QString path = folder.isEmpty() ? QString() : PathOf(folder);
    TMessageCapture messages;
    // Zero stands for rows that ask no question, so no answer is set up for them.
    if (answer)
        messages.Answer(answer);
    bool stayedOpen = false;
    WhenModal<TStemsForm>([&](TStemsForm* dialog) {
        Child<QLineEdit>(dialog, "FolderEdit")->setText(path);
        QTest::mouseClick(Child<QPushButton>(dialog, "OkButton"), Qt::LeftButton);
        stayedOpen = dialog->isVisible();
        // After a refusal the dialog must be closed here, or the triggered action would never
        // return.
        if (stayedOpen)
            dialog->reject();
    });
    Trigger("SaveStemsAction");
    QVERIFY(!messages.Texts().isEmpty());
    // The first message is the one to check, because a successful run adds more after it. Only the
    // end is compared, since the text may begin with the temporary path, which changes from run to
    // run.
    QVERIFY2(messages.Texts().front().endsWith(message), qPrintable(messages.Texts().front()));
    QCOMPARE(stayedOpen, !written);
    // Two colours give two stems. A folder that was never made lists as empty, so the same line
    // covers the refused rows.
    QCOMPARE(QDir(PathOf(QStringLiteral("new/stems"))).entryList(QDir::Files).size(), written ? 2 : 0);
}

// Alt+L once changed the Key box: the lowest note's label had a row of two boxes as its buddy.
void MusicToolsTest::theScaleDialogsAcceleratorsFocusTheirBoxes_data()
{
    QTest::addColumn<char>("key");
    QTest::addColumn<QString>("box");

    QTest::newRow("Alt+K: the key") << 'K' << QStringLiteral("KeyComboBox");
    QTest::newRow("Alt+S: the scale") << 'S' << QStringLiteral("KindComboBox");
    QTest::newRow("Alt+L: the lowest note") << 'L' << QStringLiteral("LowestNoteComboBox");
    QTest::newRow("Alt+O: the slots' notes") << 'O' << QStringLiteral("NotesListBox");
}

void MusicToolsTest::theScaleDialogsAcceleratorsFocusTheirBoxes()
{
    QFETCH(char, key);
    QFETCH(QString, box);
    QString focused;
    int keyIndex = -1;
    WhenModal<TScaleForm>([&](TScaleForm* dialog) {
        QTest::keyClick(dialog, key, Qt::AltModifier);
        focused = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        // The Key box must still be at its first entry: the accelerator may move the focus but not
        // change a value.
        keyIndex = Child<QComboBox>(dialog, "KeyComboBox")->currentIndex();
        dialog->reject();
    });
    Trigger("ScaleAction");
    QCOMPARE(focused, box);
    QCOMPARE(keyIndex, 0);
}

void MusicToolsTest::theSaveDialogWritesFlacByItsName()
{
    OpenBands(QStringLiteral("bands.bmp"), {kRed, kGreen});
    m_pProgram->Convert();
    m_pProgram->Save(PathOf(QStringLiteral("bands.flac")));
    QFile file(PathOf(QStringLiteral("bands.flac")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Every FLAC stream begins with these four bytes, so this checks the format of the contents
    // and not just the name.
    QVERIFY(file.read(4) == "fLaC");
    // The typed extension has to be kept, without a second one added behind it.
    QVERIFY(!QFile::exists(PathOf(QStringLiteral("bands.flac.wav"))));
}

// Returns Qt Test's result, which is 0 when all tests passed. The arguments are handed on, so
// single tests can be chosen on the command line.
int RunMusicToolsTests(int argc, char** argv)
{
    MusicToolsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "MusicToolsTest.moc"
