/*
 * Checks how files get into and out of the program: what the Open and Save dialogs offer, the
 * folder and recent files kept between runs, and how pictures and sounds are loaded. Each test or
 * data row runs on its own temporary folder and program, and Restart stands for a second run over
 * the same remembered state. A dialog's handler is queued before the action that opens it and
 * closes it again, so the action can return and the recorded values can be checked. The tests with
 * a mono sound need the sox command.
 */
#include "AppTestSupport.h"
#include "AppTests.h"
#include "document/Document.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

constexpr TColor kRed = MakeColor(255, 0, 0);
constexpr TColor kGreen = MakeColor(0, 255, 0);

// Compared in full and in order with the dialog's filters. The data rows pick entries 0 and 2 as
// the expected selection, so a filter inserted here shifts them.
const QStringList kOpenFilters = {
    "Bitmaps (*.bmp)",
    "All pictures (*.bmp *.jpg *.jpeg *.png *.webp *.tif *.tiff *.gif *.heic *.heif *.avif)",
    "Sounds (*.wav *.wave)",
    "All files (*)",
};

// The ways to the Open dialog that the user has; they share the filter list and differ in the
// filter selected first.
enum class OpenCommand { OpenButton, CtrlO, OpenPictureEntry, OpenSoundEntry };

// What an Open or Save dialog showed when it came up; it is cancelled.
struct TDialogView {
    QStringList Filters;
    QString SelectedFilter;
    QString Folder;
    QString Name;
};

// Queues the handler and returns at once; view is filled only when the dialog comes up. It is held
// by reference, so it has to outlive the action that opens the dialog.
void WatchNextDialog(TDialogView& view)
{
    WhenModal<QFileDialog>([&view](QFileDialog* dialog) {
        view.Filters = dialog->nameFilters();
        view.SelectedFilter = dialog->selectedNameFilter();
        view.Folder = dialog->directory().absolutePath();
        // Relies on Qt's own widget dialog, whose name box has this object name; a native dialog
        // would give null here.
        view.Name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        dialog->reject();
    });
}

// A sound made by sox: a 440 Hz sine of 0.1 s, 16-bit mono at 44100 samples per second.
bool MakeToneWithSox(const QString& path)
{
    QProcess sox;
    // The format options stand before the output path and so describe the file written, while -n
    // means that there is no input. 0.1 s at 44100 samples per second makes 4410 samples, the
    // number soundOpensIntoTheSoundArea expects.
    sox.start(QStringLiteral("sox"), {"-n", "-r", "44100", "-b", "16", "-c", "1", path, "synth", "0.1", "sine", "440"});
    // False when sox cannot be started, needs more than 20 s, crashes or returns an error code.
    return sox.waitForFinished(20000) && sox.exitStatus() == QProcess::NormalExit && sox.exitCode() == 0;
}

// Counts exact matches with pure blue, so blended edge pixels are left out. The result tells
// whether a waveform has been drawn.
int BluePixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == QColor(Qt::blue) ? 1 : 0;
    return count;
}

} // namespace

// Needed to carry OpenCommand through the data table's QVariants, and placed at global scope as
// the macro requires.
Q_DECLARE_METATYPE(OpenCommand)

class FilesTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void openDialogOffersPicturesAndSounds_data();
    void openDialogOffersPicturesAndSounds();
    void dialogsStartInTheFolderUsedLast();
    void saveProposesTheOpenedFileNameAsWave_data();
    void saveProposesTheOpenedFileNameAsWave();
    void recentFilesAreKeptNewestFirstAcrossRuns();
    void recentFileThatIsGoneIsReportedAndDropped();
    void recentListKeepsTheLatestEight();
    void typedPathLeavesNoCompletionListOnScreen();
    void aLargePictureOpensWhileTheWindowPaints();
    void soundOpensIntoTheSoundArea_data();
    void soundOpensIntoTheSoundArea();

private:
    QString PathOf(const QString& name) const { return m_pDir->filePath(name); }
    QString Caption() { return m_pProgram->Form().windowTitle(); }
    QStringList RecentEntries();
    QAction* Action(const char* name) { return m_pProgram->Find<QAction>(name); }

    // The folder is declared first and so would be destroyed last, after the program that uses its
    // files.
    std::unique_ptr<QTemporaryDir> m_pDir;
    std::unique_ptr<TProgramFixture> m_pProgram;
};

void FilesTest::init()
{
    m_pDir = std::make_unique<QTemporaryDir>();
    m_pProgram = std::make_unique<TProgramFixture>();
}

void FilesTest::cleanup()
{
    // Same order as the members' destruction: the program ends before its folder is deleted.
    m_pProgram.reset();
    m_pDir.reset();
}

// Gives the texts as the menu holds them, newest first, with the "&1 " style prefix and with any &
// in a file name doubled.
QStringList FilesTest::RecentEntries()
{
    QStringList texts;
    for (const QAction* entry : m_pProgram->Find<QMenu>("RecentMenu")->actions())
        texts << entry->text();
    return texts;
}

// The picture is read and counted off the window's thread: the window runs its timers and
// paints meanwhile, holds a click back until the picture is there, and ends as the document's
// own open of the same file does.
void FilesTest::aLargePictureOpensWhileTheWindowPaints()
{
    // Many colours, which the census coarsens.
    WritePicture(PathOf("large.bmp"), 2000, 1500,
                 [](int x, int y) { return MakeColor(x % 256, y % 256, (x + 2 * y) % 256); });
    // Both tables take their notes from the note step (a new table takes the process's next ones).
    m_pProgram->Find<QLineEdit>("NoteStepEdit")->setText(QStringLiteral("5"));
    auto* bar = m_pProgram->Find<QWidget>("ProgressBar1");
    auto* downgrade = m_pProgram->Find<QCheckBox>("DowngradeCheckBox");
    // True until OpenFile has returned. The timer copies it, so timerRan becomes true only if the
    // timer fired during the open and not afterwards.
    bool opening = true;
    bool timerRan = false;
    // A timer of 0 ms fires as soon as an event loop turns, which has to happen inside OpenFile
    // for the check below to pass.
    QTimer::singleShot(0, [&] { timerRan = opening; });
    const TPaintCounter paints(bar);
    // update() only schedules a paint. The counter is already in place, so a paint handled during
    // the open is counted.
    bar->update();
    const QPointF at = QRectF(downgrade->rect()).center();
    // Posted and not sent, so the click waits in the queue until OpenFile processes events. The
    // release carries NoButton as its state, because that argument names the buttons still held
    // after the event.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(downgrade, new QMouseEvent(type, at, downgrade->mapToGlobal(at), Qt::LeftButton,
                                                               type == QEvent::MouseButtonPress ? Qt::LeftButton
                                                                                                : Qt::NoButton,
                                                               Qt::NoModifier));

    QVERIFY(m_pProgram->Form().OpenFile(PathOf("large.bmp")));
    opening = false;

    // The three checks stand before anything that turns the event loop again: a timer ran, the bar
    // was painted, and the box is still checked because the click has not reached it.
    QVERIFY(timerRan);
    QVERIFY(paints.Count() > 0);
    QVERIFY(downgrade->isChecked());
    Document document;
    // Has to equal the 5 typed into NoteStepEdit; otherwise the two tables would have different
    // notes and the sounds could not match.
    document.AssignNoteStep(5);
    const std::string path = QFile::encodeName(PathOf("large.bmp")).toStdString();
    // The document's calls give a value that tests true on an error, so the negation means
    // success.
    QVERIFY(!document.OpenPicture(path, path));
    QCOMPARE(Caption(), QString::fromStdString(document.GetCaption()));
    // The same picture and tones give the same sound.
    m_pProgram->Convert();
    // Saved without an extension; the file read back below is window.wav, so the save adds it.
    m_pProgram->Save(PathOf("window"));
    QVERIFY(!document.Convert().Error);
    QVERIFY(!document.SaveSound(QFile::encodeName(PathOf("document.wav")).toStdString()));
    // Compares all samples, so a difference in the colours found, their notes or the conversion
    // would show here.
    QCOMPARE(ReadWaveFile(PathOf("window.wav")).Samples, ReadWaveFile(PathOf("document.wav")).Samples);
    // The click waited for the picture.
    QTRY_VERIFY(!downgrade->isChecked());
}

void FilesTest::openDialogOffersPicturesAndSounds_data()
{
    QTest::addColumn<OpenCommand>("command");
    QTest::addColumn<QString>("selected");

    // Entry 0 is the bitmap filter and entry 2 the sound filter; only the sound command starts
    // with the latter.
    QTest::newRow("the Open button: bitmaps first") << OpenCommand::OpenButton << kOpenFilters[0];
    QTest::newRow("Ctrl+O") << OpenCommand::CtrlO << kOpenFilters[0];
    QTest::newRow("File > Open picture") << OpenCommand::OpenPictureEntry << kOpenFilters[0];
    QTest::newRow("File > Open sound: sounds") << OpenCommand::OpenSoundEntry << kOpenFilters[2];
}

void FilesTest::openDialogOffersPicturesAndSounds()
{
    QFETCH(OpenCommand, command);
    QFETCH(QString, selected);
    // A file dialog lists and watches its folder from the moment it exists: none is made before
    // it is first shown.
    QVERIFY(!m_pProgram->Form().findChild<QFileDialog*>());
    TDialogView view;
    // Has to come before the switch: each command blocks in the dialog until the handler rejects
    // it.
    WatchNextDialog(view);

    switch (command) {
    case OpenCommand::OpenButton:
        QTest::mouseClick(m_pProgram->Find<QPushButton>("OpenButton"), Qt::LeftButton);
        break;
    case OpenCommand::CtrlO:
        QTest::keyClick(&m_pProgram->Form(), Qt::Key_O, Qt::ControlModifier);
        break;
    case OpenCommand::OpenPictureEntry:
        Action("OpenPictureAction")->trigger();
        break;
    case OpenCommand::OpenSoundEntry:
        Action("OpenSoundAction")->trigger();
        break;
    }

    // The dialog has come and gone by now, so view is filled. Had none come up, the empty list
    // would fail here.
    QCOMPARE(view.Filters, kOpenFilters);
    QCOMPARE(view.SelectedFilter, selected);
}

void FilesTest::dialogsStartInTheFolderUsedLast()
{
    QVERIFY(QDir(m_pDir->path()).mkpath(QStringLiteral("pictures")));
    QVERIFY(QDir(m_pDir->path()).mkpath(QStringLiteral("sounds")));
    const QString pictures = PathOf(QStringLiteral("pictures"));
    const QString sounds = PathOf(QStringLiteral("sounds"));
    WriteBands(pictures + QStringLiteral("/bands.bmp"), 20, 10, {kRed, kGreen});
    TDialogView first;
    WatchNextDialog(first);
    QTest::mouseClick(m_pProgram->Find<QPushButton>("OpenButton"), Qt::LeftButton);
    // With no file opened or saved yet there is no last folder, and the dialog starts in the home
    // folder.
    QCOMPARE(first.Folder, QDir::homePath());

    m_pProgram->Open(pictures + QStringLiteral("/bands.bmp"));
    m_pProgram->Convert();
    TDialogView save, open;
    WatchNextDialog(save);
    QTest::mouseClick(m_pProgram->Find<QPushButton>("SaveButton"), Qt::LeftButton);
    // Makes the main window active again after the dialog, before the next step uses it.
    m_pProgram->Activate();
    // Opening a picture sets the folder for saving as well, since both dialogs share one last
    // folder.
    QCOMPARE(save.Folder, pictures);
    m_pProgram->Save(sounds + QStringLiteral("/bands.wav"));
    WatchNextDialog(open);
    QTest::mouseClick(m_pProgram->Find<QPushButton>("OpenButton"), Qt::LeftButton);
    m_pProgram->Activate();
    // The other direction: the save into sounds moved the folder from which the Open dialog
    // starts.
    QCOMPARE(open.Folder, sounds);

    // The next run starts where this one ended.
    m_pProgram->Restart();
    TDialogView nextRun;
    WatchNextDialog(nextRun);
    QTest::mouseClick(m_pProgram->Find<QPushButton>("OpenButton"), Qt::LeftButton);
    QCOMPARE(nextRun.Folder, sounds);
}

void FilesTest::saveProposesTheOpenedFileNameAsWave_data()
{
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("proposed");

    QTest::newRow("a bitmap") << "sea.bmp" << "sea.wav";
    // Only the part after the last dot is replaced, and the upper-case .BMP still opens as a
    // bitmap.
    QTest::newRow("a name with dots keeps all but the last part") << "sea.at.dawn.BMP" << "sea.at.dawn.wav";
    QTest::newRow("a sound proposes its own name") << "tone.wav" << "tone.wav";
}

void FilesTest::saveProposesTheOpenedFileNameAsWave()
{
    QFETCH(QString, opened);
    QFETCH(QString, proposed);
    // A sound is ready to save as soon as it is open, whereas a picture has to be converted first.
    if (opened.endsWith(QLatin1String(".wav"))) {
        QVERIFY(MakeToneWithSox(PathOf(opened)));
        m_pProgram->Open(PathOf(opened));
    } else {
        WriteBands(PathOf(opened), 20, 10, {kRed, kGreen});
        m_pProgram->Open(PathOf(opened));
        m_pProgram->Convert();
    }
    TDialogView view;
    WatchNextDialog(view);

    QTest::mouseClick(m_pProgram->Find<QPushButton>("SaveButton"), Qt::LeftButton);

    QCOMPARE(view.Name, proposed);
    QCOMPARE(view.Folder, m_pDir->path());
}

void FilesTest::recentFilesAreKeptNewestFirstAcrossRuns()
{
    // With no file opened yet the list is empty and the whole menu is disabled.
    QVERIFY(!m_pProgram->Find<QMenu>("RecentMenu")->isEnabled());
    WriteBands(PathOf("a.bmp"), 20, 10, {kRed});
    // The & is there on purpose: Qt reads a single one in a menu text as a shortcut mark, so the
    // entry has to double it while the tool tip keeps the plain path.
    WriteBands(PathOf("b&w.bmp"), 20, 10, {kRed, kGreen});
    m_pProgram->Open(PathOf("a.bmp"));
    m_pProgram->Open(PathOf("b&w.bmp"));
    // Opening a.bmp again moves it to the front and adds no second entry: a, b, a leaves a and b.
    m_pProgram->Open(PathOf("a.bmp"));
    QCOMPARE(RecentEntries(), (QStringList{"&1 a.bmp", "&2 b&&w.bmp"}));

    m_pProgram->Restart();

    QVERIFY(m_pProgram->Find<QMenu>("RecentMenu")->isEnabled());
    QCOMPARE(RecentEntries(), (QStringList{"&1 a.bmp", "&2 b&&w.bmp"}));
    QCOMPARE(m_pProgram->Find<QMenu>("RecentMenu")->actions().at(1)->toolTip(), PathOf("b&w.bmp"));
    // Opens b&w.bmp from the list restored after the restart, proving that the entry still leads
    // to the right file and that use moves it to the front.
    m_pProgram->Find<QMenu>("RecentMenu")->actions().at(1)->trigger();
    QCOMPARE(Caption(), QStringLiteral("Sonopix: b&w.bmp [2 colors]"));
    QCOMPARE(RecentEntries(), (QStringList{"&1 b&&w.bmp", "&2 a.bmp"}));
}

void FilesTest::recentFileThatIsGoneIsReportedAndDropped()
{
    TMessageCapture messages;
    WriteBands(PathOf("kept.bmp"), 20, 10, {kRed});
    WriteBands(PathOf("gone.bmp"), 20, 10, {kRed, kGreen});
    m_pProgram->Open(PathOf("kept.bmp"));
    m_pProgram->Open(PathOf("gone.bmp"));
    // Removed only after it was opened, so that its entry stands in the list while the file is
    // gone.
    QVERIFY(QFile::remove(PathOf("gone.bmp")));

    m_pProgram->Find<QMenu>("RecentMenu")->actions().at(0)->trigger();

    QCOMPARE(messages.Boxes().size(), std::size_t(1));
    // Only the beginning is compared, as the reason that follows may differ between systems.
    QVERIFY(QString::fromStdString(messages.Boxes().front().Text).startsWith("Could not open " + PathOf("gone.bmp")));
    QCOMPARE(RecentEntries(), QStringList{"&1 kept.bmp"});
    // The failed open leaves the loaded picture alone, so the caption still names gone.bmp
    // although its entry has been dropped.
    QCOMPARE(Caption(), QStringLiteral("Sonopix: gone.bmp [2 colors]"));
}

void FilesTest::recentListKeepsTheLatestEight()
{
    // Ten files for a list of eight: p1 and p2 fall out, leaving p10 at the top and p3 as entry 8.
    for (int i = 1; i <= 10; ++i) {
        const QString name = QStringLiteral("p%1.bmp").arg(i);
        WriteBands(PathOf(name), 4, 2, {kRed});
        m_pProgram->Open(PathOf(name));
        QCOMPARE(Caption(), QStringLiteral("Sonopix: %1 [1 colors]").arg(name));
    }

    const QStringList entries = RecentEntries();
    QCOMPARE(entries.size(), 8);
    QCOMPARE(entries.front(), QStringLiteral("&1 p10.bmp"));
    QCOMPARE(entries.back(), QStringLiteral("&8 p3.bmp"));
}

// The list of completions comes up while a path is typed; the dialog must take it away when it
// closes. The list is brought up here directly: when it comes by itself depends on how soon the
// dialog has read the folder.
void FilesTest::typedPathLeavesNoCompletionListOnScreen()
{
    WriteBands(PathOf("typed.bmp"), 20, 10, {kRed, kGreen});
    WriteBands(PathOf("typed-too.bmp"), 20, 10, {kRed});
    bool listShown = false;
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        name->setText(PathOf("typed.bmp"));
        QCompleter* completer = name->completer();
        // Without a completer the dialog is closed at once, so the test ends in a failed check of
        // listShown and does not hang in an open dialog.
        if (!completer) {
            dialog->reject();
            return;
        }
        completer->complete();
        completer->popup()->show();
        listShown = completer->popup()->isVisible();
        // QFileDialog makes accept() protected. Invoked through QDialog::accept, which is virtual,
        // the call still runs the file dialog's own version and opens the typed file.
        QMetaObject::invokeMethod(dialog, &QDialog::accept);
    });

    QTest::mouseClick(m_pProgram->Find<QPushButton>("OpenButton"), Qt::LeftButton);
    QTest::qWait(100);

    QVERIFY(listShown);
    QCOMPARE(Caption(), QStringLiteral("Sonopix: typed.bmp [2 colors]"));
    // Looks at all top-level windows and allows only the main one to be visible; a leftover list
    // is reported with its class name.
    for (QWidget* window : QApplication::topLevelWidgets())
        QVERIFY2(!window->isVisible() || window == &m_pProgram->Form(), qPrintable(window->metaObject()->className()));
}

void FilesTest::soundOpensIntoTheSoundArea_data()
{
    QTest::addColumn<bool>("stereo");
    QTest::addColumn<QString>("fileName");

    QTest::newRow("a mono file made by sox") << false << "tone.wav";
    QTest::newRow("a stereo file: the channel chosen") << true << "tone.wav";
    // The longer extension in capitals has to be recognised as a sound too.
    QTest::newRow("a stereo file named .WAVE") << true << "tone.WAVE";
}

void FilesTest::soundOpensIntoTheSoundArea()
{
    QFETCH(bool, stereo);
    QFETCH(QString, fileName);
    TMessageCapture messages;
    const QString path = PathOf(fileName);
    // The channels are made easy to tell apart: left is constant, right is a ramp. i % 100 * 300 -
    // 15000 runs from -15000 at i = 0 to 14700 at i = 99 and repeats ten times, staying within the
    // range of a short.
    const std::vector<short> left(1000, 1000), right = [] {
        std::vector<short> samples;
        for (int i = 0; i < 1000; ++i)
            samples.push_back(static_cast<short>(i % 100 * 300 - 15000));
        return samples;
    }();
    if (stereo)
        WriteStereoWave(path, left, right);
    else
        QVERIFY(MakeToneWithSox(path));
    // Stays empty unless the channel dialog comes up. For the mono file no handler is queued, and
    // the empty string is what the check expects.
    QString asked;
    if (stereo)
        WhenModal<TChannelForm>([&](TChannelForm* dialog) {
            asked = dialog->findChild<QLineEdit*>(QStringLiteral("FileEdit"))->text();
            // Chooses the right channel, so the saved samples have to equal the ramp and not the
            // constant.
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("RightButton")), Qt::LeftButton);
        });
    // A picture is opened first, so the checks below show that the sound clears it away and not
    // merely that the area was empty from the start.
    WriteBands(PathOf("before.bmp"), 20, 10, {kRed, kGreen});
    m_pProgram->Open(PathOf("before.bmp"));

    m_pProgram->Open(path);

    QVERIFY(messages.Boxes().empty());
    QCOMPARE(asked, stereo ? path : QString());
    QCOMPARE(Caption(), QStringLiteral("Sonopix: ") + fileName);
    QVERIFY(BluePixels(m_pProgram->Find<QWidget>("ResImage")->grab().toImage()) > 100);
    // No picture: the picture area shows its placeholder, the palette no colours.
    QCOMPARE(m_pProgram->Find<QWidget>("SrcImage")->grab().toImage().pixelColor(100, 20), QColor(0x80, 0x80, 0x80));
    QCOMPARE(m_pProgram->Find<QWidget>("PaintBox1")->grab().toImage().pixelColor(10, 3), QColor(Qt::white));
    // Convert needs a picture and is disabled, while the opened sound can be played straight away.
    QVERIFY(!m_pProgram->Find<QPushButton>("ConvertButton")->isEnabled());
    QVERIFY(m_pProgram->Find<QPushButton>("PlayButton")->isEnabled());

    m_pProgram->Save(PathOf(QStringLiteral("again.wav")));
    const TWaveFile saved = ReadWaveFile(PathOf(QStringLiteral("again.wav")));
    QVERIFY(saved.Ok);
    QCOMPARE(saved.SampleRate, 44100);
    if (stereo) {
        // Only the chosen channel is kept: 1000 samples equal to right, with nothing of the left
        // one between them.
        QCOMPARE(saved.Samples, right);
    } else {
        QCOMPARE(saved.Samples.size(), std::size_t(4410));
        // Opening and saving changes no sample of the mono file.
        QCOMPARE(saved.Samples, ReadWaveFile(path).Samples);
    }
}

// Runs the tests with the caller's arguments and returns qExec's result, 0 when all of them
// passed.
int RunFilesTests(int argc, char** argv)
{
    FilesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "FilesTest.moc"
