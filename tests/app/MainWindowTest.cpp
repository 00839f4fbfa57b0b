#include "AppTestSupport.h"
#include "AppTests.h"

#include "qt/QtMessageBoxes.h"

#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>

namespace {

enum class Moment { AtStart, AfterOpen, AfterConversion, AfterAnotherOpen };
enum class CloseRequest { EscKey, ExitButton, CloseBox };

constexpr TColor kRed = MakeColor(255, 0, 0);
constexpr TColor kGreen = MakeColor(0, 255, 0);

std::vector<TColor> Reds(int count, int step)
{
    std::vector<TColor> colours;
    for (int i = 1; i <= count; ++i)
        colours.push_back(MakeColor(i * step, 0, 0));
    return colours;
}

} // namespace

Q_DECLARE_METATYPE(Moment)
Q_DECLARE_METATYPE(CloseRequest)
Q_DECLARE_METATYPE(std::vector<TColor>)

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void buttonsFollowTheSteps_data();
    void buttonsFollowTheSteps();
    void captionShowsTheCensus_data();
    void captionShowsTheCensus();
    void droppedBitmapShowsItsSizeAsTooltip();
    void refusedDropsBeepAndChangeNothing_data();
    void refusedDropsBeepAndChangeNothing();
    void closingAsksFirst_data();
    void closingAsksFirst();
    void closeQuestionIsAYesNoBox();
    void acceleratorsFocusTheirBoxes_data();
    void acceleratorsFocusTheirBoxes();
    void arrowsStepTheNumberInTheirBox_data();
    void arrowsStepTheNumberInTheirBox();
    void aboutShowsTheAboutWindow();
    void unreadableBitmapIsReportedAndTheProgramGoesOn();
    void jpegOpensThroughTheDialog();

private:
    QString PathOf(const QString& name) const { return m_pDir->filePath(name); }
    QString Caption() { return m_pProgram->Form().windowTitle(); }
    bool Enabled(const char* button) { return m_pProgram->Find<QPushButton>(button)->isEnabled(); }

    std::unique_ptr<QTemporaryDir> m_pDir;
    std::unique_ptr<TProgramFixture> m_pProgram;
};

void MainWindowTest::init()
{
    m_pDir = std::make_unique<QTemporaryDir>();
    m_pProgram = std::make_unique<TProgramFixture>();
}

void MainWindowTest::cleanup()
{
    m_pProgram.reset();
    m_pDir.reset();
}

void MainWindowTest::buttonsFollowTheSteps_data()
{
    QTest::addColumn<Moment>("moment");
    QTest::addColumn<bool>("convert");
    QTest::addColumn<bool>("playAndSave");

    QTest::newRow("at start only Open, About and Exit") << Moment::AtStart << false << false;
    QTest::newRow("an opened picture enables Convert") << Moment::AfterOpen << true << false;
    QTest::newRow("a conversion enables Play and Save") << Moment::AfterConversion << true << true;
    QTest::newRow("another picture leaves Play and Save enabled") << Moment::AfterAnotherOpen << true << true;
}

void MainWindowTest::buttonsFollowTheSteps()
{
    QFETCH(Moment, moment);
    QFETCH(bool, convert);
    QFETCH(bool, playAndSave);
    TMessageCapture messages;
    WriteBands(PathOf("bands.bmp"), 20, 10, {kRed, kGreen});
    if (moment != Moment::AtStart)
        m_pProgram->Open(PathOf("bands.bmp"));
    if (moment == Moment::AfterConversion || moment == Moment::AfterAnotherOpen)
        m_pProgram->Convert();
    if (moment == Moment::AfterAnotherOpen)
        m_pProgram->Open(PathOf("bands.bmp"));

    QVERIFY(Enabled("OpenButton"));
    QVERIFY(Enabled("AboutButton"));
    QVERIFY(Enabled("CloseButton"));
    QCOMPARE(Enabled("ConvertButton"), convert);
    QCOMPARE(Enabled("PlayButton"), playAndSave);
    QCOMPARE(Enabled("SaveButton"), playAndSave);
    QCOMPARE(m_pProgram->Find<QPushButton>("PlayButton")->text(), QStringLiteral("&Play"));
    QVERIFY(messages.Boxes().empty());
}

void MainWindowTest::captionShowsTheCensus_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<std::vector<TColor>>("colours");
    QTest::addColumn<bool>("downgrade");
    QTest::addColumn<bool>("dropped");
    QTest::addColumn<QString>("caption");

    const std::vector<TColor> three = {kRed, kGreen, kBlue};
    QTest::newRow("opened through the dialog, the name as chosen")
        << "sea.bmp" << three << true << false << "Sonopix: sea.bmp [3 colors]";
    QTest::newRow("dropped, the name in upper case") << "sea.bmp" << three << true << true << "Sonopix: SEA.BMP [3 colors]";
    QTest::newRow("a dropped name in mixed case") << "Sea.Bmp" << three << true << true << "Sonopix: SEA.BMP [3 colors]";
    QTest::newRow("black pixels only count no colour")
        << "night.bmp" << std::vector<TColor>{kBlack} << true << false << "Sonopix: night.bmp [0 colors]";
    QTest::newRow("33 colours without downgrade stay 33")
        << "many.bmp" << Reds(33, 2) << false << false << "Sonopix: many.bmp [33 colors]";
    // Reds 2 ... 66 keep 33 values at level 0xFE; at 0xFC they become 0, 4, ... 64.
    QTest::newRow("33 colours with downgrade are coarsened")
        << "many.bmp" << Reds(33, 2) << true << false << "Sonopix: many.bmp [16 colors]";
}

void MainWindowTest::captionShowsTheCensus()
{
    QFETCH(QString, fileName);
    QFETCH(std::vector<TColor>, colours);
    QFETCH(bool, downgrade);
    QFETCH(bool, dropped);
    QFETCH(QString, caption);
    TMessageCapture messages;
    WriteBands(PathOf(fileName), 8, static_cast<int>(colours.size()), colours);
    m_pProgram->Find<QCheckBox>("DowngradeCheckBox")->setChecked(downgrade);

    if (dropped)
        m_pProgram->Drop({QUrl::fromLocalFile(PathOf(fileName))});
    else
        m_pProgram->Open(PathOf(fileName));

    QCOMPARE(Caption(), caption);
    QVERIFY(Enabled("ConvertButton"));
    QCOMPARE(messages.Beeps(), 0);
}

void MainWindowTest::droppedBitmapShowsItsSizeAsTooltip()
{
    WriteBands(PathOf("wide.bmp"), 40, 30, {kRed});
    auto* picture = m_pProgram->Find<QWidget>("SrcImage");

    m_pProgram->Open(PathOf("wide.bmp"));
    QCOMPARE(picture->toolTip(), QString());
    m_pProgram->Drop({QUrl::fromLocalFile(PathOf("wide.bmp"))});
    QCOMPARE(picture->toolTip(), QStringLiteral("40 X 30"));
}

void MainWindowTest::refusedDropsBeepAndChangeNothing_data()
{
    QTest::addColumn<QStringList>("files");

    QTest::newRow("two bitmaps at once") << QStringList{"one.bmp", "two.bmp"};
    QTest::newRow("a JPEG") << QStringList{"photo.jpg"};
    QTest::newRow("a name that only contains .bmp") << QStringList{"photo.bmp.jpg"};
    QTest::newRow("a name shorter than .BMP") << QStringList{"bmp"};
    QTest::newRow("a file on the web") << QStringList{"https://pictures.invalid/sea.bmp"};
}

void MainWindowTest::refusedDropsBeepAndChangeNothing()
{
    QFETCH(QStringList, files);
    TMessageCapture messages;
    WriteBands(PathOf("first.bmp"), 8, 2, {kRed, kGreen});
    m_pProgram->Open(PathOf("first.bmp"));
    const QImage palette = m_pProgram->Find<QWidget>("PaintBox1")->grab().toImage();
    QList<QUrl> urls;
    for (const QString& file : files) {
        if (file.contains(QLatin1Char(':'))) {
            urls << QUrl(file);
        } else {
            WriteBands(PathOf(file), 8, 2, {kBlue, kGreen});
            urls << QUrl::fromLocalFile(PathOf(file));
        }
    }

    m_pProgram->Drop(urls);

    QCOMPARE(messages.Beeps(), 1);
    QCOMPARE(Caption(), QStringLiteral("Sonopix: first.bmp [2 colors]"));
    QCOMPARE(m_pProgram->Find<QWidget>("PaintBox1")->grab().toImage(), palette);
    QVERIFY(messages.Boxes().empty());
}

void MainWindowTest::closingAsksFirst_data()
{
    QTest::addColumn<CloseRequest>("request");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("stillOpen");

    QTest::newRow("Esc answered No") << CloseRequest::EscKey << IDNO << true;
    QTest::newRow("Exit answered No") << CloseRequest::ExitButton << IDNO << true;
    QTest::newRow("the close box answered No") << CloseRequest::CloseBox << IDNO << true;
    QTest::newRow("Exit answered Yes") << CloseRequest::ExitButton << IDYES << false;
    QTest::newRow("the close box answered Yes") << CloseRequest::CloseBox << IDYES << false;
}

void MainWindowTest::closingAsksFirst()
{
    QFETCH(CloseRequest, request);
    QFETCH(int, answer);
    QFETCH(bool, stillOpen);
    TMessageCapture messages;
    messages.Answer(answer);
    m_pProgram->Find<QLineEdit>("DurationEdit")->setText(QStringLiteral("7"));

    switch (request) {
    case CloseRequest::EscKey:
        QTest::keyClick(&m_pProgram->Form(), Qt::Key_Escape);
        break;
    case CloseRequest::ExitButton:
        QTest::mouseClick(m_pProgram->Find<QPushButton>("CloseButton"), Qt::LeftButton);
        break;
    case CloseRequest::CloseBox:
        m_pProgram->Form().windowHandle()->close();
        break;
    }

    QTRY_COMPARE(messages.Boxes().size(), std::size_t(1));
    const MessageBoxRequest& box = messages.Boxes().front();
    QCOMPARE(box.Text, std::string("Are you sure you want to close the program?"));
    QCOMPARE(box.Caption, std::string("Sonopix"));
    QCOMPARE(box.Buttons, MessageBoxButtons::YesNo);
    QCOMPARE(box.Icon, MessageBoxIcon::Question);
    QCOMPARE(box.Owner, MessageBoxOwner::MainWindow);
    QCOMPARE(m_pProgram->Form().isVisible(), stillOpen);
    QCOMPARE(m_pProgram->Find<QLineEdit>("DurationEdit")->text(), QStringLiteral("7"));
}

void MainWindowTest::closeQuestionIsAYesNoBox()
{
    InstallQtMessageBoxes(&m_pProgram->Form());
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    WhenModal<QMessageBox>([&](QMessageBox* box) {
        text = box->text();
        title = box->windowTitle();
        icon = box->icon();
        buttons = box->standardButtons();
        box->button(QMessageBox::No)->click();
    });

    QTest::mouseClick(m_pProgram->Find<QPushButton>("CloseButton"), Qt::LeftButton);
    SetMessageBoxHandler({});
    SetBeepHandler({});

    QCOMPARE(text, QStringLiteral("Are you sure you want to close the program?"));
    QCOMPARE(title, QStringLiteral("Sonopix"));
    QCOMPARE(icon, QMessageBox::Question);
    QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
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

void MainWindowTest::acceleratorsFocusTheirBoxes()
{
    QFETCH(int, key);
    QFETCH(QString, box);

    QTest::keyClick(&m_pProgram->Form(), static_cast<Qt::Key>(key), Qt::AltModifier);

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

    const int up = Qt::Key_Up;
    const int down = Qt::Key_Down;
    QTest::newRow("Note Step up from 6") << "UpDown2" << "6" << up << false << "7";
    QTest::newRow("Note Step stays at its top, 12") << "UpDown2" << "12" << up << false << "12";
    QTest::newRow("Note Step stays at its bottom, 1") << "UpDown2" << "1" << down << false << "1";
    QTest::newRow("a number above the range steps from the top") << "UpDown2" << "20" << down << false << "11";
    QTest::newRow("text that is no number steps from the last position") << "UpDown2" << "abc" << up << false << "7";
    QTest::newRow("the Up key in the box steps as well") << "UpDown2" << "6" << up << true << "7";
    QTest::newRow("Dyn. Range up by 10") << "UpDown1" << "60" << up << false << "70";
    QTest::newRow("Dyn. Range stays at 100") << "UpDown1" << "100" << up << false << "100";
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
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, typed);
    QCOMPARE(box->text(), typed);

    if (byKey) {
        QTest::keyClick(box, static_cast<Qt::Key>(key));
    } else {
        const char* button = key == Qt::Key_Up ? "UpButton" : "DownButton";
        QTest::mouseClick(upDown->findChild<QWidget*>(QString::fromLatin1(button)), Qt::LeftButton);
    }

    QCOMPARE(box->text(), stepped);
}

void MainWindowTest::aboutShowsTheAboutWindow()
{
    QString title, text;
    WhenModal<THelpForm>([&](THelpForm* about) {
        title = about->windowTitle();
        text = about->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))->toPlainText();
        about->reject();
    });

    QTest::mouseClick(m_pProgram->Find<QPushButton>("AboutButton"), Qt::LeftButton);

    QCOMPARE(title, QStringLiteral("About Sonopix"));
    QCOMPARE(text, QStringLiteral("Memo1"));
}

void MainWindowTest::unreadableBitmapIsReportedAndTheProgramGoesOn()
{
    TMessageCapture messages;
    QFile broken(PathOf("broken.bmp"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("BM this is no bitmap");
    broken.close();

    m_pProgram->Open(PathOf("broken.bmp"));

    QCOMPARE(messages.Boxes().size(), std::size_t(1));
    QCOMPARE(messages.Boxes().front().Caption, std::string("Sonopix"));
    QCOMPARE(messages.Boxes().front().Icon, MessageBoxIcon::Error);
    QVERIFY(!messages.Boxes().front().Text.empty());
    QVERIFY(!Enabled("ConvertButton"));
    QCOMPARE(Caption(), QStringLiteral("Sonopix"));
    // Both areas were replaced before the file was read: they show the grey placeholder.
    for (const char* area : {"SrcImage", "ResImage"})
        QCOMPARE(m_pProgram->Find<QWidget>(area)->grab().toImage().pixelColor(100, 20), QColor(0x80, 0x80, 0x80));
    // The program goes on: another picture opens.
    WriteBands(PathOf("good.bmp"), 8, 2, {kRed, kBlue});
    m_pProgram->Open(PathOf("good.bmp"));
    QCOMPARE(Caption(), QStringLiteral("Sonopix: good.bmp [2 colors]"));
}

void MainWindowTest::jpegOpensThroughTheDialog()
{
    QImage photo(64, 48, QImage::Format_RGB32);
    photo.fill(QColor(200, 30, 30));
    QVERIFY(photo.save(PathOf("photo.jpg"), "JPG", 95));

    m_pProgram->Open(PathOf("photo.jpg"));

    QVERIFY2(Caption().startsWith(QStringLiteral("Sonopix: photo.jpg [")), qPrintable(Caption()));
    QVERIFY2(!Caption().endsWith(QStringLiteral("[0 colors]")), "the picture library decoded nothing");
    QVERIFY(Enabled("ConvertButton"));
}

int RunMainWindowTests(int argc, char** argv)
{
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "MainWindowTest.moc"
