/*
 * Tests the question a stereo WAV file raises about which channel to use. One test loads a file
 * directly into a WaveSignal, once for each way of closing the dialog, and compares the samples;
 * the other opens it through the main window and checks that cancelling leaves the earlier picture
 * and its sound usable. In both, WhenModal has to be armed before the call that loads the file,
 * since that call returns only after the dialog has closed.
 */
#include "AppTestSupport.h"
#include "AppTests.h"

#include "media/WaveSignal.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

enum class Answer { RightButton, EnterKey, EscKey, CancelButton, CloseBox };

// The two channels share no value, so the loaded samples tell which one was taken. Values at the
// same index form one frame.
const std::vector<short> kLeft = {100, 200, 300, -400};
const std::vector<short> kRight = {-1, -2, -3, 4};

} // namespace

// Lets the enum be a data column that QFETCH can read back; the macro has to stand outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Answer)

class ChannelFormTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void stereoFileAsksForTheChannel_data();
    void stereoFileAsksForTheChannel();
    void cancellingTheChannelKeepsTheWindowAsItWas();

private:
    std::unique_ptr<QTemporaryDir> m_pDir;
    std::unique_ptr<TProgramFixture> m_pProgram;
};

void ChannelFormTest::init()
{
    m_pDir = std::make_unique<QTemporaryDir>();
    m_pProgram = std::make_unique<TProgramFixture>();
}

void ChannelFormTest::cleanup()
{
    // The windows go first, while the folder with the files they opened still exists.
    m_pProgram.reset();
    m_pDir.reset();
}

void ChannelFormTest::stereoFileAsksForTheChannel_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<std::vector<short>>("samples");

    QTest::newRow("the Right button") << Answer::RightButton << kRight;
    QTest::newRow("Enter: Left is focused and the default") << Answer::EnterKey << kLeft;
    QTest::newRow("Esc cancels: nothing is loaded") << Answer::EscKey << std::vector<short>{};
    QTest::newRow("Cancel: nothing is loaded") << Answer::CancelButton << std::vector<short>{};
    QTest::newRow("the close box cancels: nothing is loaded") << Answer::CloseBox << std::vector<short>{};
}

void ChannelFormTest::stereoFileAsksForTheChannel()
{
    QFETCH(Answer, answer);
    QFETCH(std::vector<short>, samples);
    const QString path = m_pDir->filePath(QStringLiteral("stereo.wav"));
    WriteStereoWave(path, kLeft, kRight);
    QString shownName, title;
    bool leftFocusedAndDefault = false;
    // The findings are only recorded here and compared after the load: a failing QCOMPARE would
    // leave just this lambda, not the test.
    WhenModal<TChannelForm>([&](TChannelForm* dialog) {
        title = dialog->windowTitle();
        shownName = dialog->findChild<QLineEdit*>(QStringLiteral("FileEdit"))->text();
        auto* left = dialog->findChild<QPushButton*>(QStringLiteral("LeftButton"));
        leftFocusedAndDefault = QApplication::focusWidget() == left && left->isDefault();
        switch (answer) {
        case Answer::RightButton:
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("RightButton")), Qt::LeftButton);
            break;
        case Answer::EnterKey:
            // The key goes to the dialog itself, so QDialog hands it to the default button
            // whatever has the focus.
            QTest::keyClick(dialog, Qt::Key_Return);
            break;
        case Answer::EscKey:
            QTest::keyClick(dialog, Qt::Key_Escape);
            break;
        case Answer::CancelButton:
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("CancelButton")), Qt::LeftButton);
            break;
        case Answer::CloseBox:
            dialog->close();
            break;
        }
    });
    WaveSignal sound;

    sound.LoadFile(QFile::encodeName(path).constData());

    QCOMPARE(title, QStringLiteral("Channel to use"));
    QCOMPARE(shownName, path);
    QVERIFY(leftFocusedAndDefault);
    // After a cancelled question the range is empty and equals the row's empty vector.
    QCOMPARE(std::vector<short>(sound.Samples(), sound.Samples() + sound.SampleCount()), samples);
}

// Open sound with a stereo file, then Esc in the channel question: the picture stays.
void ChannelFormTest::cancellingTheChannelKeepsTheWindowAsItWas()
{
    TMessageCapture messages;
    const QString picture = m_pDir->filePath(QStringLiteral("bands.bmp"));
    WriteBands(picture, 8, 4, {MakeColor(255, 0, 0), MakeColor(0, 0, 255)});
    m_pProgram->Open(picture);
    m_pProgram->Convert();
    const QString caption = m_pProgram->Form().windowTitle();
    const QString path = m_pDir->filePath(QStringLiteral("stereo.wav"));
    WriteStereoWave(path, kLeft, kRight);
    // With the sound saved, opening the next file has no unsaved sound to ask about; such a
    // question would be captured and fail the last check.
    m_pProgram->Save(m_pDir->filePath(QStringLiteral("bands.wav")));
    bool asked = false;
    WhenModal<TChannelForm>([&asked](TChannelForm* dialog) {
        asked = true;
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QVERIFY(!m_pProgram->Form().OpenFile(path));
    QVERIFY(asked);
    QCOMPARE(m_pProgram->Form().windowTitle(), caption);
    QVERIFY(m_pProgram->Find<QPushButton>("ConvertButton")->isEnabled());
    QVERIFY(m_pProgram->Find<QPushButton>("PlayButton")->isEnabled());
    QVERIFY(messages.Texts().isEmpty());
}

int RunChannelFormTests(int argc, char** argv)
{
    ChannelFormTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ChannelFormTest.moc"
