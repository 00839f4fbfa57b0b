/*
 * Runs the whole program in a fixture, works it with simulated clicks, keys, drops and file
 * openings, and checks what a user would see: buttons, caption, tooltip, boxes and the drawn
 * areas. Test slots with a _data partner run once for each row the partner adds, and fetch its
 * columns by name. Message boxes are answered and recorded by a TMessageCapture, which has to
 * exist before the step that asks; a modal dialog is handled by a WhenModal callback, which has to
 * be set up before the step that shows it. Tests share nothing but the folder and the program that
 * init makes anew.
 */
#include "AppTestSupport.h"
#include "AppTests.h"

#include "qt/QtMessageBoxes.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QWindow>

namespace {

// How far buttonsFollowTheSteps goes before it looks at the buttons. The moments build on each
// other: AfterAnotherOpen, for example, stands for open, convert and open again.
enum class Moment {
    AtStart,
    AfterOpen,
    AfterConversion,
    AfterAnotherOpen,
    AfterFailedOpen,
    AfterEmptyConversion,
    AfterSoundOpen,
    AfterFailedSoundOpen
};
// The ways a user can ask to close; closingAsksFirst turns each into its own input event.
enum class CloseRequest { EscKey, ExitButton, CloseBox, QuitShortcut };
// What would be lost on closing. Each state after None includes the steps before it: Opened means
// converted, saved and then opened again from that same file.
enum class SoundState { None, Unsaved, Saved, Opened };

constexpr TColor kRed = MakeColor(255, 0, 0);
constexpr TColor kGreen = MakeColor(0, 255, 0);

// Gives count different reds: step, 2 * step and so on up to count * step. Counting starts at 1
// because a 0 would be black, which the census leaves out. Reds(33, 2) ends at 66, well inside a
// colour channel.
std::vector<TColor> Reds(int count, int step)
{
    std::vector<TColor> colours;
    for (int i = 1; i <= count; ++i)
        colours.push_back(MakeColor(i * step, 0, 0));
    return colours;
}

} // namespace

// QTest keeps the values of a data row in QVariants, which need these declarations for types of
// our own. The macro has to stand at global scope, hence after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Moment)
Q_DECLARE_METATYPE(CloseRequest)
Q_DECLARE_METATYPE(SoundState)
Q_DECLARE_METATYPE(std::vector<TColor>)

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // QTest calls init before and cleanup after each test function, and again for each data row,
    // so no row sees what an earlier one left behind.
    void init();
    void cleanup();

    // QTest finds the tests through the private slots and pairs them by name: renaming a test
    // without its _data partner would leave it with no rows to fetch from.
    void buttonsFollowTheSteps_data();
    void buttonsFollowTheSteps();
    void captionShowsTheCensus_data();
    void captionShowsTheCensus();
    void droppedBitmapShowsItsSizeAsTooltip();
    void refusedDropsShowTheNoDropCursorAndChangeNothing_data();
    void refusedDropsShowTheNoDropCursorAndChangeNothing();
    void closingAsksFirst_data();
    void closingAsksFirst();
    void closeQuestionIsAYesNoBox_data();
    void closeQuestionIsAYesNoBox();
    void acceleratorsFocusTheirBoxes_data();
    void acceleratorsFocusTheirBoxes();
    void arrowsStepTheNumberInTheirBox_data();
    void arrowsStepTheNumberInTheirBox();
    void aboutShowsTheAboutWindow_data();
    void aboutShowsTheAboutWindow();
    void unreadableBitmapIsReportedAndTheProgramGoesOn();
    void failedOpenSaysWhyAndKeepsThePicture_data();
    void failedOpenSaysWhyAndKeepsThePicture();
    void jpegOpensThroughTheDialog();
    void damagedJpegOpensAndTheLineBelowSaysSo();

private:
    // Builds a full path in this test's own folder. It creates nothing; the file has to be written
    // separately.
    QString PathOf(const QString& name) const { return m_pDir->filePath(name); }
    QString Caption() { return m_pProgram->Form().windowTitle(); }
    // The name is the object name of the button. isEnabled is also false when a parent widget is
    // disabled, which is what a user would meet.
    bool Enabled(const char* button) { return m_pProgram->Find<QPushButton>(button)->isEnabled(); }

    // Declared before the program so that it is destroyed after it, the same order that cleanup
    // keeps.
    std::unique_ptr<QTemporaryDir> m_pDir;
    std::unique_ptr<TProgramFixture> m_pProgram;
};

void MainWindowTest::init()
{
    m_pDir = std::make_unique<QTemporaryDir>();
    m_pProgram = std::make_unique<TProgramFixture>();
}

// The program goes first and the folder second, because QTemporaryDir deletes its files when
// destroyed and the program may still be using them.
void MainWindowTest::cleanup()
{
    m_pProgram.reset();
    m_pDir.reset();
}

void MainWindowTest::buttonsFollowTheSteps_data()
{
    // Column names and types have to match the QFETCH lines of the test exactly; a mismatch shows
    // up when the test runs, not when it is compiled.
    QTest::addColumn<Moment>("moment");
    QTest::addColumn<bool>("convert");
    QTest::addColumn<bool>("playAndSave");

    QTest::newRow("at start only Open, About and Exit") << Moment::AtStart << false << false;
    QTest::newRow("an opened picture enables Convert") << Moment::AfterOpen << true << false;
    QTest::newRow("a conversion enables Play and Save") << Moment::AfterConversion << true << true;
    // Convert depends on there being a picture, Play and Save on there being a sound. Opening a
    // picture drops the old sound, so the two columns part here.
    QTest::newRow("another picture has no sound: Play and Save are disabled")
        << Moment::AfterAnotherOpen << true << false;
    QTest::newRow("a file that fails to open keeps the sound") << Moment::AfterFailedOpen << true << true;
    QTest::newRow("a conversion too short for one sample gives no sound")
        << Moment::AfterEmptyConversion << true << false;
    // The reverse case: a sound without a picture, so there is nothing to convert.
    QTest::newRow("an opened sound can be played and saved, not converted")
        << Moment::AfterSoundOpen << false << true;
    QTest::newRow("a sound that fails to open keeps the picture") << Moment::AfterFailedSoundOpen << true << false;
}

// Replays the steps that lead to the wanted moment, each under its own condition, then compares
// the buttons. The order of the blocks is the order of the steps, so a new moment has to be added
// to each condition it passes through.
void MainWindowTest::buttonsFollowTheSteps()
{
    QFETCH(Moment, moment);
    QFETCH(bool, convert);
    QFETCH(bool, playAndSave);
    TMessageCapture messages;
    WriteBands(PathOf("bands.bmp"), 20, 10, {kRed, kGreen});
    WriteStereoWave(PathOf("sound.wav"), {1, 2, 3}, {4, 5, 6});
    // Copies under a wrong extension make the files that fail: bands.wav holds a bitmap and
    // sound.png holds a wave. QFile::copy does not overwrite, which is no matter in a fresh
    // folder.
    QFile::copy(PathOf("bands.bmp"), PathOf("bands.wav"));
    QFile::copy(PathOf("sound.wav"), PathOf("sound.png"));
    // The two excluded moments need a window without a picture; the others start from one,
    // including the failed sound, whose row expects the picture to be kept.
    if (moment != Moment::AtStart && moment != Moment::AfterSoundOpen)
        m_pProgram->Open(PathOf("bands.bmp"));
    if (moment == Moment::AfterConversion || moment == Moment::AfterAnotherOpen || moment == Moment::AfterFailedOpen)
        m_pProgram->Convert();
    if (moment == Moment::AfterEmptyConversion) {
        // The duration has to be in the box before Convert reads it. The picture stays, so Convert
        // remains enabled while no sound comes out.
        m_pProgram->Find<QLineEdit>("DurationEdit")->setText(QStringLiteral("0.0001"));
        m_pProgram->Convert();
    }
    // Replacing the converted sound, which is not saved: Yes to the question.
    const bool asked = moment == Moment::AfterAnotherOpen || moment == Moment::AfterFailedOpen;
    // The answer is set before the opening that asks. The other moments set none, as no question
    // is expected there, and the box count at the end would show one.
    if (asked)
        messages.Answer(AnswerYes);
    if (moment == Moment::AfterAnotherOpen)
        m_pProgram->Open(PathOf("bands.bmp"));
    if (moment == Moment::AfterFailedOpen)
        m_pProgram->Open(PathOf("sound.png"));
    if (moment == Moment::AfterSoundOpen) {
        // A stereo file brings up the channel dialog while Open is under way, so the click that
        // answers it has to be arranged beforehand.
        WhenModal<TChannelForm>([](TChannelForm* dialog) {
            dialog->findChild<QPushButton*>(QStringLiteral("LeftButton"))->click();
        });
        m_pProgram->Open(PathOf("sound.wav"));
    }
    if (moment == Moment::AfterFailedSoundOpen)
        m_pProgram->Open(PathOf("bands.wav"));
    // Both failing moments add one error box to the count below.
    const bool failed = moment == Moment::AfterFailedOpen || moment == Moment::AfterFailedSoundOpen;

    QVERIFY(Enabled("OpenButton"));
    QVERIFY(Enabled("AboutButton"));
    QVERIFY(Enabled("CloseButton"));
    QCOMPARE(Enabled("ConvertButton"), convert);
    QCOMPARE(Enabled("PlayButton"), playAndSave);
    QCOMPARE(Enabled("SaveButton"), playAndSave);
    // The menu entry and the button offer the same thing and have to be enabled together.
    QCOMPARE(m_pProgram->Find<QAction>("SaveSoundAction")->isEnabled(), playAndSave);
    QCOMPARE(m_pProgram->Find<QPushButton>("PlayButton")->text(), QStringLiteral("&Play"));
    // Worked out: AfterFailedOpen expects 2 boxes, the question about the unsaved sound and the
    // error; AfterAnotherOpen expects the question alone; AfterFailedSoundOpen the error alone;
    // the others 0.
    QCOMPARE(messages.Boxes().size(), std::size_t((failed ? 1 : 0) + (asked ? 1 : 0)));
}

void MainWindowTest::captionShowsTheCensus_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<std::vector<TColor>>("colours");
    QTest::addColumn<bool>("downgrade");
    QTest::addColumn<bool>("dropped");
    QTest::addColumn<QString>("caption");

    // Three colours far apart stay three even with downgrade on: coarsening turns 255 into 252,
    // which is still distinct from the 0 of the other channels.
    const std::vector<TColor> three = {kRed, kGreen, kBlue};
    QTest::newRow("opened through the dialog, the name as chosen")
        << "sea.bmp" << three << true << false << "Sonopix: sea.bmp [3 colors]";
    QTest::newRow("dropped, the name in upper case") << "sea.bmp" << three << true << true << "Sonopix: SEA.BMP [3 colors]";
    QTest::newRow("a dropped name in mixed case") << "Sea.Bmp" << three << true << true << "Sonopix: SEA.BMP [3 colors]";
    QTest::newRow("black pixels only count no colour")
        << "night.bmp" << std::vector<TColor>{kBlack} << true << false << "Sonopix: night.bmp [0 colors]";
    // The 33 reds are even, so clearing the lowest bit merges none of them. In the next row 0, 4,
    // ... 64 are 17 values, but the 0 has become black and is not counted, which leaves 16.
    QTest::newRow("33 colours without downgrade stay 33")
        << "many.bmp" << Reds(33, 2) << false << false << "Sonopix: many.bmp [33 colors]";
    // Reds 2 ... 66 keep 33 values at level 0xFE; at 0xFC they become 0, 4, ... 64.
    QTest::newRow("33 colours with downgrade are coarsened")
        << "many.bmp" << Reds(33, 2) << true << false << "Sonopix: many.bmp [16 colors]";
}

// Opens the same kind of file by either way and compares the whole caption, so the program's name,
// the spelling of the file name and the count are checked together.
void MainWindowTest::captionShowsTheCensus()
{
    QFETCH(QString, fileName);
    QFETCH(std::vector<TColor>, colours);
    QFETCH(bool, downgrade);
    QFETCH(bool, dropped);
    QFETCH(QString, caption);
    TMessageCapture messages;
    // The bitmap is as many rows high as there are colours, which leaves room for a row of each:
    // 33 colours make it 8 x 33.
    WriteBands(PathOf(fileName), 8, static_cast<int>(colours.size()), colours);
    // Set before the file is opened, because the caption is read straight after opening with no
    // step in between that could count again.
    m_pProgram->Find<QCheckBox>("DowngradeCheckBox")->setChecked(downgrade);

    if (dropped)
        m_pProgram->Drop({QUrl::fromLocalFile(PathOf(fileName))});
    else
        m_pProgram->Open(PathOf(fileName));

    QCOMPARE(Caption(), caption);
    QVERIFY(Enabled("ConvertButton"));
    QCOMPARE(messages.Beeps(), 0);
}

// The size is shown for a drop and not for an opening. The opening has to come first: after the
// drop the tooltip would already be set and the first comparison would say nothing.
void MainWindowTest::droppedBitmapShowsItsSizeAsTooltip()
{
    WriteBands(PathOf("wide.bmp"), 40, 30, {kRed});
    auto* picture = m_pProgram->Find<QWidget>("SrcImage");

    m_pProgram->Open(PathOf("wide.bmp"));
    QCOMPARE(picture->toolTip(), QString());
    m_pProgram->Drop({QUrl::fromLocalFile(PathOf("wide.bmp"))});
    QCOMPARE(picture->toolTip(), QStringLiteral("40 X 30"));
}

void MainWindowTest::refusedDropsShowTheNoDropCursorAndChangeNothing_data()
{
    QTest::addColumn<QStringList>("files");

    // Either file would be welcome by itself, so this row tests the number of files alone.
    QTest::newRow("two bitmaps at once") << QStringList{"one.bmp", "two.bmp"};
    QTest::newRow("a JPEG") << QStringList{"photo.jpg"};
    QTest::newRow("a name that only contains .bmp") << QStringList{"photo.bmp.jpg"};
    // Three characters against the four of .BMP: comparing the end of the name must cope with a
    // name that is shorter than the extension.
    QTest::newRow("a name shorter than .BMP") << QStringList{"bmp"};
    // The name ends in .bmp, so it is the address not being a local file that has to refuse it.
    QTest::newRow("a file on the web") << QStringList{"https://pictures.invalid/sea.bmp"};
}

// The drag is refused from its start, so the cursor shows that it cannot drop; a drop that
// arrives all the same changes nothing.
void MainWindowTest::refusedDropsShowTheNoDropCursorAndChangeNothing()
{
    QFETCH(QStringList, files);
    TMessageCapture messages;
    WriteBands(PathOf("first.bmp"), 8, 2, {kRed, kGreen});
    m_pProgram->Open(PathOf("first.bmp"));
    // The palette as drawn for first.bmp, kept to show later that the refused drop did not repaint
    // it with other colours.
    const QImage palette = m_pProgram->Find<QWidget>("PaintBox1")->grab().toImage();
    QList<QUrl> urls;
    for (const QString& file : files) {
        // A colon marks a web address. This looks at the bare name from the row, before PathOf
        // could put a drive letter with a colon in front.
        if (file.contains(QLatin1Char(':'))) {
            urls << QUrl(file);
        } else {
            // Real bitmap data goes under each local name, even photo.jpg, so the refusal cannot
            // come from unreadable contents. The blue band differs from first.bmp, so an accepted
            // drop would change the palette.
            WriteBands(PathOf(file), 8, 2, {kBlue, kGreen});
            urls << QUrl::fromLocalFile(PathOf(file));
        }
    }

    QVERIFY(!m_pProgram->DragEnter(urls));
    // The counter-check: a single local bitmap is accepted, so the refusal above is not a refusal
    // of everything.
    QVERIFY(m_pProgram->DragEnter({QUrl::fromLocalFile(PathOf("first.bmp"))}));
    m_pProgram->Drop(urls);

    QCOMPARE(Caption(), QStringLiteral("Sonopix: first.bmp [2 colors]"));
    QCOMPARE(m_pProgram->Find<QWidget>("PaintBox1")->grab().toImage(), palette);
    QVERIFY(messages.Boxes().empty());
}

// The answer column is what the box is told to return, not its default; the default follows from
// the sound state and is worked out in the test.
void MainWindowTest::closingAsksFirst_data()
{
    QTest::addColumn<CloseRequest>("request");
    QTest::addColumn<SoundState>("sound");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("stillOpen");

    const SoundState none = SoundState::None;
    QTest::newRow("Esc answered No") << CloseRequest::EscKey << none << AnswerNo << true;
    QTest::newRow("Exit answered No") << CloseRequest::ExitButton << none << AnswerNo << true;
    QTest::newRow("the close box answered No") << CloseRequest::CloseBox << none << AnswerNo << true;
    QTest::newRow("Exit answered Yes") << CloseRequest::ExitButton << none << AnswerYes << false;
    QTest::newRow("the close box answered Yes") << CloseRequest::CloseBox << none << AnswerYes << false;
    QTest::newRow("Ctrl+Q answered Yes") << CloseRequest::QuitShortcut << none << AnswerYes << false;
    QTest::newRow("Esc with an unsaved sound answered No")
        << CloseRequest::EscKey << SoundState::Unsaved << AnswerNo << true;
    QTest::newRow("Exit with an unsaved sound answered Yes")
        << CloseRequest::ExitButton << SoundState::Unsaved << AnswerYes << false;
    // Saved and Opened both count as nothing to lose, so these rows expect the plain question with
    // Yes as its default.
    QTest::newRow("Esc after the sound was saved") << CloseRequest::EscKey << SoundState::Saved << AnswerNo << true;
    QTest::newRow("Esc with a sound opened from a file")
        << CloseRequest::EscKey << SoundState::Opened << AnswerNo << true;
}

void MainWindowTest::closingAsksFirst()
{
    QFETCH(CloseRequest, request);
    QFETCH(SoundState, sound);
    QFETCH(int, answer);
    QFETCH(bool, stillOpen);
    TMessageCapture messages;
    // A sound can only be made from a picture, so each state but None begins with opening and
    // converting one.
    if (sound != SoundState::None) {
        WriteBands(PathOf("bands.bmp"), 20, 10, {kRed, kGreen});
        m_pProgram->Open(PathOf("bands.bmp"));
        m_pProgram->Convert();
    }
    // Opened needs the file on disk first, and saving beforehand also means that opening it
    // replaces nothing unsaved.
    if (sound == SoundState::Saved || sound == SoundState::Opened)
        m_pProgram->Save(PathOf("bands.wav"));
    if (sound == SoundState::Opened)
        m_pProgram->Open(PathOf("bands.wav"));
    // Preparing the sound must not have asked anything, or the answer set next and the box count
    // below would belong to another question.
    QVERIFY(messages.Boxes().empty());
    messages.Answer(answer);
    // A mark for the end of the test: the text must still be 7 after the question, whichever
    // answer was given.
    m_pProgram->Find<QLineEdit>("DurationEdit")->setText(QStringLiteral("7"));

    switch (request) {
    case CloseRequest::EscKey:
        QTest::keyClick(&m_pProgram->Form(), Qt::Key_Escape);
        break;
    case CloseRequest::ExitButton:
        QTest::mouseClick(m_pProgram->Find<QPushButton>("CloseButton"), Qt::LeftButton);
        break;
    case CloseRequest::CloseBox:
        // Closes the window from the window system's side, where a click in the title bar arrives,
        // instead of calling close on the widget.
        m_pProgram->Form().windowHandle()->close();
        break;
    case CloseRequest::QuitShortcut:
        QTest::keyClick(&m_pProgram->Form(), Qt::Key_Q, Qt::ControlModifier);
        break;
    }

    // Waits, because a close request may reach the form through the event loop. The size is
    // checked before front is used, since that needs at least one box.
    QTRY_COMPARE(messages.Boxes().size(), std::size_t(1));
    const MessageBoxRequest& box = messages.Boxes().front();
    // A new sound that would be lost makes No the answer of Enter, and the question says why.
    const bool unsaved = sound == SoundState::Unsaved;
    QCOMPARE(box.Text, unsaved ? std::string("The converted sound has not been saved.\n"
                                             "Are you sure you want to close the program?")
                               : std::string("Are you sure you want to close the program?"));
    QCOMPARE(box.DefaultAnswer, unsaved ? AnswerNo : AnswerYes);
    QCOMPARE(box.Caption, std::string("Sonopix"));
    QCOMPARE(box.Buttons, MessageBoxButtons::YesNo);
    QCOMPARE(box.Icon, MessageBoxIcon::Question);
    QCOMPARE(box.Owner, MessageBoxOwner::MainWindow);
    QCOMPARE(m_pProgram->Form().isVisible(), stillOpen);
    QCOMPARE(m_pProgram->Find<QLineEdit>("DurationEdit")->text(), QStringLiteral("7"));
}

void MainWindowTest::closeQuestionIsAYesNoBox_data()
{
    QTest::addColumn<bool>("unsavedSound");
    QTest::addColumn<QString>("text");
    // The button is kept as a plain int, a type that QTest already knows how to store and print.
    QTest::addColumn<int>("defaultButton");

    QTest::newRow("nothing to lose: Yes is the default")
        << false << "Are you sure you want to close the program?" << int(QMessageBox::Yes);
    QTest::newRow("an unsaved sound: No is the default")
        << true << "The converted sound has not been saved.\nAre you sure you want to close the program?"
        << int(QMessageBox::No);
}

// Where closingAsksFirst checks the request the program makes, this checks the QMessageBox that
// comes of it. So there is no TMessageCapture here; the Qt handlers are installed instead.
void MainWindowTest::closeQuestionIsAYesNoBox()
{
    QFETCH(bool, unsavedSound);
    QFETCH(QString, text);
    QFETCH(int, defaultButton);
    if (unsavedSound) {
        WriteBands(PathOf("bands.bmp"), 20, 10, {kRed, kGreen});
        m_pProgram->Open(PathOf("bands.bmp"));
        m_pProgram->Convert();
    }
    InstallQtMessageBoxes(&m_pProgram->Form());
    // The callback copies what it sees into these, as the box is gone once it is answered. The
    // comparisons wait until the click below has returned.
    QString shownText, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton enterButton = QMessageBox::NoButton;
    WhenModal<QMessageBox>([&](QMessageBox* box) {
        shownText = box->text();
        title = box->windowTitle();
        icon = box->icon();
        buttons = box->standardButtons();
        // defaultButton gives a widget; standardButton turns it back into the Yes or No that Enter
        // would choose.
        enterButton = box->standardButton(box->defaultButton());
        // Answering No keeps the form open, which the last check relies on.
        box->button(QMessageBox::No)->click();
    });

    QTest::mouseClick(m_pProgram->Find<QPushButton>("CloseButton"), Qt::LeftButton);
    // The handlers are cleared before the comparisons, because a failing QCOMPARE returns at once
    // and would leave them installed for a form that cleanup then destroys.
    SetMessageBoxHandler({});
    SetBeepHandler({});

    QCOMPARE(shownText, text);
    QCOMPARE(title, QStringLiteral("Sonopix"));
    QCOMPARE(icon, QMessageBox::Question);
    QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(int(enterButton), defaultButton);
    QVERIFY(m_pProgram->Form().isVisible());
}

void MainWindowTest::acceleratorsFocusTheirBoxes_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("box");

    QTest::newRow("Alt+T: Note Step") << int(Qt::Key_T) << "NoteStepEdit";
    QTest::newRow("Alt+U: Duration") << int(Qt::Key_U) << "DurationEdit";
    QTest::newRow("Alt+Y: Dyn. Range") << int(Qt::Key_Y) << "RangeEdit";
}

// Sends the key to the form and not to a box, so it is the letter in the label that has to move
// the focus.
void MainWindowTest::acceleratorsFocusTheirBoxes()
{
    QFETCH(int, key);
    QFETCH(QString, box);

    QTest::keyClick(&m_pProgram->Form(), static_cast<Qt::Key>(key), Qt::AltModifier);

    // There is no focus widget while the window is inactive, so this waits for one before the next
    // line reads its name.
    QTRY_VERIFY(QApplication::focusWidget() != nullptr);
    QCOMPARE(QApplication::focusWidget()->objectName(), box);
}

void MainWindowTest::arrowsStepTheNumberInTheirBox_data()
{
    QTest::addColumn<QString>("arrows");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<QString>("stepped");

    // Qt::Key values go into an int column, so they are turned into ints once here and cast back
    // in the test.
    const int up = Qt::Key_Up;
    const int down = Qt::Key_Down;
    QTest::newRow("Note Step up from 6") << "UpDown2" << "6" << up << false << "7";
    QTest::newRow("Note Step stays at its top, 12") << "UpDown2" << "12" << up << false << "12";
    QTest::newRow("Note Step stays at its bottom, 1") << "UpDown2" << "1" << down << false << "1";
    // The typed number is first brought into the range and then stepped: 20 becomes 12, and one
    // down gives 11.
    QTest::newRow("a number above the range steps from the top") << "UpDown2" << "20" << down << false << "11";
    // The text gives no number, so the step starts from the position the arrows still hold, 6, and
    // gives 7.
    QTest::newRow("text that is no number steps from the last position") << "UpDown2" << "abc" << up << false << "7";
    QTest::newRow("the Up key in the box steps as well") << "UpDown2" << "6" << up << true << "7";
    QTest::newRow("Dyn. Range up by 10") << "UpDown1" << "60" << up << false << "70";
    QTest::newRow("Dyn. Range stays at 100") << "UpDown1" << "100" << up << false << "100";
    // The step of 10 is taken from the typed number and not from the nearest multiple of ten: 65
    // gives 55, not 60.
    QTest::newRow("Dyn. Range down from a typed 65") << "UpDown1" << "65" << down << false << "55";
    QTest::newRow("the Down key in the Range box") << "UpDown1" << "60" << down << true << "50";
}

void MainWindowTest::arrowsStepTheNumberInTheirBox()
{
    QFETCH(QString, arrows);
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(bool, byKey);
    QFETCH(QString, stepped);
    TMessageCapture messages; // Note Step reports the texts that are no integers.
    auto* upDown = m_pProgram->Form().findChild<QWidget*>(arrows);
    auto* box = arrows == QLatin1String("UpDown2") ? m_pProgram->Find<QLineEdit>("NoteStepEdit")
                                                   : m_pProgram->Find<QLineEdit>("RangeEdit");
    // With the old text selected, the typed characters replace it instead of being added to it.
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, typed);
    // Typing alone must leave the text as it is, even 20 or abc; correcting it is left to the
    // step.
    QCOMPARE(box->text(), typed);

    if (byKey) {
        // The key goes to the text box, which has to pass it on to the arrows beside it.
        QTest::keyClick(box, static_cast<Qt::Key>(key));
    } else {
        const char* button = key == Qt::Key_Up ? "UpButton" : "DownButton";
        QTest::mouseClick(upDown->findChild<QWidget*>(QString::fromLatin1(button)), Qt::LeftButton);
    }

    QCOMPARE(box->text(), stepped);
}

void MainWindowTest::aboutShowsTheAboutWindow_data()
{
    QTest::addColumn<bool>("byKey");

    QTest::newRow("the About button") << false;
    QTest::newRow("F1") << true;
}

void MainWindowTest::aboutShowsTheAboutWindow()
{
    QFETCH(bool, byKey);
    // Shared by both showings, so the second one comes about in the same way as the first.
    const auto showAbout = [&] {
        if (byKey)
            QTest::keyClick(&m_pProgram->Form(), Qt::Key_F1);
        else
            QTest::mouseClick(m_pProgram->Find<QPushButton>("AboutButton"), Qt::LeftButton);
    };
    QString title, text;
    bool readOnly = false;
    // Neither Accepted (1) nor Rejected (0), so a dialog that never finished cannot pass for
    // either.
    int result = -1;
    WhenModal<THelpForm>([&](THelpForm* about) {
        title = about->windowTitle();
        auto* memo = about->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
        readOnly = memo->isReadOnly();
        // What a user types into the text goes nowhere.
        QTest::keyClicks(memo, QStringLiteral("typed"));
        QTest::mouseClick(about->findChild<QPushButton*>(QStringLiteral("OkButton")), Qt::LeftButton);
    });
    // Records how the dialog ended. It has to be connected before the first showing, whose OK
    // click is the one checked.
    connect(&m_pProgram->Form().HelpForm(), &QDialog::finished, this, [&](int code) { result = code; });

    showAbout();

    QCOMPARE(title, QStringLiteral("About Sonopix"));
    QVERIFY(readOnly);
    QCOMPARE(result, int(QDialog::Accepted));
    // The second showing reads as the first: nothing typed survived.
    WhenModal<THelpForm>([&](THelpForm* about) {
        text = about->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))->toPlainText();
        about->accept();
    });
    // The first dialog had taken the activation, and a shortcut such as F1 works in the active
    // window.
    m_pProgram->Activate();
    showAbout();
    // Blank lines between the paragraphs are dropped, so they do not count towards the four.
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A failed comparison leaves the test here, so the indexes 0 to 3 below are within the list.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QStringLiteral("Sonopix " SONOPIX_VERSION));
    QVERIFY2(lines[1].contains(QStringLiteral("picture into sound")), qPrintable(lines[1]));
    QVERIFY2(lines[2].startsWith(QStringLiteral("Licence: ")), qPrintable(lines[2]));
    QVERIFY2(lines[3].startsWith(QStringLiteral("https://")), qPrintable(lines[3]));
}

void MainWindowTest::unreadableBitmapIsReportedAndTheProgramGoesOn()
{
    TMessageCapture messages;
    QFile broken(PathOf("broken.bmp"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // The file begins with the BM of a bitmap, so it gets past a look at its first two letters and
    // fails on the header that should follow.
    broken.write("BM this is no bitmap");
    broken.close();
    // Both areas are recorded while still empty, to show afterwards that the failed opening drew
    // nothing.
    const QImage pictureBefore = m_pProgram->Find<QWidget>("SrcImage")->grab().toImage();
    const QImage soundBefore = m_pProgram->Find<QWidget>("ResImage")->grab().toImage();

    m_pProgram->Open(PathOf("broken.bmp"));

    QCOMPARE(messages.Boxes().size(), std::size_t(1));
    const MessageBoxRequest& box = messages.Boxes().front();
    // One kind of box for every refusal: an error box titled "Error", over the main window.
    QCOMPARE(box.Caption, std::string("Error"));
    QCOMPARE(box.Icon, MessageBoxIcon::Error);
    QCOMPARE(box.Owner, MessageBoxOwner::MainWindow);
    QVERIFY2(QString::fromStdString(box.Text).startsWith(QStringLiteral("Could not open ") + PathOf("broken.bmp")),
             box.Text.c_str());
    QVERIFY2(box.Text.find("Bitmap image is not valid") != std::string::npos, box.Text.c_str());
    QVERIFY(!Enabled("ConvertButton"));
    // With no picture the caption is the bare program name, without a file name or a count.
    QCOMPARE(Caption(), QStringLiteral("Sonopix"));
    // Nothing was replaced: both areas look as before.
    QCOMPARE(m_pProgram->Find<QWidget>("SrcImage")->grab().toImage(), pictureBefore);
    QCOMPARE(m_pProgram->Find<QWidget>("ResImage")->grab().toImage(), soundBefore);
    // The program goes on: another picture opens.
    WriteBands(PathOf("good.bmp"), 8, 2, {kRed, kBlue});
    m_pProgram->Open(PathOf("good.bmp"));
    QCOMPARE(Caption(), QStringLiteral("Sonopix: good.bmp [2 colors]"));
}

void MainWindowTest::failedOpenSaysWhyAndKeepsThePicture_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("dropped");
    QTest::addColumn<QString>("reason");

    // The length is given because the data contains zero bytes; without it the array would end at
    // the first one. 4 + 4 + 4 + 4 characters make 16.
    const QByteArray wave("RIFF\x24\0\0\0WAVEfmt ", 16);
    // The reasons as the bitmap reader and the picture library give them.
    const QString noPicture = QStringLiteral("It is no picture of a kind the library reads");
    QTest::newRow("a broken bitmap") << "broken.bmp" << QByteArray("BM this is no bitmap") << false
                                     << "Bitmap image is not valid";
    QTest::newRow("a dropped broken bitmap")
        << "DROPPED.bmp" << QByteArray("BM this is no bitmap") << true << "Bitmap image is not valid";
    QTest::newRow("a text named as a JPEG") << "notes.jpg" << QByteArray("just some words\n") << false << noPicture;
    QTest::newRow("a sound named as a PNG") << "sound.png" << wave << false << noPicture;
    QTest::newRow("an empty file") << "empty.png" << QByteArray() << false << "The file is empty.";
    // The file begins as a JPEG does and stops inside its first header, so it is recognised as a
    // picture but cannot be read to the end. The length is needed here too, for the zero byte.
    QTest::newRow("a truncated JPEG") << "cut.jpg" << QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10) << false
                                      << "The file ends before its picture data does.";
    QTest::newRow("a text with no picture name") << "notes.txt" << QByteArray("words") << false << noPicture;
}

// Starts from a good picture with an unsaved sound, agrees to lose the sound, and then lets the
// opening fail: the agreement alone must not have thrown anything away.
void MainWindowTest::failedOpenSaysWhyAndKeepsThePicture()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(bool, dropped);
    QFETCH(QString, reason);
    TMessageCapture messages;
    WriteBands(PathOf("good.bmp"), 8, 2, {kRed, kBlue});
    m_pProgram->Open(PathOf("good.bmp"));
    m_pProgram->Convert();
    QFile file(PathOf(fileName));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    // Grabs picture, waveform and palette as they are at the time of the call, so calling it
    // before and after shows a change in any of the three.
    const auto look = [this] {
        return std::vector<QImage>{m_pProgram->Find<QWidget>("SrcImage")->grab().toImage(),
                                   m_pProgram->Find<QWidget>("ResImage")->grab().toImage(),
                                   m_pProgram->Find<QWidget>("PaintBox1")->grab().toImage()};
    };
    const std::vector<QImage> before = look();

    messages.Answer(AnswerYes); // the converted sound is not saved: replace it
    if (dropped)
        m_pProgram->Drop({QUrl::fromLocalFile(PathOf(fileName))});
    else
        m_pProgram->Open(PathOf(fileName));

    // The question comes first and the error last, which is why front and back are looked at
    // below.
    QCOMPARE(messages.Boxes().size(), std::size_t(2));
    QCOMPARE(messages.Boxes().front().Icon, MessageBoxIcon::Question);
    const QString text = QString::fromStdString(messages.Boxes().back().Text);
    QCOMPARE(messages.Boxes().back().Icon, MessageBoxIcon::Error);
    // The line break right after the path shows that the name stands complete on the first line
    // and the reason follows beneath.
    QVERIFY2(text.startsWith(QStringLiteral("Could not open ") + PathOf(fileName) + QStringLiteral("\n")),
             qPrintable(text));
    QVERIFY2(text.contains(reason), qPrintable(text));
    QCOMPARE(messages.Beeps(), 0);
    // The picture that is still there is the one the caption names.
    QCOMPARE(Caption(), QStringLiteral("Sonopix: good.bmp [2 colors]"));
    QVERIFY(look() == before);
    QVERIFY(Enabled("ConvertButton"));
    // The converted sound is still there to be saved, although replacing it had been answered with
    // Yes.
    QVERIFY(Enabled("SaveButton"));
}

void MainWindowTest::jpegOpensThroughTheDialog()
{
    QImage photo(64, 48, QImage::Format_RGB32);
    photo.fill(QColor(200, 30, 30));
    QVERIFY(photo.save(PathOf("photo.jpg"), "JPG", 95));

    m_pProgram->Open(PathOf("photo.jpg"));

    // JPEG does not keep colours exactly, so the number is left open and just the name before it
    // is compared.
    QVERIFY2(Caption().startsWith(QStringLiteral("Sonopix: photo.jpg [")), qPrintable(Caption()));
    // A picture that came out black would count 0 colours; the red fill cannot, unless nothing was
    // decoded.
    QVERIFY2(!Caption().endsWith(QStringLiteral("[0 colors]")), "the picture library decoded nothing");
    QVERIFY(Enabled("ConvertButton"));
}

// Returns what qExec returns, the number of failed tests, so 0 means that the class passed.
int RunMainWindowTests(int argc, char** argv)
{
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

// A bad Huffman code in the middle of the scan: the picture opens as djpeg shows it, and the
// line below the picture says the file is damaged until a whole picture is opened.
void MainWindowTest::damagedJpegOpensAndTheLineBelowSaysSo()
{
    // A gradient makes the compressed data long and varied enough to have a middle worth hitting.
    // The channels stay in range: 63 * 4 is 252 and 47 * 5 is 235.
    QImage photo(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixelColor(x, y, QColor(x * 4, y * 5, 128));
    QVERIFY(photo.save(PathOf("photo.jpg"), "JPG", 95));
    QFile file(PathOf("photo.jpg"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    // Finds the marker that starts the scan. Inside compressed data an FF byte is followed by 00
    // or a restart marker, so the last FF DA is a real one.
    const qsizetype scan = bytes.lastIndexOf(QByteArray("\xFF\xDA", 2));
    QVERIFY(scan > 0);
    // Overwrites 8 bytes with 8, so the file keeps its length: with the scan at 600 of 1600 bytes,
    // the place is 600 + 500 = 1100. FF 00 stands for a data byte FF and not for a marker, so the
    // decoder reads a run of one bits, which is no Huffman code.
    bytes.replace(scan + (bytes.size() - scan) / 2, 8, QByteArray("\xFF\x00\xFF\x00\xFF\x00\xFF\x00", 8));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    TMessageCapture messages;
    auto* line = m_pProgram->Find<QProgressBar>("ProgressBar1");

    m_pProgram->Open(PathOf("photo.jpg"));
    // The picture did open, so the news belongs in the line below it and not in a box.
    QVERIFY(messages.Boxes().empty());
    QVERIFY2(Caption().startsWith(QStringLiteral("Sonopix: photo.jpg [")), qPrintable(Caption()));
    QVERIFY(line->isTextVisible());
    QVERIFY2(line->text().startsWith(QStringLiteral("The file is damaged: the JPEG data is damaged (Corrupt JPEG data")),
             qPrintable(line->text()));

    WriteBands(PathOf("good.bmp"), 8, 2, {kRed, kBlue});
    m_pProgram->Open(PathOf("good.bmp"));
    // A whole picture takes the message away again.
    QVERIFY(!line->isTextVisible());
}

#include "MainWindowTest.moc"
