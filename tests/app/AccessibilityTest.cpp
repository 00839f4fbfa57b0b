/*
 * Checks what the program's windows tell assistive technology, by reading Qt's accessible tree
 * rather than the widgets' own properties. One data-driven test walks every window of its table
 * and collects the controls without a usable name or role; the others check the palette, the two
 * images, the progress bar, the arrows, the tab order and the spectrum's cursor in detail. Each
 * test drives a fresh program through its fixture, mostly with a small five-colour picture, and
 * compares the accessible texts before and after a change. The expected note names rest on the
 * note step that the fixture sets at its start.
 */
#include "AppTestSupport.h"
#include "AppTests.h"

#include "app/TScaleForm.h"
#include "app/TSpectrumForm.h"
#include "app/TSpectrumView.h"
#include "app/TStemsForm.h"
#include "palette/TColorTone.h"

#include <QAccessible>
#include <QAction>
#include <QAccessibleInterface>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Read in slot order: the census sorts the colours ascending by their value, red in the low byte.
const std::vector<TColor> kFiveColours = {MakeColor(255, 0, 0), MakeColor(0, 255, 0), MakeColor(255, 255, 0),
                                          MakeColor(128, 128, 128), MakeColor(0, 0, 255)};

QAccessibleInterface* Accessible(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// Names a node for a failure message: class, object name, accessible name and role number. Rows of
// a list need not have a QObject behind them, hence the fallback text.
QString Describe(QAccessibleInterface* node)
{
    const QObject* object = node->object();
    return QStringLiteral("%1 \"%2\" (role %3)")
        .arg(object ? QString::fromLatin1(object->metaObject()->className()) + QLatin1Char(' ') + object->objectName()
                    : QStringLiteral("an item"))
        .arg(node->text(QAccessible::Name))
        .arg(node->role());
}

// What assistive technology would read as a nameless filler: a control that takes the focus
// (or a button, which a reader activates without the focus) with no name or the plain role.
struct TReading {
    // Counts the unreadable ones too, so that a walk that found nothing can be told from one that
    // found no problem.
    int Controls = 0;
    QStringList Unreadable;
};

// Walks the tree depth first and adds to the same reading all the way down. The children are
// visited whatever the node itself is, so a plain container does not hide the controls in it.
void Read(QAccessibleInterface* node, TReading& reading)
{
    const QAccessible::State state = node->state();
    // Invisible controls do not count, so a window has to be on screen before it is read.
    const bool control = (state.focusable || node->role() == QAccessible::Button) && !state.invisible;
    // Client is the role Qt gives a widget that has not been told what it is.
    const bool plainRole = node->role() == QAccessible::Client || node->role() == QAccessible::NoRole;
    reading.Controls += control ? 1 : 0;
    if (control && (node->text(QAccessible::Name).trimmed().isEmpty() || plainRole))
        reading.Unreadable << Describe(node);
    for (int index = 0; index < node->childCount(); ++index) {
        if (QAccessibleInterface* child = node->child(index))
            Read(child, reading);
    }
}

TReading ReadWindow(QWidget* window)
{
    TReading reading;
    Read(Accessible(window), reading);
    return reading;
}

// A dialog that is made when first shown: shown once by its action and cancelled, it is there to
// be shown again.
template <class Dialog> Dialog* MadeByCancelling(TForm1& window, const char* action)
{
    // Has to be waiting before the action is triggered: a modal dialog holds up trigger() until
    // something closes it.
    WhenModal<Dialog>([](Dialog* dialog) { dialog->reject(); });
    window.findChild<QAction*>(QString::fromLatin1(action))->trigger();
    // Null if the action made no such dialog; the caller checks for that.
    return window.findChild<Dialog*>();
}

} // namespace

// Qt Test runs the private slots as tests, with init and cleanup around each of them and around
// each row of a data-driven one. The slot ending in _data supplies the rows for its namesake.
class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void everyControlOfEveryWindowHasANameAndARole_data();
    void everyControlOfEveryWindowHasANameAndARole();
    void thePaletteReadsAsAListWhoseSelectionFollowsTheKeys();
    void thePictureAndTheSoundDescribeWhatTheyShow();
    void theProgressBarReadsItsValueAndTheStatus();
    void theArrowsAreNamedAfterTheirBoxes();
    void theTabOrderFollowsTheScreen();
    void theSpectrumsKeyboardCursorMovesTheReading();

private:
    QString PathOf(const QString& name) const { return m_pDir->filePath(name); }
    void OpenFiveColours();

    std::unique_ptr<QTemporaryDir> m_pDir;
    std::unique_ptr<TProgramFixture> m_pProgram;
    TColorTone m_Tone; // what the Color Properties dialog shows
};

void AccessibilityTest::init()
{
    m_pDir = std::make_unique<QTemporaryDir>();
    m_pProgram = std::make_unique<TProgramFixture>();
}

// The program goes first, while the directory its pictures were opened from still exists.
void AccessibilityTest::cleanup()
{
    m_pProgram.reset();
    m_pDir.reset();
}

// Ten by five pixels in five bands gives each colour one row of pixels, and so the palette five
// slots.
void AccessibilityTest::OpenFiveColours()
{
    WriteBands(PathOf(QStringLiteral("five.bmp")), 10, 5, kFiveColours);
    m_pProgram->Open(PathOf(QStringLiteral("five.bmp")));
}

void AccessibilityTest::everyControlOfEveryWindowHasANameAndARole_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("controls"); // at least: the walk must reach them
    QTest::newRow("main window") << QStringLiteral("main window") << 17;
    QTest::newRow("Color Properties") << QStringLiteral("Color Properties") << 7;
    QTest::newRow("Channel to use") << QStringLiteral("Channel to use") << 4;
    QTest::newRow("About") << QStringLiteral("About") << 1;
    QTest::newRow("Scale") << QStringLiteral("Scale") << 10;
    QTest::newRow("Save stems") << QStringLiteral("Save stems") << 5;
    QTest::newRow("Spectrum") << QStringLiteral("Spectrum") << 1;
}

// Each window is shown on its own, without its modal loop, so that its tree can be walked.
void AccessibilityTest::everyControlOfEveryWindowHasANameAndARole()
{
    QFETCH(QString, window);
    QFETCH(int, controls);
    OpenFiveColours();
    m_pProgram->Convert();
    TWindows& windows = m_pProgram->Windows();
    QWidget* shown = &windows.Form1;
    if (window == QLatin1String("Color Properties")) {
        // The dialog is filled from a default tone here, as it is shown without the palette click
        // that would normally open it.
        windows.Form1.ColPropForm().LoadTone(m_Tone);
        shown = &windows.Form1.ColPropForm();
    } else if (window == QLatin1String("Channel to use")) {
        shown = &windows.ChannelForm();
    } else if (window == QLatin1String("About")) {
        shown = &windows.Form1.HelpForm();
    } else if (window == QLatin1String("Scale")) {
        shown = MadeByCancelling<TScaleForm>(windows.Form1, "ScaleAction");
    } else if (window == QLatin1String("Save stems")) {
        shown = MadeByCancelling<TStemsForm>(windows.Form1, "SaveStemsAction");
    } else if (window == QLatin1String("Spectrum")) {
        windows.Form1.ShowSpectrum();
        shown = windows.Form1.findChild<TSpectrumForm*>();
        // Checked only for this window; the walk judges the roles of controls and would pass over
        // the window's own.
        QCOMPARE(Accessible(shown)->role(), QAccessible::Window);
    }
    // The pointer may come from findChild, which gives null when the window was not made.
    QVERIFY(shown);
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    const TReading reading = ReadWindow(shown);
    // Hidden before the checks, because a failing QVERIFY2 returns at once and would leave the
    // window open.
    shown->hide();
    QVERIFY2(reading.Unreadable.isEmpty(), qPrintable(reading.Unreadable.join(QStringLiteral("; "))));
    // An empty tree has nothing unreadable either, so the least number of controls guards against
    // a walk that stopped short.
    QVERIFY2(reading.Controls >= controls, qPrintable(QString::number(reading.Controls)));
}

// Follows one list interface from the empty palette through loading, key presses and a new note
// step, so the rows must be computed from the palette's present state and not fixed when the
// interface is made.
void AccessibilityTest::thePaletteReadsAsAListWhoseSelectionFollowsTheKeys()
{
    auto* view = m_pProgram->Find<QWidget>("PaintBox1");
    QAccessibleInterface* list = Accessible(view);
    QCOMPARE(list->role(), QAccessible::List);
    QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Palette"));
    QCOMPARE(list->childCount(), 0);

    OpenFiveColours();
    QCOMPARE(list->childCount(), 5);
    QStringList rows;
    for (int row = 0; row < list->childCount(); ++row) {
        QCOMPARE(list->child(row)->role(), QAccessible::ListItem);
        // A row's index and the row found at that index have to agree in both directions.
        QCOMPARE(list->indexOfChild(list->child(row)), row);
        rows << list->child(row)->text(QAccessible::Name);
    }
    // The fixture starts with note step 6, so slot n lies 6n semitones above C0: slot 3 is 18
    // semitones up, an octave and a half, which is F#1.
    QCOMPARE(rows, (QStringList{"slot 0, #FF0000, note C0", "slot 1, #00FF00, note F#0", "slot 2, #FFFF00, note C1",
                                "slot 3, #808080, note F#1", "slot 4, #0000FF, note C2"}));

    view->setFocus();
    // Taking the focus is enough to have the first row selected, without a key press.
    QVERIFY(list->child(0)->state().selected && list->child(0)->state().focused);
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Down);
    QVERIFY(!list->child(0)->state().selected);
    QVERIFY(list->child(2)->state().selected && list->child(2)->state().focused);
    // Compares pointers, so the list must hand out the same interface each time it is asked for a
    // row.
    QCOMPARE(list->focusChild(), list->child(2));
    QTest::keyClick(view, Qt::Key_Up);
    QCOMPARE(list->focusChild(), list->child(1));
    // A row's place is where it is drawn, inside the view.
    const QRect row = list->child(1)->rect();
    QVERIFY(list->rect().contains(row));
    // Both rect and childAt use screen coordinates, so the centre of the row can be passed on as
    // it is.
    QCOMPARE(list->childAt(row.center().x(), row.center().y()), list->child(1));

    // A new note step renames the rows at once.
    m_pProgram->Find<QLineEdit>("NoteStepEdit")->setText(QStringLiteral("12"));
    // Slot 4 is now 4 * 12 = 48 semitones above C0, four octaves, hence C4. No conversion or
    // reload comes between.
    QCOMPARE(list->child(4)->text(QAccessible::Name), QStringLiteral("slot 4, #0000FF, note C4"));
}

// The descriptions are read first with nothing loaded, then after opening and after converting,
// always through the interfaces taken at the start.
void AccessibilityTest::thePictureAndTheSoundDescribeWhatTheyShow()
{
    QAccessibleInterface* picture = Accessible(m_pProgram->Find<QWidget>("SrcImage"));
    QAccessibleInterface* sound = Accessible(m_pProgram->Find<QWidget>("ResImage"));
    QCOMPARE(picture->role(), QAccessible::Graphic);
    QCOMPARE(sound->role(), QAccessible::Graphic);
    QCOMPARE(picture->text(QAccessible::Description), QStringLiteral("No picture"));
    QCOMPARE(sound->text(QAccessible::Description), QStringLiteral("No sound"));

    OpenFiveColours();
    QCOMPARE(picture->text(QAccessible::Description), QStringLiteral("five.bmp, 10 × 5 pixels, 5 colours"));
    m_pProgram->Find<QLineEdit>("DurationEdit")->setText(QStringLiteral("2.5"));
    m_pProgram->Convert();
    // Formatted by the default locale with two decimals, so 2.5 is expected as 2.50 or 2,50
    // depending on where the test runs.
    QCOMPARE(sound->text(QAccessible::Description), QStringLiteral("The waveform of %1 s of sound").arg(QLocale().toString(2.5, 'f', 2)));
}

// The bar reads its value as it moves, and the status line's message as its description.
void AccessibilityTest::theProgressBarReadsItsValueAndTheStatus()
{
    auto* bar = m_pProgram->Find<QWidget>("ProgressBar1");
    QAccessibleInterface* node = Accessible(bar);
    QCOMPARE(node->role(), QAccessible::ProgressBar);
    QCOMPARE(node->text(QAccessible::Name), QStringLiteral("Conversion progress"));
    // Stops the test here if there is no value interface, since the next line dereferences it.
    QVERIFY(node->valueInterface());
    QCOMPARE(node->valueInterface()->currentValue().toInt(), 0);

    OpenFiveColours();
    // A duration of zero leaves no sound to make, which gives the status line a message with a
    // known beginning.
    m_pProgram->Find<QLineEdit>("DurationEdit")->setText(QStringLiteral("0"));
    m_pProgram->Convert();
    QVERIFY2(node->text(QAccessible::Description).startsWith(QStringLiteral("Nothing to hear: ")),
             qPrintable(node->text(QAccessible::Description)));
}

// Collects the buttons box by box, in the order of the widgets' children, so the comparison also
// fixes that up comes before down. Children without an accessible interface or with another role
// are passed over.
void AccessibilityTest::theArrowsAreNamedAfterTheirBoxes()
{
    QStringList names;
    for (const char* arrows : {"UpDown2", "UpDown1"}) {
        for (QObject* button : m_pProgram->Find<QWidget>(arrows)->children()) {
            if (QAccessibleInterface* node = Accessible(button); node && node->role() == QAccessible::Button)
                names << node->text(QAccessible::Name);
        }
    }
    QCOMPARE(names, (QStringList{"Note Step up", "Note Step down", "Dyn. Range, dB up", "Dyn. Range, dB down"}));
}

// Down the button panel, then the palette.
void AccessibilityTest::theTabOrderFollowsTheScreen()
{
    OpenFiveColours();
    // Tab skips disabled widgets, so all the buttons expected below have to be enabled by now.
    m_pProgram->Convert();
    auto* open = m_pProgram->Find<QWidget>("OpenButton");
    open->setFocus();
    QStringList order{open->objectName()};
    for (int step = 0; step < 10; ++step) {
        // The key goes to whichever widget has the focus at that moment. Ten steps from the first
        // button give eleven names.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(order, (QStringList{"OpenButton", "DowngradeCheckBox", "NoteStepEdit", "DurationEdit", "RangeEdit",
                                 "ConvertButton", "PlayButton", "SaveButton", "AboutButton", "CloseButton", "PaintBox1"}));
}

void AccessibilityTest::theSpectrumsKeyboardCursorMovesTheReading()
{
    OpenFiveColours();
    m_pProgram->Convert();
    m_pProgram->Form().ShowSpectrum();
    auto* spectrum = m_pProgram->Form().findChild<TSpectrumForm*>();
    // The spectrum may not be ready when its window opens; this keeps the event loop running until
    // it is, for at most 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(spectrum->View()->HasSpectrum(), 30000);
    TSpectrumView* view = spectrum->View();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Right);
    const QString middle = spectrum->ReadoutText();
    QVERIFY2(middle.contains(QStringLiteral(" Hz")), qPrintable(middle));
    // Moving along either axis must change the readout: Right here, Up below.
    QTest::keyClick(view, Qt::Key_Right);
    const QString later = spectrum->ReadoutText();
    QVERIFY(later != middle);
    QTest::keyClick(view, Qt::Key_Up);
    QVERIFY(spectrum->ReadoutText() != later);
    // The view's description is the same text that sighted users read in the window, at the
    // cursor's last place.
    QCOMPARE(Accessible(view)->text(QAccessible::Description), spectrum->ReadoutText());
    QCOMPARE(Accessible(view)->role(), QAccessible::Graphic);
}

// Returns Qt Test's result, zero when every test passed.
int RunAccessibilityTests(int argc, char** argv)
{
    AccessibilityTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "AccessibilityTest.moc"
