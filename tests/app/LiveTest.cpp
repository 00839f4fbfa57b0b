/*
 * Checks that with LiveAction on, a change to the settings or the picture gives the same saved
 * sound as a later call of Convert. The main test saves three files in a fixed order: before the
 * change, after it once the live conversion has finished, and after Convert. Its changes come as
 * functions in the data table and act through the program's own dialogs, boxes and actions. Other
 * tests cover Live switched off, a refused duration, and two view toggles kept over restarts.
 * Tests that read a sound after a change call WaitForLive first, as the conversion need not be
 * done when the change returns.
 */
#include "AppTestSupport.h"
#include "AppTests.h"

#include "app/TColPropForm.h"
#include "app/TLiveConversion.h"
#include "app/TScaleForm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <functional>
#include <memory>

namespace {

const std::vector<TColor> kColours = {MakeColor(255, 0, 0), MakeColor(0, 255, 0), MakeColor(0, 0, 255)};

// A file that cannot be opened gives an empty array, just as an empty file does, so a caller that
// needs a real sound must check the size too.
QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The selection makes the first key replace the old text. Keys go in one at a time, so the box
// passes through each partial text: "2.5" is "2", then "2.", then "2.5", and code that follows the
// box's text meets all three.
void TypeInto(QLineEdit* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
}

} // namespace

class LiveTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void viewTogglesAreOffByDefaultAndKeptInTheSettings_data();
    void viewTogglesAreOffByDefaultAndKeptInTheSettings();
    void eachKindOfChangeGivesTheSoundConvertWouldHaveMade_data();
    void eachKindOfChangeGivesTheSoundConvertWouldHaveMade();
    void withLiveOffAChangeLeavesTheSoundAsItWas();
    void aRefusedChangeKeepsTheSoundAndSaysWhyBelowThePicture();

private:
    QString PathOf(const QString& name) const { return m_pDir->filePath(name); }
    QAction* Action(const char* name) { return m_pProgram->Find<QAction>(name); }
    void OpenBands(const QString& name, int width);
    // Lets the live conversion finish and its sound be shown.
    void WaitForLive() { m_pProgram->Find<TLiveConversion>("LiveConversion")->WaitUntilDone(); }
    // Saves the current sound through the program and reads it back. Each stage of a test uses its
    // own file name, so an earlier sound cannot be taken for a later one.
    QByteArray SavedSound(const QString& name);

    // Declared before m_pProgram, so that even without cleanup it would be destroyed after it.
    std::unique_ptr<QTemporaryDir> m_pDir;
    std::unique_ptr<TProgramFixture> m_pProgram;
};

void LiveTest::init()
{
    m_pDir = std::make_unique<QTemporaryDir>();
    m_pProgram = std::make_unique<TProgramFixture>();
}

void LiveTest::cleanup()
{
    m_pProgram.reset();
    m_pDir.reset();
}

void LiveTest::OpenBands(const QString& name, int width)
{
    WriteBands(PathOf(name), width, 30, kColours);
    m_pProgram->Open(PathOf(name));
}

QByteArray LiveTest::SavedSound(const QString& name)
{
    m_pProgram->Save(PathOf(name));
    return Contents(PathOf(name));
}

void LiveTest::viewTogglesAreOffByDefaultAndKeptInTheSettings_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::newRow("View > Live, Ctrl+L") << "LiveAction" << QKeySequence(Qt::CTRL | Qt::Key_L);
    QTest::newRow("View > Loop (Shift+Space plays looped without it)") << "LoopAction" << QKeySequence();
}

void LiveTest::viewTogglesAreOffByDefaultAndKeptInTheSettings()
{
    QFETCH(QString, action);
    QFETCH(QKeySequence, shortcut);
    const QByteArray name = action.toLatin1();
    QAction* toggle = Action(name.constData());
    QVERIFY(toggle->isCheckable());
    QVERIFY(!toggle->isChecked());
    QCOMPARE(toggle->shortcut(), shortcut);
    // An empty sequence has no key to press, so that action is triggered directly. Otherwise the
    // key goes to the main window, which tests the shortcut as well as the toggle.
    if (shortcut.isEmpty())
        toggle->trigger();
    else
        QTest::keyClick(&m_pProgram->Form(), Qt::Key(shortcut[0].key()), shortcut[0].keyboardModifiers());
    QVERIFY(Action(name.constData())->isChecked());

    m_pProgram->Restart();
    // The action is looked up again after a restart, because toggle was found in the window that
    // stood before it. The first restart shows that "on" is kept, the second that "off" is kept as
    // well.
    QVERIFY(Action(name.constData())->isChecked());
    Action(name.constData())->trigger();
    m_pProgram->Restart();
    QVERIFY(!Action(name.constData())->isChecked());
}

using Change = std::function<void(LiveTest&, TProgramFixture&, const QString& dir)>;
// Test data columns store and fetch their values through QMetaType, so Change is registered here,
// ahead of its first use in a column.
Q_DECLARE_METATYPE(Change)

void LiveTest::eachKindOfChangeGivesTheSoundConvertWouldHaveMade_data()
{
    // A row must really alter the sound of bands.bmp, as the test fails when the live sound equals
    // the earlier one. It must also close the dialogs it opens and raise no message box.
    QTest::addColumn<Change>("change");

    QTest::newRow("a tone switched off in the colour dialog") << Change([](LiveTest&, TProgramFixture& program, const QString&) {
        // With palette rows 14 pixels high, y = 15 lies in the second row (14 to 27); the other
        // colour dialog rows click at y = 5, in the first.
        program.ClickPalette(15, [](TColPropForm* dialog) {
            QTest::mouseClick(dialog->findChild<QCheckBox*>(QStringLiteral("EnabledCheckBox")), Qt::LeftButton);
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OkButton")), Qt::LeftButton);
        });
    });
    QTest::newRow("a free frequency typed in the colour dialog") << Change([](LiveTest&, TProgramFixture& program, const QString&) {
        program.ClickPalette(5, [](TColPropForm* dialog) {
            auto* note = dialog->findChild<QCheckBox*>(QStringLiteral("NoteCheckBox"));
            // A click flips the box, so it is made only when the box is checked; clicking
            // regardless would turn the note on where it was already off.
            if (note->isChecked())
                QTest::mouseClick(note, Qt::LeftButton);
            TypeInto(dialog->findChild<QLineEdit*>(QStringLiteral("FreqEdit")), QStringLiteral("523.25"));
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OkButton")), Qt::LeftButton);
        });
    });
    QTest::newRow("a pan set in the colour dialog") << Change([](LiveTest&, TProgramFixture& program, const QString&) {
        program.ClickPalette(5, [](TColPropForm* dialog) {
            dialog->findChild<QDoubleSpinBox*>(QStringLiteral("PanBox"))->setValue(-0.5);
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OkButton")), Qt::LeftButton);
        });
    });
    QTest::newRow("a timbre chosen in the colour dialog") << Change([](LiveTest&, TProgramFixture& program, const QString&) {
        program.ClickPalette(5, [](TColPropForm* dialog) {
            dialog->findChild<QComboBox*>(QStringLiteral("TimbreBox"))->setCurrentText(QStringLiteral("Square"));
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OkButton")), Qt::LeftButton);
        });
    });
    QTest::newRow("the ends faded") << Change([](LiveTest&, TProgramFixture& program, const QString&) {
        // The handler is set before the trigger, which does not return until the modal dialog has
        // closed.
        WhenModal<QInputDialog>([](QInputDialog* dialog) {
            dialog->setIntValue(50);
            dialog->accept();
        });
        program.Find<QAction>("FadeAction")->trigger();
    });
    QTest::newRow("Note Step typed") << Change([](LiveTest&, TProgramFixture& program, const QString&) {
        TypeInto(program.Find<QLineEdit>("NoteStepEdit"), QStringLiteral("7"));
    });
    QTest::newRow("a scale chosen") << Change([](LiveTest&, TProgramFixture& program, const QString&) {
        WhenModal<TScaleForm>([](TScaleForm* dialog) {
            dialog->findChild<QComboBox*>(QStringLiteral("KindComboBox"))->setCurrentText(QStringLiteral("minor pentatonic"));
            dialog->findChild<QSpinBox*>(QStringLiteral("LowestOctaveSpinBox"))->setValue(3);
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OkButton")), Qt::LeftButton);
        });
        program.Find<QAction>("ScaleAction")->trigger();
    });
    QTest::newRow("a mapping loaded") << Change([](LiveTest&, TProgramFixture& program, const QString& dir) {
        const QString mapping = dir + QStringLiteral("/seven.toml");
        TypeInto(program.Find<QLineEdit>("NoteStepEdit"), QStringLiteral("7"));
        WhenModal<QFileDialog>([mapping](QFileDialog* dialog) {
            // fileNameEdit is the object name Qt gives the name box in its own widget-based file
            // dialog, and Return there accepts the dialog.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            name->setText(mapping);
            QTest::keyClick(name, Qt::Key_Return);
        });
        program.Find<QAction>("SaveMappingAction")->trigger();
        // Typing 6 between saving and loading makes the load a change of its own: 7 is saved, 6
        // typed, and 7 comes back from the file. Without it the box would already hold 7, and a
        // load that Live missed could go unseen.
        TypeInto(program.Find<QLineEdit>("NoteStepEdit"), QStringLiteral("6"));
        WhenModal<QFileDialog>([mapping](QFileDialog* dialog) {
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            name->setText(mapping);
            QTest::keyClick(name, Qt::Key_Return);
        });
        program.Find<QAction>("LoadMappingAction")->trigger();
    });
    QTest::newRow("Duration typed") << Change([](LiveTest&, TProgramFixture& program, const QString&) {
        TypeInto(program.Find<QLineEdit>("DurationEdit"), QStringLiteral("2.5"));
    });
    QTest::newRow("Dyn. Range typed") << Change([](LiveTest&, TProgramFixture& program, const QString&) {
        TypeInto(program.Find<QLineEdit>("RangeEdit"), QStringLiteral("20"));
    });
    // The picture is 400 wide instead of 200, with the same height and colours. No setting is
    // touched, so opening it has to bring about the new sound by itself.
    QTest::newRow("a new picture opened") << Change([](LiveTest& test, TProgramFixture&, const QString&) {
        test.OpenBands(QStringLiteral("wider.bmp"), 400);
    });
}

// The sound Live made is saved, then Convert's: the two files are the same to the byte, and
// differ from the sound before the change.
void LiveTest::eachKindOfChangeGivesTheSoundConvertWouldHaveMade()
{
    QFETCH(Change, change);
    // Stands from the start, so that a box raised at any stage counts, and its text is printed if
    // the last check fails.
    TMessageCapture messages;
    OpenBands(QStringLiteral("bands.bmp"), 200);
    // Turning Live on has to make the first sound by itself, as Convert is not called before the
    // first save.
    Action("LiveAction")->trigger();
    WaitForLive();
    const QByteArray before = SavedSound(QStringLiteral("before.wav"));
    // Rules out the empty array that Contents gives on failure, against which any live sound would
    // count as changed.
    QVERIFY(before.size() > 44);

    change(*this, *m_pProgram, m_pDir->path());
    WaitForLive();
    // This has to be saved before Convert runs; saved afterwards, it would compare Convert's sound
    // with itself.
    const QByteArray live = SavedSound(QStringLiteral("live.wav"));
    m_pProgram->Convert();
    const QByteArray converted = SavedSound(QStringLiteral("converted.wav"));

    QVERIFY(live != before);
    // Sizes go first because QCOMPARE prints both numbers when they differ, while the byte check
    // below gives only pass or fail.
    QCOMPARE(live.size(), converted.size());
    QVERIFY(live == converted);
    QVERIFY2(messages.Boxes().empty(), qPrintable(messages.Texts().join(QLatin1Char('\n'))));
}

void LiveTest::withLiveOffAChangeLeavesTheSoundAsItWas()
{
    OpenBands(QStringLiteral("bands.bmp"), 200);
    m_pProgram->Convert();
    const QByteArray before = SavedSound(QStringLiteral("before.wav"));
    TypeInto(m_pProgram->Find<QLineEdit>("NoteStepEdit"), QStringLiteral("7"));
    // Waiting and then handling pending events gives a conversion started by mistake the time to
    // replace the sound, so the comparison does not come too early.
    WaitForLive();
    QCoreApplication::processEvents();
    QCOMPARE(SavedSound(QStringLiteral("after.wav")), before);
}

void LiveTest::aRefusedChangeKeepsTheSoundAndSaysWhyBelowThePicture()
{
    TMessageCapture messages;
    OpenBands(QStringLiteral("bands.bmp"), 200);
    Action("LiveAction")->trigger();
    WaitForLive();
    const QByteArray before = SavedSound(QStringLiteral("before.wav"));
    // In one step: typed key by key, "-" alone would be a duration of 0 s, an empty sound.
    m_pProgram->Find<QLineEdit>("DurationEdit")->setText(QStringLiteral("-1"));
    WaitForLive();
    auto* progress = m_pProgram->Find<QProgressBar>("ProgressBar1");
    // Visible text on the bar is the sign of a refusal: it must be there now and gone once a valid
    // duration is in.
    QVERIFY(progress->isTextVisible());
    QVERIFY2(progress->text().startsWith(QStringLiteral("Live: The duration is negative")), qPrintable(progress->text()));
    QCOMPARE(SavedSound(QStringLiteral("after.wav")), before);

    // "3" is a single key, so no partial value is met on the way.
    TypeInto(m_pProgram->Find<QLineEdit>("DurationEdit"), QStringLiteral("3"));
    WaitForLive();
    QVERIFY(!progress->isTextVisible());
    // The capture spans the whole test, so this also shows that the refusal was reported on the
    // bar and not in a box.
    QVERIFY(messages.Boxes().empty());
}

// The arguments go on to Qt Test, so a single test function can be picked by name on the command
// line.
int RunLiveTests(int argc, char** argv)
{
    LiveTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "LiveTest.moc"
