/*
 * Brings up five of the program's dialogs for the first time and checks each one's parent,
 * modality, title and the text of one control. ReadNext first sets a handler for the next modal
 * window; ShowDialog or an action then makes the dialog appear, the handler fills a TShowing and
 * rejects the dialog, and the triggering call returns to the comparisons. Two further tests show
 * dialogs twice, to see that choices last and that the palette row clicked decides the colour
 * shown. Each test function or data row gets its own program and temporary directory.
 */
#include "AppTestSupport.h"
#include "AppTests.h"

#include "app/TChannelForm.h"
#include "app/TScaleForm.h"
#include "app/TStemsForm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

// The window makes its dialogs when they are first shown, not at start-up: each must still
// stand over the main window and show what it would have shown had it been there all along.

namespace {

constexpr int kRowHeight = 14; // of the palette view

// The tests rely on this order in the palette: row 0 is red and row 2 is yellow.
const std::vector<TColor> kThreeColours = {MakeColor(255, 0, 0), MakeColor(0, 255, 0), MakeColor(255, 255, 0)};

// What a user reads in a dialog's control.
QString TextOf(const QWidget* control)
{
    // A null control fails every cast, since qobject_cast gives null for null, and comes out as
    // "(no text)": a wrong control name thus shows up as a failed comparison, not a crash.
    if (auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    if (auto* box = qobject_cast<const QComboBox*>(control))
        return box->currentText();
    if (auto* memo = qobject_cast<const QPlainTextEdit*>(control))
        return memo->toPlainText();
    if (auto* check = qobject_cast<const QCheckBox*>(control))
        return check->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked");
    return QStringLiteral("(no text)");
}

// What the handler saw while the dialog was open. The defaults stand for a dialog that did not
// come up: Parent stays null and Modal false, so the checks after the trigger fail.
struct TShowing {
    QWidget* Parent = nullptr;
    bool Modal = false;
    QString Title;
    QString Shown; // the text of the row's control
};

} // namespace

class FirstShowingTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void eachDialogShownFirstStandsOverTheWindowAndShowsTheMoment_data();
    void eachDialogShownFirstStandsOverTheWindowAndShowsTheMoment();
    void whatWasChosenInADialogIsThereAtItsNextShowing();
    void theColourDialogShowsEachRowsColourNotTheFirstOnes();

private:
    QString PathOf(const QString& name) const { return m_pDir->filePath(name); }
    void Trigger(const char* action) { m_pProgram->Find<QAction>(action)->trigger(); }
    void OpenThreeColours();
    // Does what brings the dialog up the way a user would, after what it needs first.
    void ShowDialog(const QString& dialog);
    // Records the next modal Window, edits it with change, and cancels it.
    template <class Window>
    void ReadNext(const char* control, TShowing& showing, std::function<void(Window*)> change = {})
    {
        // showing is held by reference and must outlive the dialog, while change is copied into
        // the handler.
        WhenModal<Window>([control, &showing, change](Window* window) {
            showing = {window->parentWidget(), window->isModal(), window->windowTitle(),
                       TextOf(window->template findChild<QWidget*>(QString::fromLatin1(control)))};
            // The record is taken before change runs, so it holds what the dialog came up with,
            // not what the test then put in.
            if (change)
                change(window);
            // The call that opened the modal dialog waits until it closes, so without this the
            // test would hang.
            window->reject();
        });
    }

    std::unique_ptr<QTemporaryDir> m_pDir;
    std::unique_ptr<TProgramFixture> m_pProgram;
};

void FirstShowingTest::init()
{
    m_pDir = std::make_unique<QTemporaryDir>();
    m_pProgram = std::make_unique<TProgramFixture>();
}

void FirstShowingTest::cleanup()
{
    // The program goes first, so the directory is not removed while files opened from it may still
    // be in use.
    m_pProgram.reset();
    m_pDir.reset();
}

void FirstShowingTest::OpenThreeColours()
{
    WriteBands(PathOf(QStringLiteral("three.bmp")), 10, 3, kThreeColours);
    m_pProgram->Open(PathOf(QStringLiteral("three.bmp")));
}

// An unknown name does nothing, so the caller's TShowing keeps its defaults. A new dialog needs a
// branch here and one in the test that picks the window type, besides its data row.
void FirstShowingTest::ShowDialog(const QString& dialog)
{
    if (dialog == QLatin1String("Color Properties")) {
        OpenThreeColours();
        // With 14-pixel rows y is 2 * 14 + 5 = 33, inside the third row (28 to 41), whose colour
        // is 255, 255, 0.
        QTest::mouseClick(m_pProgram->Find<QWidget>("PaintBox1"), Qt::LeftButton, {},
                          QPoint(20, 2 * kRowHeight + 5));
    } else if (dialog == QLatin1String("About")) {
        QTest::mouseClick(m_pProgram->Find<QPushButton>("AboutButton"), Qt::LeftButton);
    } else if (dialog == QLatin1String("Scale")) {
        Trigger("ScaleAction");
    } else if (dialog == QLatin1String("Save stems")) {
        OpenThreeColours();
        m_pProgram->Convert();
        Trigger("SaveStemsAction");
    } else if (dialog == QLatin1String("Channel to use")) {
        WriteStereoWave(PathOf(QStringLiteral("stereo.wav")), {100, 200, 300}, {-1, -2, -3});
        // Opening the stereo file is itself what raises the dialog, so the handler has to be set
        // before this call.
        m_pProgram->Open(PathOf(QStringLiteral("stereo.wav")));
    }
}

void FirstShowingTest::eachDialogShownFirstStandsOverTheWindowAndShowsTheMoment_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Color Properties, first after a picture opens, shows its row's colour")
        << QStringLiteral("Color Properties") << QStringLiteral("Note C1")
        << QStringLiteral("RgbLabel") << QStringLiteral("255, 255, 0");
    QTest::newRow("About shows the program's facts")
        << QStringLiteral("About") << QStringLiteral("About Sonopix") << QStringLiteral("Memo1")
        << THelpForm::AboutText();
    QTest::newRow("Scale offers C major") << QStringLiteral("Scale") << QStringLiteral("Scale")
                                          << QStringLiteral("KindComboBox") << QStringLiteral("major");
    QTest::newRow("Save stems, after a conversion, offers 16-bit stems")
        << QStringLiteral("Save stems") << QStringLiteral("Save stems") << QStringLiteral("FloatCheckBox")
        << QStringLiteral("unchecked");
    // The expected text is left empty because Qt Test runs this function before init, when m_pDir
    // is still null; the test fills in the path itself.
    QTest::newRow("Channel to use names the stereo file")
        << QStringLiteral("Channel to use") << QStringLiteral("Channel to use") << QStringLiteral("FileEdit")
        << QString();
}

void FirstShowingTest::eachDialogShownFirstStandsOverTheWindowAndShowsTheMoment()
{
    QFETCH(QString, dialog);
    QFETCH(QString, title);
    QFETCH(QString, control);
    QFETCH(QString, shown);
    if (dialog == QLatin1String("Channel to use"))
        shown = PathOf(QStringLiteral("stereo.wav"));
    TShowing showing;
    // ReadNext keeps only the pointer from constData, so this array has to live until ShowDialog
    // has returned.
    const QByteArray name = control.toLatin1();
    // The window type is a template argument, fixed at compile time, so this chain turns the name
    // into a type. The last else takes any name not listed, here just "Channel to use".
    if (dialog == QLatin1String("Color Properties"))
        ReadNext<TColPropForm>(name.constData(), showing);
    else if (dialog == QLatin1String("About"))
        ReadNext<THelpForm>(name.constData(), showing);
    else if (dialog == QLatin1String("Scale"))
        ReadNext<TScaleForm>(name.constData(), showing);
    else if (dialog == QLatin1String("Save stems"))
        ReadNext<TStemsForm>(name.constData(), showing);
    else
        ReadNext<TChannelForm>(name.constData(), showing);

    ShowDialog(dialog);

    QCOMPARE(showing.Parent, &m_pProgram->Form());
    QVERIFY(showing.Modal);
    QCOMPARE(showing.Title, title);
    QCOMPARE(showing.Shown, shown);
}

// Both dialogs are changed and then cancelled, so this checks that what a control holds survives a
// reject. "natural minor" differs from the "major" that Scale starts with, so a freshly made
// dialog could not pass.
void FirstShowingTest::whatWasChosenInADialogIsThereAtItsNextShowing()
{
    OpenThreeColours();
    m_pProgram->Convert();
    TShowing scale, stems;
    ReadNext<TScaleForm>("KindComboBox", scale, [](TScaleForm* dialog) {
        auto* kind = dialog->findChild<QComboBox*>(QStringLiteral("KindComboBox"));
        kind->setCurrentIndex(kind->findText(QStringLiteral("natural minor")));
    });
    Trigger("ScaleAction");
    ReadNext<TStemsForm>("FolderEdit", stems, [](TStemsForm* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("FolderEdit"))->setText(QStringLiteral("typed"));
    });
    Trigger("SaveStemsAction");

    // The second reading overwrites the first in the same TShowing, so the comparisons below see
    // the later showing.
    ReadNext<TScaleForm>("KindComboBox", scale);
    Trigger("ScaleAction");
    ReadNext<TStemsForm>("FolderEdit", stems);
    Trigger("SaveStemsAction");

    QCOMPARE(scale.Shown, QStringLiteral("natural minor"));
    QCOMPARE(stems.Shown, QStringLiteral("typed"));
}

void FirstShowingTest::theColourDialogShowsEachRowsColourNotTheFirstOnes()
{
    OpenThreeColours();
    QStringList shown;
    // Row 2 goes first, at y = 33, so the dialog is made for yellow and must then turn to red for
    // row 0, at y = 5. A dialog stuck on its first colour would give "255, 255, 0" twice.
    for (int row : {2, 0}) {
        m_pProgram->ClickPalette(row * kRowHeight + 5, [&shown](TColPropForm* dialog) {
            shown << dialog->findChild<QLabel*>(QStringLiteral("RgbLabel"))->text();
            dialog->reject();
        });
    }
    QCOMPARE(shown, (QStringList{"255, 255, 0", "255, 0, 0"}));
}

// Returns the result of qExec, which is 0 when all tests pass and non-zero otherwise.
int RunFirstShowingTests(int argc, char** argv)
{
    FirstShowingTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "FirstShowingTest.moc"
