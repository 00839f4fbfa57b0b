/*
 * Drives the running program through its window with Qt Test, checking unsaved-sound questions,
 * remembered folders and file types, keyboard focus and the status line. Qt calls init and cleanup
 * around each test or data row, so a test starts with a new temporary folder and a new program.
 * Most tests write a small bitmap, open and convert it through the fixture, then read captions,
 * widgets or saved files back. A modal dialog blocks the call that opens it, so the handler or the
 * message answer has to be in place first; it fills a local that is checked once the call returns.
 */
#include "AppTestSupport.h"
#include "AppTests.h"

#include "app/TSpectrumForm.h"
#include "app/TTimeAxis.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace {

constexpr TColor kRed = MakeColor(255, 0, 0);
constexpr TColor kGreen = MakeColor(0, 255, 0);

// Compared whole with the message shown, so the wording and the line break have to match the
// program's text exactly.
const QString kUnsavedOpenQuestion =
    QStringLiteral("The converted sound has not been saved.\nAre you sure you want to open another file?");

enum class Opening { OpenButton, OpenSound, RecentFile, Drop };

// What a dialog showed before the test answered it.
struct TDialogSeen {
    bool Shown = false;
    QString Folder;
    QString Name;
    QString Filter;
};

// Finds the name box by the object name Qt gives it inside its own widget dialog. A native system
// dialog has no such child, and the result is then null.
QLineEdit* NameBox(QFileDialog* dialog)
{
    return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

// Any modal dialog that comes up within the next moment is noted and cancelled.
std::shared_ptr<bool> CancelAnyDialog()
{
    // The timer's lambda holds its own share of the flag, so the flag stays valid whether or not
    // the caller still keeps the returned pointer.
    auto shown = std::make_shared<bool>(false);
    // The timer also fires inside a modal dialog's nested event loop, which is how it can close a
    // dialog while the click that opened it has not yet returned. If no dialog comes, it fires
    // during the caller's next wait and the flag stays false.
    QTimer::singleShot(100, [shown] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            *shown = true;
            dialog->reject();
        }
    });
    return shown;
}

} // namespace

// Lets Opening travel in a QVariant, as addColumn and QFETCH need. The macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Opening)

class EverydayUseTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void anotherFileAsksBeforeReplacingAnUnsavedSound_data();
    void anotherFileAsksBeforeReplacingAnUnsavedSound();
    void onlyAFileThatOpenedOrSavedBecomesTheLastFolder();
    void theSavedNameFollowsTheFileType();
    void theMusicToolsDialogsTakeTheirCompletionListsAway();
    void spaceGoesToTheFocusedButtonOrCheckBox();
    void theSpectrumWindowTakesTheMainWindowsKeys();
    void theStatusLineSaysWhyThereIsNothingToHear_data();
    void theStatusLineSaysWhyThereIsNothingToHear();
    void theOpenDialogKeepsItsFilterAndSoundsEndInWav();
    void theWaveformsTimeAxisShowsTheSoundsLength();

private:
    QString PathOf(const QString& name) const { return m_pDir->filePath(name); }
    // A converted picture of two colours, not saved.
    void ConvertBands();
    QString Caption() { return m_pProgram->Form().windowTitle(); }

    // Declared before the program, so that even without cleanup the program would be destroyed
    // first and the folder after it.
    std::unique_ptr<QTemporaryDir> m_pDir;
    std::unique_ptr<TProgramFixture> m_pProgram;
};

void EverydayUseTest::init()
{
    m_pDir = std::make_unique<QTemporaryDir>();
    m_pProgram = std::make_unique<TProgramFixture>();
}

void EverydayUseTest::cleanup()
{
    // The program goes before the folder, so the folder's files are not removed underneath a
    // running program.
    m_pProgram.reset();
    m_pDir.reset();
}

// The bitmap has to exist before Open, and a picture has to be open before Convert. The name
// matters too: the save test expects the proposals bands.wav and bands.flac, which come from
// bands.bmp.
void EverydayUseTest::ConvertBands()
{
    WriteBands(PathOf(QStringLiteral("bands.bmp")), 20, 10, {kRed, kGreen});
    m_pProgram->Open(PathOf(QStringLiteral("bands.bmp")));
    m_pProgram->Convert();
}

void EverydayUseTest::anotherFileAsksBeforeReplacingAnUnsavedSound_data()
{
    QTest::addColumn<Opening>("opening");
    QTest::addColumn<int>("answer");

    // The No rows try each of the four routes, because each must ask by itself; the Yes rows show
    // that the file is then really replaced.
    QTest::newRow("Open, No: the dialog does not come") << Opening::OpenButton << AnswerNo;
    QTest::newRow("Open sound, No") << Opening::OpenSound << AnswerNo;
    QTest::newRow("a recent file, No") << Opening::RecentFile << AnswerNo;
    QTest::newRow("a drop, No") << Opening::Drop << AnswerNo;
    QTest::newRow("Open, Yes") << Opening::OpenButton << AnswerYes;
    QTest::newRow("a drop, Yes") << Opening::Drop << AnswerYes;
}

void EverydayUseTest::anotherFileAsksBeforeReplacingAnUnsavedSound()
{
    QFETCH(Opening, opening);
    QFETCH(int, answer);
    WriteBands(PathOf(QStringLiteral("other.bmp")), 20, 10, {kGreen});
    // Opened before bands.bmp, while there is no sound to lose. This puts other.bmp second in the
    // recent list, where the RecentFile case picks it with index 1.
    m_pProgram->Open(PathOf(QStringLiteral("other.bmp")));
    ConvertBands();
    // Taken while bands.bmp is open; a later difference means that the other picture took its
    // place.
    const QString caption = Caption();
    TMessageCapture messages;
    messages.Answer(answer);

    std::shared_ptr<bool> dialogShown;
    switch (opening) {
    case Opening::OpenButton:
        if (answer == AnswerYes) {
            // After a Yes the button would go on to a file dialog, so this row hands the path to
            // the fixture instead.
            m_pProgram->Open(PathOf(QStringLiteral("other.bmp")));
        } else {
            // Started before the click: if a dialog did come up, click() would not return until
            // something closed it.
            dialogShown = CancelAnyDialog();
            m_pProgram->Find<QPushButton>("OpenButton")->click();
        }
        break;
    case Opening::OpenSound:
        dialogShown = CancelAnyDialog();
        m_pProgram->Find<QAction>("OpenSoundAction")->trigger();
        break;
    case Opening::RecentFile:
        // The second entry: the first is the picture opened last.
        m_pProgram->Find<QMenu>("RecentMenu")->actions().at(1)->trigger();
        break;
    case Opening::Drop:
        m_pProgram->Drop({QUrl::fromLocalFile(PathOf(QStringLiteral("other.bmp")))});
        break;
    }
    // Longer than the 100 ms of CancelAnyDialog, so its flag has its final value before it is read
    // below.
    QTest::qWait(150);

    // Equality with a list of one also proves that the question came exactly once.
    QCOMPARE(messages.Texts(), QStringList{kUnsavedOpenQuestion});
    // No is the default, so pressing Return at the question keeps the unsaved sound.
    QCOMPARE(messages.Boxes().front().DefaultAnswer, AnswerNo);
    // The pointer is null on the routes that did not start CancelAnyDialog, and there is nothing
    // to check for them.
    if (dialogShown)
        QVERIFY(!*dialogShown);
    // One flag settles both checks. After Yes the caption changes and Play is disabled, as the new
    // picture has no sound yet; after No the caption stays and Play remains enabled.
    const bool replaced = answer == AnswerYes;
    QCOMPARE(Caption() != caption, replaced);
    QCOMPARE(m_pProgram->Find<QPushButton>("PlayButton")->isEnabled(), !replaced);
}

void EverydayUseTest::onlyAFileThatOpenedOrSavedBecomesTheLastFolder()
{
    TMessageCapture messages;
    ConvertBands();
    QVERIFY(QDir().mkdir(PathOf(QStringLiteral("broken"))));
    QFile broken(PathOf(QStringLiteral("broken/bad.bmp")));
    // "BM" is the signature that starts a bitmap file. With nothing after it the file exists and
    // looks like a bitmap, yet cannot be opened as one.
    QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write("BM") == 2);
    broken.close();
    // Lets the program go past the question about the unsaved sound, so that the attempt to read
    // the broken file really happens.
    messages.Answer(AnswerYes);
    m_pProgram->Open(PathOf(QStringLiteral("broken/bad.bmp")));
    // A save that fails, as under /proc: the next dialog still opens where the picture came from.
    m_pProgram->Save(QStringLiteral("/proc/sonopix-cannot-write.wav"));
    // Three boxes: the question before replacing the sound, the report of the failed open and the
    // report of the failed save. Fewer would mean that one of the two failures did not take place,
    // and the folder check below would prove nothing.
    QCOMPARE(messages.Boxes().size(), std::size_t(3));

    TDialogSeen seen;
    WhenModal<QFileDialog>([&seen](QFileDialog* dialog) {
        seen.Folder = dialog->directory().absolutePath();
        dialog->reject();
    });
    m_pProgram->Find<QPushButton>("SaveButton")->click();
    // Neither the broken subfolder nor /proc has become the last folder; it is still the one
    // bands.bmp was opened from.
    QCOMPARE(seen.Folder, QDir(m_pDir->path()).absolutePath());
}

// The dialog keeps the type chosen last and proposes the name with its extension; a type chosen
// in the dialog renames the proposal, and the file written is of the type its name says.
void EverydayUseTest::theSavedNameFollowsTheFileType()
{
    ConvertBands();
    TDialogSeen first, second;
    WhenModal<QFileDialog>([&first](QFileDialog* dialog) {
        first.Name = NameBox(dialog)->text();
        dialog->selectNameFilter(QStringLiteral("FLAC files (*.flac)"));
        // Choosing a filter from code does not send filterSelected, which QFileDialog emits for a
        // user's choice. The test emits it, so that whatever renames the proposal gets to run.
        emit dialog->filterSelected(QStringLiteral("FLAC files (*.flac)"));
        // Filter holds the proposed file name after the change of type here, not a filter; Name
        // holds the one from before it.
        first.Filter = NameBox(dialog)->text();
        // Return accepts the dialog, so the click below comes back only after the save has been
        // carried out.
        QTest::keyClick(NameBox(dialog), Qt::Key_Return);
    });
    m_pProgram->Find<QPushButton>("SaveButton")->click();
    QCOMPARE(first.Name, QStringLiteral("bands.wav"));
    QCOMPARE(first.Filter, QStringLiteral("bands.flac"));
    QFile written(PathOf(QStringLiteral("bands.flac")));
    QVERIFY(written.open(QIODevice::ReadOnly));
    // A FLAC stream begins with these four bytes, so this checks the content of the file and not
    // just its extension.
    QCOMPARE(written.read(4), QByteArray("fLaC"));
    QVERIFY(!QFile::exists(PathOf(QStringLiteral("bands.wav"))));

    // A second save in the same run: both the name and the type now have to come up as FLAC
    // without being chosen again.
    WhenModal<QFileDialog>([&second](QFileDialog* dialog) {
        second.Name = NameBox(dialog)->text();
        second.Filter = dialog->selectedNameFilter();
        dialog->reject();
    });
    m_pProgram->Find<QPushButton>("SaveButton")->click();
    QCOMPARE(second.Name, QStringLiteral("bands.flac"));
    QCOMPARE(second.Filter, QStringLiteral("FLAC files (*.flac)"));
}

// As the Open and Save dialogs do: the list of completions goes with the dialog. It is brought up
// here directly: when it comes by itself depends on how soon the dialog has read the folder.
void EverydayUseTest::theMusicToolsDialogsTakeTheirCompletionListsAway()
{
    WriteBands(PathOf(QStringLiteral("bands.bmp")), 20, 10, {kRed, kGreen});
    m_pProgram->Open(PathOf(QStringLiteral("bands.bmp")));
    for (const char* action : {"LoadMappingAction", "SaveMappingAction", "ExportMidiAction"}) {
        bool listShown = false;
        QWidget* list = nullptr;
        WhenModal<QFileDialog>([&](QFileDialog* dialog) {
            QLineEdit* name = NameBox(dialog);
            // A full path ending in the first letters of bands.bmp, so that the completer has
            // something to match.
            name->setText(PathOf(QStringLiteral("ban")));
            // Without a completer listShown stays false, and the first check after the dialog
            // fails before the null list is used.
            if (QCompleter* completer = name->completer()) {
                completer->complete();
                // complete() shows the list only when there are matches already, so it is shown
                // explicitly as well.
                completer->popup()->show();
                list = completer->popup();
                listShown = list->isVisible();
            }
            QMetaObject::invokeMethod(dialog, &QDialog::reject);
        });
        m_pProgram->Find<QAction>(action)->trigger();
        // Gives the events left over from closing the dialog time to run before the list's
        // visibility is read.
        QTest::qWait(50);
        QVERIFY2(listShown, action);
        QVERIFY2(!list->isVisible(), action);
    }
}

// Tab to Downgrade and press Space: the box toggles, and the sound does not start.
void EverydayUseTest::spaceGoesToTheFocusedButtonOrCheckBox()
{
    ConvertBands();
    auto* downgrade = m_pProgram->Find<QCheckBox>("DowngradeCheckBox");
    auto* play = m_pProgram->Find<QPushButton>("PlayButton");
    int plays = 0;
    // Counts clicks on Play itself, which would catch a Space that reached the button instead of
    // the check box.
    connect(play, &QPushButton::clicked, this, [&plays] { ++plays; });
    // The window is activated before setFocus, because a widget gets the keyboard focus only in
    // the active window.
    m_pProgram->Activate();
    downgrade->setFocus();
    QTest::keyClick(downgrade, Qt::Key_Space);
    // The box is checked at the start, so one toggle leaves it unchecked; two toggles or none
    // would fail here.
    QVERIFY(!downgrade->isChecked());
    QCOMPARE(plays, 0);
    QCOMPARE(play->text(), QStringLiteral("&Play"));
}

void EverydayUseTest::theSpectrumWindowTakesTheMainWindowsKeys()
{
    ConvertBands();
    m_pProgram->Form().ShowSpectrum();
    auto* spectrum = m_pProgram->Form().findChild<TSpectrumForm*>();
    // Shortcuts are matched against the active window, so a key sent before the activation could
    // be lost.
    QVERIFY(QTest::qWaitForWindowActive(spectrum));

    bool saveShown = false;
    WhenModal<QFileDialog>([&saveShown](QFileDialog* dialog) {
        // Tells the Save dialog from an Open dialog, which would also be a QFileDialog and would
        // satisfy WhenModal.
        saveShown = dialog->acceptMode() == QFileDialog::AcceptSave;
        dialog->reject();
    });
    QTest::keyClick(spectrum, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(saveShown);

    TMessageCapture messages;
    spectrum->activateWindow();
    // A file dialog made for this Save and closed at once may take its activation after it is
    // hidden (the offscreen platform queues it), so the wait is for the application's own
    // active window rather than the spectrum's native one.
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(spectrum));
    QTest::keyClick(spectrum, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(messages.Boxes().size(), std::size_t(1));
    // Only the closing question is compared, so the text in front of it may vary.
    QVERIFY(messages.Texts().front().endsWith(QStringLiteral("Are you sure you want to close the program?")));
    QVERIFY(m_pProgram->Form().isVisible());
}

void EverydayUseTest::theStatusLineSaysWhyThereIsNothingToHear_data()
{
    // Measured against the last row, which can be heard (1 s, 60 dB, a colour present), each other
    // row changes a single input, so its status can have only that cause. The samples column tells
    // whether the result has samples at all, and so whether Play is enabled.
    QTest::addColumn<QString>("duration");
    QTest::addColumn<QString>("range");
    QTest::addColumn<bool>("black");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("samples");

    QTest::newRow("a Duration of 0") << "0" << "60" << false
                                      << "Nothing to hear: a Duration of 0 s is too short for one sample" << false;
    QTest::newRow("a Duration that reads as 0") << "abc" << "60" << false
                                                 << "Nothing to hear: a Duration of 0 s is too short for one sample" << false;
    // The top row sounds at full loudness whatever the range: the picture's colour lies below it.
    QTest::newRow("a Range that silences every row") << "1" << "1e9" << false
                                                      << "Nothing to hear: a Dyn. Range of 1e+09 dB makes every row too quiet" << true;
    // A silent sound still has samples, which is why Play is expected to be enabled here but not
    // for a Duration of 0.
    QTest::newRow("a black picture") << "1" << "60" << true << "Nothing to hear: every colour is black or disabled" << true;
    QTest::newRow("a sound to hear says nothing") << "1" << "60" << false << "" << true;
}

void EverydayUseTest::theStatusLineSaysWhyThereIsNothingToHear()
{
    QFETCH(QString, duration);
    QFETCH(QString, range);
    QFETCH(bool, black);
    QFETCH(QString, status);
    QFETCH(bool, samples);
    TMessageCapture messages;
    // The order matters: black comes first and so takes the top row. Red there would stay audible
    // at a Range of 1e9 and break that row's expected status.
    const std::vector<TColor> colours = black ? std::vector<TColor>{kBlack} : std::vector<TColor>{kBlack, kRed};
    WriteBands(PathOf(QStringLiteral("bands.bmp")), 20, 10, colours);
    m_pProgram->Open(PathOf(QStringLiteral("bands.bmp")));
    m_pProgram->Find<QLineEdit>("DurationEdit")->setText(duration);
    m_pProgram->Find<QLineEdit>("RangeEdit")->setText(range);
    m_pProgram->Convert();

    auto* bar = m_pProgram->Find<QProgressBar>("ProgressBar1");
    // Hidden text counts as empty, which is what the audible row expects.
    QCOMPARE(bar->isTextVisible() ? bar->text() : QString(), status);
    // The result itself is what it always was: a sound of silence can be played and saved.
    QCOMPARE(m_pProgram->Find<QPushButton>("PlayButton")->isEnabled(), samples);
    // The reason appears in the status line alone; no message box may interrupt the user.
    QVERIFY(messages.Boxes().empty());
    // Opening another picture clears the line.
    messages.Answer(AnswerYes);
    // Where the conversion left an unsaved sound, opening asks first, and the Yes set above lets
    // it go ahead.
    m_pProgram->Open(PathOf(QStringLiteral("bands.bmp")));
    QVERIFY(!bar->isTextVisible());
}

void EverydayUseTest::theOpenDialogKeepsItsFilterAndSoundsEndInWav()
{
    QImage photo(16, 8, QImage::Format_RGB32);
    photo.fill(QColor(10, 200, 30));
    QVERIFY(photo.save(PathOf(QStringLiteral("photo.png"))));
    WhenModal<QFileDialog>([this](QFileDialog* dialog) {
        // Bitmaps are the filter offered first, and it does not cover a PNG file. value(0) gives
        // an empty string when no filter matches, where indexing an empty list would not be
        // allowed.
        dialog->selectNameFilter(dialog->nameFilters().filter(QStringLiteral("All pictures")).value(0));
        // With nothing selected in the dialog's lists, the path typed below is the only choice it
        // has.
        for (QAbstractItemView* view : dialog->findChildren<QAbstractItemView*>())
            view->clearSelection();
        NameBox(dialog)->setText(PathOf(QStringLiteral("photo.png")));
        QTest::keyClick(NameBox(dialog), Qt::Key_Return);
    });
    m_pProgram->Find<QPushButton>("OpenButton")->click();
    QVERIFY2(Caption().startsWith(QStringLiteral("Sonopix: photo.png")), qPrintable(Caption()));

    TDialogSeen again, sound;
    WhenModal<QFileDialog>([&again](QFileDialog* dialog) {
        // Read without choosing anything, so the filter seen is the one kept from the first
        // dialog.
        again.Filter = dialog->selectedNameFilter();
        dialog->reject();
    });
    m_pProgram->Find<QPushButton>("OpenButton")->click();
    QVERIFY2(again.Filter.startsWith(QStringLiteral("All pictures (")), qPrintable(again.Filter));

    WhenModal<QFileDialog>([&sound](QFileDialog* dialog) {
        sound.Filter = dialog->selectedNameFilter();
        // Name holds the default suffix here, the extension QFileDialog adds to a typed name that
        // has none.
        sound.Name = dialog->defaultSuffix();
        dialog->reject();
    });
    m_pProgram->Find<QAction>("OpenSoundAction")->trigger();
    QVERIFY2(sound.Filter.startsWith(QStringLiteral("Sounds (")), qPrintable(sound.Filter));
    QCOMPARE(sound.Name, QStringLiteral("wav"));
}

// Between the picture and the waveform, so that the window's default places stay as they are.
void EverydayUseTest::theWaveformsTimeAxisShowsTheSoundsLength()
{
    auto* axis = m_pProgram->Find<TTimeAxis>("TimeAxis");
    // Counts the pixels darker than grey 100 of 255 in a rendering of the axis, so the test sees
    // what is painted and not just the stored text.
    const auto inked = [axis] {
        const QImage strip = axis->grab().toImage();
        int dark = 0;
        for (int y = 0; y < strip.height(); ++y)
            for (int x = 0; x < strip.width(); ++x)
                dark += qGray(strip.pixel(x, y)) < 100 ? 1 : 0;
        return dark;
    };
    QCOMPARE(axis->LengthText(), QString());
    QCOMPARE(inked(), 0);

    WriteBands(PathOf(QStringLiteral("bands.bmp")), 20, 10, {kRed, kGreen});
    m_pProgram->Open(PathOf(QStringLiteral("bands.bmp")));
    m_pProgram->Find<QLineEdit>("DurationEdit")->setText(QStringLiteral("2.5"));
    m_pProgram->Convert();
    // Formatted with the default locale as the axis does it, so 2.5 gives "2.50 s" or "2,50 s"
    // depending on the decimal sign.
    QCOMPARE(axis->LengthText(), QLocale().toString(2.5, 'f', 2) + QStringLiteral(" s"));
    // A low limit that proves something was drawn without depending on the font.
    QVERIFY(inked() > 20);
    // QRect::bottom() is top + height - 1: a strip at 100 with height 20 has its bottom at 119,
    // and the next widget starts at 120. The axis thus touches the waveform with no gap or
    // overlap.
    QCOMPARE(axis->geometry().bottom() + 1, m_pProgram->Find<QWidget>("ResImage")->geometry().top());
    QCOMPARE(axis->width(), m_pProgram->Find<QWidget>("ResImage")->width());

    TMessageCapture messages;
    messages.Answer(AnswerYes);
    m_pProgram->Open(PathOf(QStringLiteral("bands.bmp")));
    // The length belongs to the sound, so it goes when another picture replaces that sound.
    QCOMPARE(axis->LengthText(), QString());
}

// Returns qExec's result, which is 0 when all tests passed; the arguments go to Qt Test unchanged.
int RunEverydayUseTests(int argc, char** argv)
{
    EverydayUseTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "EverydayUseTest.moc"
