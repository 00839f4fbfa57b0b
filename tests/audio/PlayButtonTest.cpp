#include "FifoReader.h"
#include "SoundServer.h"
#include "TestSoundDevice.h"
#include "app/TForm1.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QProgressBar>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <functional>
#include <vector>
#include <memory>

using namespace std::chrono_literals;

namespace {

constexpr int kTimeoutMs = 20000;

// Set before the application object exists, so that the window needs no display.
struct OffscreenPlatform {
    OffscreenPlatform()
    {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
};

class PlayButtonTest : public testing::Test {
protected:
    void SetUp() override
    {
        signal(SIGPIPE, SIG_IGN);
        m_pForm->show();
    }

    QPushButton* Button(const char* name) const { return m_pForm->findChild<QPushButton*>(name); }
    QPushButton* PlayButton() const { return Button("PlayButton"); }

    // As a file manager drops a file: the window first accepts the drag, then takes the drop.
    void DropExamplePicture()
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(SONOPIX_EXAMPLE_PICTURE)});
        const QPoint at(100, 100);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_pForm.get(), &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_pForm.get(), &drop);
        QCoreApplication::sendPostedEvents();
    }

    void OpenAndConvert(const char* seconds)
    {
        DropExamplePicture();
        m_pForm->findChild<QLineEdit*>("DurationEdit")->setText(seconds);
        QTest::mouseClick(Button("ConvertButton"), Qt::LeftButton);
        ASSERT_TRUE(PlayButton()->isEnabled());
    }

    // Runs the window's event loop until done says so; false after the timeout.
    static bool ProcessEventsUntil(const std::function<bool()>& done)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > kTimeoutMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }

    bool ProcessEventsUntilPlayShows()
    {
        return ProcessEventsUntil([this] { return PlayButton()->text() == "&Play"; });
    }

    OffscreenPlatform m_Platform;
    int m_nArgc = 1;
    char m_Name[16] = "audio_tests";
    char* m_Argv[2] = {m_Name, nullptr};
    QApplication m_App{m_nArgc, m_Argv};
    std::unique_ptr<TForm1> m_pForm = std::make_unique<TForm1>();
};

TEST_F(PlayButtonTest, PlayShowsStopUntilTheSoundHasPlayedToTheEnd)
{
    TestSoundDevice device(TestSoundDevice::Output::File);
    OpenAndConvert("0.2");

    QTest::mouseClick(PlayButton(), Qt::LeftButton);
    // Shown as "Stop", with the mnemonic of "&Play".
    EXPECT_EQ(PlayButton()->text(), "Sto&p");
    EXPECT_EQ(PlayButton()->statusTip(), "Stop playback");
    EXPECT_TRUE(PlayButton()->toolTip().isEmpty());

    ASSERT_TRUE(ProcessEventsUntilPlayShows());
    EXPECT_EQ(PlayButton()->statusTip(), "Play the sound been created");
    EXPECT_EQ(device.OpenCount(), 0);
    // 0.2 s in whole columns of the 320-pixel picture.
    EXPECT_NEAR(static_cast<double>(device.Received().size()), 0.2 * 88200, 320 * 2);
}

TEST_F(PlayButtonTest, StopDuringPlaybackSilencesTheSoundAndTheLaterDoneMessageLeavesPlay)
{
    TestSoundDevice device(TestSoundDevice::Output::Fifo);
    OpenAndConvert("20");
    FifoReader reader(device.OutputPath());
    const int openBefore = device.OpenCount(); // the reader's end

    QTest::mouseClick(PlayButton(), Qt::LeftButton);
    ASSERT_TRUE(reader.WaitForBytes(20000, 20s));
    QTest::mouseClick(PlayButton(), Qt::LeftButton);
    EXPECT_EQ(PlayButton()->text(), "&Play");
    // Stop returns at once; a device slow to let go is released by the output's own thread.
    EXPECT_TRUE(ProcessEventsUntil([&] { return device.OpenCount() == openBefore; })) << "the device is still open";

    QCoreApplication::processEvents();
    EXPECT_EQ(PlayButton()->text(), "&Play");
    EXPECT_EQ(PlayButton()->statusTip(), "Play the sound been created");
    ASSERT_TRUE(reader.WaitForEnd(20s));
    EXPECT_LT(reader.Received().size(), std::size_t{20 * 88200});
}

TEST_F(PlayButtonTest, TheKeyThatStartsPlaybackStopsIt)
{
    struct Case {
        const char* Name;
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
    };
    const Case cases[] = {
        {"Alt+P, the mnemonic of Play and of Stop", Qt::Key_P, Qt::AltModifier},
        {"Space, also while a button has the focus", Qt::Key_Space, Qt::NoModifier},
    };
    m_pForm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_pForm.get()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TestSoundDevice device(TestSoundDevice::Output::Fifo);
        OpenAndConvert("20");
        Button("ConvertButton")->setFocus();
        FifoReader reader(device.OutputPath());

        // A mnemonic presses its button as a click would, a moment later.
        QTest::keyClick(m_pForm.get(), c.Key, c.Modifiers);
        ASSERT_TRUE(ProcessEventsUntil([this] { return PlayButton()->text() == "Sto&p"; }));
        ASSERT_TRUE(reader.WaitForBytes(20000, 20s));
        QTest::keyClick(m_pForm.get(), c.Key, c.Modifiers);

        ASSERT_TRUE(ProcessEventsUntilPlayShows());
        ASSERT_TRUE(reader.WaitForEnd(20s));
        EXPECT_LT(reader.Received().size(), std::size_t{20 * 88200});
    }
}

TEST_F(PlayButtonTest, SpaceInATextBoxTypesABlank)
{
    TestSoundDevice device(TestSoundDevice::Output::File);
    m_pForm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_pForm.get()));
    OpenAndConvert("0.2");
    auto* duration = m_pForm->findChild<QLineEdit*>("DurationEdit");
    duration->setFocus();

    QTest::keyClick(duration, Qt::Key_Space);

    EXPECT_EQ(duration->text(), "0.2 ");
    EXPECT_EQ(PlayButton()->text(), "&Play");
}

// The window says so in its status line, not on stderr alone.
TEST_F(PlayButtonTest, ADeviceThatCannotBeOpenedLeavesTheButtonAtPlayAndSaysWhy)
{
    TestSoundDevice device(TestSoundDevice::Output::Missing);
    OpenAndConvert("0.2");
    testing::internal::CaptureStderr();
    QTest::mouseClick(PlayButton(), Qt::LeftButton);
    testing::internal::GetCapturedStderr();

    EXPECT_EQ(PlayButton()->text(), "&Play");
    EXPECT_EQ(PlayButton()->statusTip(), "Play the sound been created");
    auto* status = m_pForm->findChild<QProgressBar*>("ProgressBar1");
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->isTextVisible());
    EXPECT_EQ(status->text(), "Could not play the sound: no sound output could be opened");
}

class PlayButtonInterruptionTest : public PlayButtonTest {
public:
    void DropAgain() { DropExamplePicture(); }
    void ConvertAgain() { QTest::mouseClick(Button("ConvertButton"), Qt::LeftButton); }
    void CloseWindow()
    {
        const MessageBoxHandler previous = SetMessageBoxHandler([](const MessageBoxRequest&) { return AnswerYes; });
        m_pForm->close();
        m_pForm.reset();
        SetMessageBoxHandler(previous);
    }
};

TEST_F(PlayButtonInterruptionTest, OpeningConvertingOrClosingWhileTheSoundPlaysStopsItFirst)
{
    const std::pair<const char*, void (PlayButtonInterruptionTest::*)()> cases[] = {
        {"another picture dropped", &PlayButtonInterruptionTest::DropAgain},
        {"another conversion", &PlayButtonInterruptionTest::ConvertAgain},
        {"the window closed and destroyed", &PlayButtonInterruptionTest::CloseWindow},
    };
    for (const auto& [name, interrupt] : cases) {
        SCOPED_TRACE(name);
        if (!m_pForm) {
            m_pForm = std::make_unique<TForm1>();
            m_pForm->show();
        }
        TestSoundDevice device(TestSoundDevice::Output::Fifo);
        OpenAndConvert("20");
        FifoReader reader(device.OutputPath());
        const int openBefore = device.OpenCount();
        QTest::mouseClick(PlayButton(), Qt::LeftButton);
        ASSERT_TRUE(reader.WaitForBytes(20000, 20s));

        (this->*interrupt)();
        EXPECT_TRUE(ProcessEventsUntil([&] { return device.OpenCount() == openBefore; })) << "the device is still open";
        ASSERT_TRUE(reader.WaitForEnd(20s));
        EXPECT_LT(reader.Received().size(), std::size_t{20 * 88200});
        // The button shows the stop at once.
        if (m_pForm)
            EXPECT_EQ(PlayButton()->text(), "&Play");
        QCoreApplication::processEvents();
    }
}

// The window on the sound servers that desktops run: the button and the cursor follow what is
// heard, to the end and on a stop.
class PlayButtonOnServerTest : public PlayButtonTest, public testing::WithParamInterface<ServerRoute> {
protected:
    void SetUp() override
    {
        PlayButtonTest::SetUp();
        try {
            m_Server.Start();
        } catch (const std::exception& error) {
            FAIL() << "the sound server cannot start on this machine: " << error.what();
        }
    }

    QWidget* Cursor() const { return m_pForm->findChild<QWidget*>("PlaybackCursor"); }

    SoundServer m_Server{GetParam()};
};

TEST_P(PlayButtonOnServerTest, TheButtonAndTheCursorFollowTheSoundToItsEnd)
{
    OpenAndConvert("1");
    ASSERT_NE(Cursor(), nullptr);
    EXPECT_FALSE(Cursor()->isVisible());
    const int width = m_pForm->findChild<QWidget*>("ResImage")->width();
    QElapsedTimer clock;
    QTest::mouseClick(PlayButton(), Qt::LeftButton);
    ASSERT_EQ(PlayButton()->text(), "Sto&p");

    // Timed from a tenth of the way: a server may take a while to start a new stream (PulseAudio's
    // null sink, which mixes far ahead while idle, up to 2 s).
    std::vector<int> places;
    EXPECT_TRUE(ProcessEventsUntil([&] {
        if (Cursor()->isVisible() && (places.empty() || places.back() != Cursor()->x())) {
            places.push_back(Cursor()->x());
            if (!clock.isValid() && places.back() >= width / 10)
                clock.start();
        }
        return PlayButton()->text() == "&Play";
    }));
    ASSERT_TRUE(clock.isValid());
    EXPECT_LT(clock.elapsed(), 900 + 500);
    EXPECT_FALSE(Cursor()->isVisible());
    ASSERT_GE(places.size(), 10u) << "the cursor does not move smoothly";
    EXPECT_TRUE(std::is_sorted(places.begin(), places.end())) << "the cursor went back";
    EXPECT_LT(places.front(), width / 10);
    EXPECT_GT(places.back(), width * 8 / 10);
}

// The line over the picture stands on the column being heard: it crosses the picture with the
// line over the waveform, at the same share of its area give or take a column and a step of
// the cursors' timers, and goes with it at the end.
TEST_P(PlayButtonOnServerTest, TheCursorOverThePictureFollowsTheColumnBeingHeard)
{
    OpenAndConvert("1");
    QWidget* picture = m_pForm->findChild<QWidget*>("SrcImage");
    QWidget* pictureCursor = m_pForm->findChild<QWidget*>("PictureCursor");
    ASSERT_NE(pictureCursor, nullptr);
    ASSERT_EQ(pictureCursor->parentWidget(), picture);
    EXPECT_FALSE(pictureCursor->isVisible());
    QTest::mouseClick(PlayButton(), Qt::LeftButton);
    const int waveWidth = m_pForm->findChild<QWidget*>("ResImage")->width();
    std::vector<double> differences;
    std::vector<int> places;
    EXPECT_TRUE(ProcessEventsUntil([&] {
        if (pictureCursor->isVisible() && Cursor()->isVisible() &&
            (places.empty() || places.back() != pictureCursor->x())) {
            places.push_back(pictureCursor->x());
            differences.push_back(double(pictureCursor->x()) / picture->width() - double(Cursor()->x()) / waveWidth);
        }
        return PlayButton()->text() == "&Play";
    }));
    EXPECT_FALSE(pictureCursor->isVisible());
    ASSERT_GE(places.size(), 10u) << "the cursor over the picture does not move smoothly";
    EXPECT_TRUE(std::is_sorted(places.begin(), places.end())) << "the cursor went back";
    EXPECT_LT(places.front(), picture->width() / 10);
    EXPECT_GT(places.back(), picture->width() * 8 / 10);
    for (const double difference : differences)
        EXPECT_LT(std::abs(difference), 0.05);
}

TEST_P(PlayButtonOnServerTest, StopRemovesTheCursorAndPlayStartsItAgain)
{
    OpenAndConvert("20");
    QTest::mouseClick(PlayButton(), Qt::LeftButton);
    ASSERT_TRUE(ProcessEventsUntil([this] { return Cursor()->isVisible() && Cursor()->x() > 0; }));
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(PlayButton(), Qt::LeftButton);
    EXPECT_LT(clock.elapsed(), 200);
    EXPECT_EQ(PlayButton()->text(), "&Play");
    EXPECT_FALSE(Cursor()->isVisible());

    QTest::mouseClick(PlayButton(), Qt::LeftButton);
    EXPECT_EQ(PlayButton()->text(), "Sto&p");
    EXPECT_TRUE(ProcessEventsUntil([this] { return Cursor()->isVisible(); }));
    EXPECT_LT(Cursor()->x(), m_pForm->findChild<QWidget*>("ResImage")->width() / 10) << "played from the start";
    QTest::mouseClick(PlayButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(PlayButton()->text(), "&Play");
}

INSTANTIATE_TEST_SUITE_P(Servers, PlayButtonOnServerTest,
                         testing::Values(ServerRoute::PulseAudio, ServerRoute::PulseAudio48k, ServerRoute::PipeWire),
                         [](const testing::TestParamInfo<ServerRoute>& info) { return NameOf(info.param); });

} // namespace
