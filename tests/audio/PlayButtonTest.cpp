#include "FifoReader.h"
#include "SoundServer.h"
#include "TestSound.h"
#include "TestSoundDevice.h"
#include "app/TForm1.h"
#include "app/TLiveConversion.h"
#include "audio/PlaybackStream.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QProgressBar>
#include <QTemporaryDir>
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
    // A platform already chosen in the environment is kept.
    OffscreenPlatform()
    {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
};

// The tests run side by side, each in a process of its own: one that turns View > Loop or Live
// on must not have another's window start with it (a sound looping where it should end). Each
// keeps the window's settings in a folder of its own, set before the first settings are read.
struct PrivateSettings {
    PrivateSettings() { qputenv("XDG_CONFIG_HOME", Folder.path().toLocal8Bit()); }
    QTemporaryDir Folder;
};

class PlayButtonTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Playback runs inside this process, so a write into a pipe whose reader has gone must not
        // end the whole test run.
        signal(SIGPIPE, SIG_IGN);
        m_pForm->show();
    }

    // View > Loop is kept in the settings: no later test of the same process may find it on.
    void TearDown() override
    {
        if (m_pForm)
            m_pForm->findChild<QAction*>("LoopAction")->setChecked(false);
    }

    QPushButton* Button(const char* name) const { return m_pForm->findChild<QPushButton*>(name); }
    QPushButton* PlayButton() const { return Button("PlayButton"); }

    // As a file manager drops a file: the window first accepts the drag, then takes the drop.
    void DropExamplePicture()
    {
        // The events keep only a pointer to the data, so it has to live until both have been sent.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(SONOPIX_EXAMPLE_PICTURE)});
        const QPoint at(100, 100);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_pForm.get(), &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_pForm.get(), &drop);
        // Events that the drop posted are delivered here, before the caller goes on to the
        // conversion.
        QCoreApplication::sendPostedEvents();
    }

    void OpenAndConvert(const char* seconds)
    {
        DropExamplePicture();
        m_pForm->findChild<QLineEdit*>("DurationEdit")->setText(seconds);
        QTest::mouseClick(Button("ConvertButton"), Qt::LeftButton);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(PlayButton()->isEnabled());
    }

    // View > Live on, then the picture converted, its live sound in the window.
    void OpenAndConvertLive(const char* seconds)
    {
        m_pForm->findChild<QAction*>("LiveAction")->setChecked(true);
        OpenAndConvert(seconds);
        WaitForLiveSound();
    }

    // Until the live conversion of the last change has handed its sound to the window.
    void WaitForLiveSound()
    {
        m_pForm->findChild<TLiveConversion*>("LiveConversion")->WaitUntilDone();
        QCoreApplication::processEvents();
    }

    // Runs the window's event loop until done says so; false after the timeout.
    static bool ProcessEventsUntil(const std::function<bool()>& done)
    {
        QElapsedTimer clock;
        clock.start();
        // The condition is tested before the clock, so one that comes true during the last round
        // still counts.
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

    QWidget* Area(const char* name) const { return m_pForm->findChild<QWidget*>(name); }
    // The cursor that lies over the area.
    QWidget* CursorOver(const char* area) const
    {
        return Area(area)->findChild<QWidget*>(std::string(area) == "SrcImage" ? "PictureCursor" : "PlaybackCursor");
    }
    // Clicks the area at a share of its width; returns the x clicked.
    int ClickAt(const char* area, double share) const
    {
        QWidget* widget = Area(area);
        const int x = static_cast<int>(std::lround(share * widget->width()));
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(x, widget->height() / 2));
        return x;
    }

    // The bytes of the converted sound, as it reaches the device when played whole.
    std::vector<std::uint8_t> PlayedWhole()
    {
        TestSoundDevice device(TestSoundDevice::Output::File);
        QTest::mouseClick(PlayButton(), Qt::LeftButton);
        EXPECT_TRUE(ProcessEventsUntilPlayShows());
        return device.Received();
    }

    void PressShiftSpace()
    {
        m_pForm->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_pForm.get()));
        QTest::keyClick(m_pForm.get(), Qt::Key_Space, Qt::ShiftModifier);
    }

    OffscreenPlatform m_Platform;
    PrivateSettings m_Settings;
    int m_nArgc = 1;
    char m_Name[16] = "audio_tests";
    char* m_Argv[2] = {m_Name, nullptr};
    QApplication m_App{m_nArgc, m_Argv};
    std::unique_ptr<TForm1> m_pForm = std::make_unique<TForm1>();
};

// The expected size is 0.2 * 88200 = 17640 bytes; 640 bytes more or less are allowed for rounding
// to whole columns.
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
    // By the time the button shows "&Play" again, the device must already be closed.
    EXPECT_EQ(device.OpenCount(), 0);
    // 0.2 s in whole columns of the 320-pixel picture.
    EXPECT_NEAR(static_cast<double>(device.Received().size()), 0.2 * 88200, 320 * 2);
}

TEST_F(PlayButtonTest, StopDuringPlaybackSilencesTheSoundAndTheLaterDoneMessageLeavesPlay)
{
    TestSoundDevice device(TestSoundDevice::Output::Fifo);
    OpenAndConvert("20");
    FifoReader reader(device.OutputPath());
    // Taken before playback starts, so a return to this number means that the player has closed
    // its end while the reader still holds its own.
    const int openBefore = device.OpenCount(); // the reader's end

    QTest::mouseClick(PlayButton(), Qt::LeftButton);
    // About 0.23 s of sound has been read by then, so the second click surely meets a playing
    // sound.
    ASSERT_TRUE(reader.WaitForBytes(20000, 20s));
    QTest::mouseClick(PlayButton(), Qt::LeftButton);
    EXPECT_EQ(PlayButton()->text(), "&Play");
    // Stop returns at once; a device slow to let go is released by the output's own thread.
    EXPECT_TRUE(ProcessEventsUntil([&] { return device.OpenCount() == openBefore; })) << "the device is still open";

    // The done message of the stopped sound may arrive only now; it must not change the button
    // again.
    QCoreApplication::processEvents();
    EXPECT_EQ(PlayButton()->text(), "&Play");
    EXPECT_EQ(PlayButton()->statusTip(), "Play the sound been created");
    ASSERT_TRUE(reader.WaitForEnd(20s));
    // The whole sound would be 1764000 bytes; fewer show that Stop cut it off.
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
    // Qt delivers shortcuts and mnemonics only in an active window.
    m_pForm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_pForm.get()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TestSoundDevice device(TestSoundDevice::Output::Fifo);
        OpenAndConvert("20");
        // A focused button normally takes Space as its own click. With the focus on Convert, the
        // test shows that Space still goes to Play.
        Button("ConvertButton")->setFocus();
        FifoReader reader(device.OutputPath());

        // A mnemonic presses its button as a click would, a moment later.
        QTest::keyClick(m_pForm.get(), c.Key, c.Modifiers);
        ASSERT_TRUE(ProcessEventsUntil([this] { return PlayButton()->text() == "Sto&p"; }));
        ASSERT_TRUE(reader.WaitForBytes(20000, 20s));
        // The same key has to work in both states, which is why the two captions, "&Play" and
        // "Sto&p", share the letter P.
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
    // After the conversion Play is enabled, so a blank that wrongly reached the button would start
    // playback and show.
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

// How far along the sound a click at x of the area stands: the waveform spans the sound, and
// a picture of 320 columns has column c's moment c / 319 in the middle of the column.
double SoundShareAt(const QWidget* area, int x)
{
    const double share = double(x) / area->width();
    return area->objectName() == "SrcImage" ? (share * 320 - 0.5) / 319 : share;
}

// Frames of the 16-bit mono sound.
constexpr std::size_t kFrameBytes = 2;

bool IsSuffixOf(const std::vector<std::uint8_t>& part, const std::vector<std::uint8_t>& whole)
{
    return part.size() <= whole.size() && std::equal(part.rbegin(), part.rend(), whole.rbegin());
}

TEST_F(PlayButtonTest, PlayStartsWhereAClickChoseAndThePlaceStaysForTheNextPlay)
{
    struct Case {
        const char* Name;
        const char* Area;
        double Share;
    };
    const Case cases[] = {
        {"a click on the waveform", "ResImage", 0.75},
        {"a click on the picture: the moment of its column", "SrcImage", 0.4},
    };
    OpenAndConvert("0.2");
    const std::vector<std::uint8_t> whole = PlayedWhole();
    ASSERT_GT(whole.size(), 0.19 * 88200);
    EXPECT_FALSE(CursorOver("ResImage")->isVisible()) << "without a click no place is shown, as before";

    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TestSoundDevice device(TestSoundDevice::Output::File);
        const int x = ClickAt(c.Area, c.Share);
        ASSERT_TRUE(CursorOver(c.Area)->isVisible()) << "the place is shown while stopped";
        EXPECT_NEAR(CursorOver(c.Area)->x(), x, 2);
        EXPECT_TRUE(CursorOver(c.Area == std::string("SrcImage") ? "ResImage" : "SrcImage")->isVisible());

        QTest::mouseClick(PlayButton(), Qt::LeftButton);
        ASSERT_TRUE(ProcessEventsUntilPlayShows());
        const std::vector<std::uint8_t> played = device.Received();
        EXPECT_TRUE(IsSuffixOf(played, whole)) << "not the sound's own end";
        const double expected = (1 - SoundShareAt(Area(c.Area), x)) * double(whole.size() / kFrameBytes);
        EXPECT_NEAR(double(played.size() / kFrameBytes), expected, 1.0);
        // After the end the place stands where it was chosen, for Play to start there again.
        EXPECT_TRUE(CursorOver(c.Area)->isVisible());
        EXPECT_NEAR(CursorOver(c.Area)->x(), x, 2);
    }
}

// A click while playing continues at the place clicked, forward or back, after what the device
// held already and a crossfade: no gap, nothing played twice. Stop then leaves the place chosen.
TEST_F(PlayButtonTest, AClickWhilePlayingJumpsThereAndStopReturnsToThePlace)
{
    struct Case {
        const char* Name;
        double PlayedFirst; // the share of the sound played before the click
        double To;
    };
    const Case cases[] = {
        {"forward", 0.05, 0.75},
        {"back", 0.5, 0.2},
    };
    OpenAndConvert("4");
    const std::vector<std::uint8_t> whole = PlayedWhole();
    const long fadeBytes = 44100 * 5 / 1000 * kFrameBytes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::uint8_t> played;
        int x = 0;
        {
            TestSoundDevice device(TestSoundDevice::Output::Fifo);
            FifoReader reader(device.OutputPath());
            ClickAt("ResImage", 0); // from the start, whatever the case before chose
            QTest::mouseClick(PlayButton(), Qt::LeftButton);
            ASSERT_TRUE(reader.WaitForBytes(static_cast<std::size_t>(c.PlayedFirst * whole.size()), 20s));
            const std::size_t before = reader.Received().size();
            x = ClickAt("ResImage", c.To);
            ASSERT_TRUE(ProcessEventsUntilPlayShows());
            ASSERT_TRUE(reader.WaitForEnd(20s));
            played = reader.Received();
            ASSERT_GE(played.size(), before);
        }
        // Where the played bytes leave the sound, and where in the sound they go on after the
        // crossfade.
        const auto left = std::mismatch(played.begin(), played.end(), whole.begin(), whole.end());
        const std::size_t jumpedAt = static_cast<std::size_t>(left.first - played.begin()) / kFrameBytes * kFrameBytes;
        ASSERT_GT(jumpedAt, c.PlayedFirst * whole.size() - 1);
        const std::size_t resumedAt = jumpedAt + 2 * fadeBytes;
        ASSERT_GT(played.size(), resumedAt + 1000);
        const auto found = std::search(whole.begin(), whole.end(), played.begin() + resumedAt, played.begin() + resumedAt + 1000);
        ASSERT_NE(found, whole.end()) << "what follows the jump is not the sound";
        const std::size_t goesOnFrom = static_cast<std::size_t>(found - whole.begin());
        const double target = SoundShareAt(Area("ResImage"), x) * double(whole.size() / kFrameBytes);
        EXPECT_NEAR(double(goesOnFrom - 2 * fadeBytes) / kFrameBytes, target, 44) << "within a millisecond";
        const std::vector<std::uint8_t> rest(whole.begin() + static_cast<long>(goesOnFrom), whole.end());
        ASSERT_GE(played.size() - resumedAt, rest.size());
        EXPECT_TRUE(std::equal(rest.begin(), rest.end(), played.begin() + resumedAt)) << "the rest of the sound";
        EXPECT_TRUE(std::all_of(played.begin() + resumedAt + rest.size(), played.end(), [](std::uint8_t b) { return b == 0; }));
        EXPECT_NEAR(CursorOver("ResImage")->x(), x, 2) << "after the end the cursor stands at the place clicked";

        // Stop returns to the place, not to where the sound was stopped.
        TestSoundDevice device(TestSoundDevice::Output::Fifo);
        FifoReader reader(device.OutputPath());
        QTest::mouseClick(PlayButton(), Qt::LeftButton);
        ASSERT_TRUE(reader.WaitForBytes(10000, 20s));
        QTest::mouseClick(PlayButton(), Qt::LeftButton);
        EXPECT_EQ(PlayButton()->text(), "&Play");
        ASSERT_TRUE(CursorOver("ResImage")->isVisible());
        EXPECT_NEAR(CursorOver("ResImage")->x(), x, 2);
        ASSERT_TRUE(reader.WaitForEnd(20s));
        const std::vector<std::uint8_t> again = reader.Received();
        const std::size_t from = static_cast<std::size_t>(std::lround(target)) * kFrameBytes;
        ASSERT_LE(again.size(), whole.size() - from);
        EXPECT_TRUE(std::equal(again.begin(), again.end(), whole.begin() + static_cast<long>(from))) << "played from the place";
    }
}

// Looping plays the sound round after round, each whole, and stays at Stop until stopped.
TEST_F(PlayButtonTest, LoopPlaysTheSoundAgainAndAgainUntilStoppedOrUntilLoopIsTurnedOff)
{
    struct Case {
        const char* Name;
        std::function<void()> Start;
        std::function<void()> Stop;
        bool EndsAtARound; // the stop lets the round being played end
    };
    QAction* loop = m_pForm->findChild<QAction*>("LoopAction");
    const auto click = [this] { QTest::mouseClick(PlayButton(), Qt::LeftButton); };
    const auto shiftSpace = [this] { PressShiftSpace(); };
    const Case cases[] = {
        {"View > Loop, then Play; Loop turned off ends the round", [&] {
             loop->trigger();
             click();
         }, [&] { loop->trigger(); }, true},
        {"Shift+Space with Loop off, stopped by Shift+Space", shiftSpace, shiftSpace, false},
        {"Shift+Space, stopped by Play", shiftSpace, click, false},
    };
    OpenAndConvert("0.2");
    const std::vector<std::uint8_t> whole = PlayedWhole();
    ASSERT_FALSE(whole.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TestSoundDevice device(TestSoundDevice::Output::Fifo);
        FifoReader reader(device.OutputPath());
        c.Start();
        ASSERT_TRUE(reader.WaitForBytes(3 * whole.size() + whole.size() / 2, 20s));
        QCoreApplication::processEvents();
        EXPECT_EQ(PlayButton()->text(), "Sto&p") << "past the end";
        c.Stop();
        ASSERT_TRUE(ProcessEventsUntilPlayShows());
        ASSERT_TRUE(reader.WaitForEnd(20s));
        const std::vector<std::uint8_t> played = reader.Received();
        const std::size_t rounds = played.size() / whole.size();
        ASSERT_GE(rounds, 3u);
        for (std::size_t round = 0; round < rounds; ++round)
            ASSERT_TRUE(std::equal(whole.begin(), whole.end(), played.begin() + round * whole.size())) << "round " << round;
        const auto rest = played.begin() + rounds * whole.size();
        if (c.EndsAtARound)
            EXPECT_TRUE(std::all_of(rest, played.end(), [](std::uint8_t b) { return b == 0; })) << "the last round was cut";
        else
            EXPECT_LT(rounds, 12u) << "the stop came late";
        EXPECT_FALSE(loop->isChecked()) << "Shift+Space leaves View > Loop as it was";
    }
}

// With Live on, the new sound of a change takes over the looping and loops in turn.
TEST_F(PlayButtonTest, ALiveChangeWhileLoopingKeepsLooping)
{
    OpenAndConvertLive("0.2");
    TestSoundDevice device(TestSoundDevice::Output::Fifo);
    FifoReader reader(device.OutputPath());
    PressShiftSpace();
    ASSERT_TRUE(reader.WaitForBytes(2 * 17640, 20s));

    auto* duration = m_pForm->findChild<QLineEdit*>("DurationEdit");
    duration->selectAll();
    QTest::keyClicks(duration, "0.3");
    WaitForLiveSound();
    const std::size_t atChange = reader.Received().size();
    ASSERT_TRUE(ProcessEventsUntil([&] { return reader.Received().size() > atChange + 4 * 26460; }));
    EXPECT_EQ(PlayButton()->text(), "Sto&p") << "the new sound played once";
    QTest::mouseClick(PlayButton(), Qt::LeftButton);
    EXPECT_EQ(PlayButton()->text(), "&Play");
    m_pForm->findChild<QAction*>("LiveAction")->setChecked(false);
    ASSERT_TRUE(reader.WaitForEnd(20s));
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
        if (m_pForm) {
            EXPECT_EQ(PlayButton()->text(), "&Play");
        }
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
            // A fatal failure in SetUp keeps the test body from running without a server.
            FAIL() << "the sound server cannot start on this machine: " << error.what();
        }
    }

    QWidget* Cursor() const { return m_pForm->findChild<QWidget*>("PlaybackCursor"); }

    // Stop pressed while playing: the button turns back at once and the cursor goes.
    void ExpectStopReturnsAtOnce()
    {
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(PlayButton(), Qt::LeftButton);
        EXPECT_LT(clock.elapsed(), 200);
        EXPECT_EQ(PlayButton()->text(), "&Play");
        EXPECT_FALSE(Cursor()->isVisible());
    }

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
    ExpectStopReturnsAtOnce();

    QTest::mouseClick(PlayButton(), Qt::LeftButton);
    EXPECT_EQ(PlayButton()->text(), "Sto&p");
    EXPECT_TRUE(ProcessEventsUntil([this] { return Cursor()->isVisible(); }));
    EXPECT_LT(Cursor()->x(), m_pForm->findChild<QWidget*>("ResImage")->width() / 10) << "played from the start";
    QTest::mouseClick(PlayButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(PlayButton()->text(), "&Play");
}

// With Live on, a change while the sound plays continues at the same moment with the new, shorter
// sound: playing goes on (a stop would show Play at once), the cursor keeps moving on, and the
// end comes where the new sound ends, well before the old one would have (no replacement) and
// not a whole new sound later (a restart from its start).
TEST_P(PlayButtonOnServerTest, ALiveChangeWhilePlayingContinuesAtTheSameMoment)
{
    OpenAndConvertLive("4");
    const int width = m_pForm->findChild<QWidget*>("ResImage")->width();
    QTest::mouseClick(PlayButton(), Qt::LeftButton);
    ASSERT_TRUE(ProcessEventsUntil([&] { return Cursor()->isVisible() && Cursor()->x() >= width / 4; }));

    auto* duration = m_pForm->findChild<QLineEdit*>("DurationEdit");
    duration->selectAll();
    QTest::keyClicks(duration, "2");
    WaitForLiveSound();
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(PlayButton()->text(), "Sto&p");
    const int placeAtChange = Cursor()->x();
    int furthest = placeAtChange;
    ASSERT_TRUE(ProcessEventsUntil([&] {
        if (Cursor()->isVisible())
            furthest = std::max(furthest, Cursor()->x());
        return PlayButton()->text() == "&Play";
    }));
    EXPECT_GT(furthest, placeAtChange + width / 10) << "the heard position stood still";
    EXPECT_GT(clock.elapsed(), 300) << "playing stopped at the change";
    EXPECT_LT(clock.elapsed(), 2000) << "the old sound played on, or the new one from its start";
}

// Timed from the click while playing: the jump is heard once what the server holds ahead (up to
// 200 ms) has played, and the sound ends the rest of the sound after the place clicked.
TEST_P(PlayButtonOnServerTest, PlayStartsAtTheClickedPlaceAndAClickWhilePlayingJumpsThere)
{
    OpenAndConvert("2");
    const int width = Area("ResImage")->width();
    ClickAt("ResImage", 0.5);
    ASSERT_TRUE(Cursor()->isVisible());
    QTest::mouseClick(PlayButton(), Qt::LeftButton);
    std::vector<int> places;
    ASSERT_TRUE(ProcessEventsUntil([&] {
        if (Cursor()->isVisible())
            places.push_back(Cursor()->x());
        return !places.empty() && places.back() >= width * 6 / 10;
    }));
    EXPECT_GE(places.front(), width * 45 / 100) << "played from the start";

    const int x = ClickAt("ResImage", 0.1);
    QElapsedTimer clock;
    clock.start();
    qint64 jumpedAfter = -1;
    ASSERT_TRUE(ProcessEventsUntil([&] {
        if (jumpedAfter < 0 && Cursor()->isVisible() && Cursor()->x() < width * 3 / 10)
            jumpedAfter = clock.elapsed();
        return PlayButton()->text() == "&Play";
    }));
    ASSERT_GE(jumpedAfter, 0) << "the cursor never went back to the place clicked";
    EXPECT_LT(jumpedAfter, 600);
    EXPECT_GT(clock.elapsed(), 1500) << "the sound ended before the rest after the place";
    EXPECT_LT(clock.elapsed(), 1800 + 800) << "the sound did not jump";
    EXPECT_TRUE(Cursor()->isVisible()) << "the place stays for the next Play";
    EXPECT_NEAR(Cursor()->x(), x, 2);
}

TEST_P(PlayButtonOnServerTest, LoopPlaysPastTheEndWithTheButtonAtStopUntilStop)
{
    OpenAndConvert("1");
    m_pForm->findChild<QAction*>("LoopAction")->setChecked(true);
    const int width = Area("ResImage")->width();
    QTest::mouseClick(PlayButton(), Qt::LeftButton);
    int rounds = 0;
    int last = -1;
    bool atStop = true;
    ASSERT_TRUE(ProcessEventsUntil([&] {
        atStop = PlayButton()->text() == "Sto&p";
        if (Cursor()->isVisible()) {
            rounds += last >= 0 && Cursor()->x() < last - width / 2;
            last = Cursor()->x();
        }
        return rounds >= 2 || !atStop;
    }));
    EXPECT_TRUE(atStop) << "the loop ended";
    EXPECT_GE(rounds, 2);
    ExpectStopReturnsAtOnce();
    EXPECT_TRUE(ProcessEventsUntil([this] { return m_Server.StreamCount() == 0; })) << "the stream is still there";
}

// With Live on, a tone change while the sound plays, as the sink's monitor records it: the old
// sound up to the swap, the new one from the very moment the old one had reached (no gap, no
// shift), and at the swap no step from sample to sample beyond the two sounds' own there. The
// sounds are the converter's: the window is its process's first (ctest runs each test alone),
// so its colour table takes the first notes of the program's sequence of default notes, as the
// converter's does; a later window's table continues the sequence and sounds otherwise.
TEST_P(PlayButtonOnServerTest, ALiveChangeWhilePlayingIsRecordedWithoutAGapOrAStep)
{
    const std::string folder = m_Server.Directory();
    const auto convert = [&](const std::string& name, const std::vector<std::string>& options) {
        std::vector<std::string> arguments{SONOPIX_EXAMPLE_PICTURE, "-o", folder + "/" + name, "--duration", "4"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        ChildProcess program(SONOPIX_CONVERT_PROGRAM, arguments, folder);
        EXPECT_EQ(program.Wait(), 0) << program.Stderr();
        return SamplesOfWaveFile(folder + "/" + name);
    };
    const std::vector<short> before = convert("before.wav", {});
    const std::vector<short> after = convert("after.wav", {"--note-step", "7"});
    ASSERT_EQ(before.size(), after.size());
    ASSERT_TRUE(m_Server.StartRecording()) << "the sink's monitor cannot be recorded";

    OpenAndConvertLive("4");
    const int width = Area("ResImage")->width();
    const long recordedAtPlay = m_Server.RecordedFrames();
    QTest::mouseClick(PlayButton(), Qt::LeftButton);
    ASSERT_TRUE(ProcessEventsUntil([&] { return Cursor()->isVisible() && Cursor()->x() >= width / 2; }));
    auto* noteStep = m_pForm->findChild<QLineEdit*>("NoteStepEdit");
    noteStep->selectAll();
    QTest::keyClicks(noteStep, "7");
    m_pForm->findChild<TLiveConversion*>("LiveConversion")->WaitUntilDone();
    EXPECT_TRUE(ProcessEventsUntilPlayShows());
    m_pForm->findChild<QAction*>("LiveAction")->setChecked(false);
    // The recorder may lag behind what is heard by a second or more: it has the whole sound once
    // it has recorded that long past the Play.
    ASSERT_TRUE(ProcessEventsUntil([&] { return m_Server.RecordedFrames() > recordedAtPlay + long(before.size()) + kTestRate / 2; }));
    const std::vector<short> recording = m_Server.StopRecording();

    // The old sound is looked for from well before the change on: a sink that has been idle may
    // leave the first second of a new stream out of its monitor's recording.
    const long from = kTestRate * 6 / 5;
    const long found = FindSoundStart(recording, std::vector<short>(before.begin() + from, before.end()));
    ASSERT_GE(found, 0) << "the old sound was not heard before the change";
    const long start = found - from;
    const long swapped = from + MatchingPrefix(recording, found, std::vector<short>(before.begin() + from, before.end()));
    EXPECT_GT(swapped, 2 * kTestRate) << "the old sound broke off before the change";
    ASSERT_LT(swapped, 3 * kTestRate) << "the new sound was not heard";
    // Past the block of the swap and the crossfade, the new sound from the same sample on.
    const long resumed = swapped + kMatchBlock * 3;
    const std::vector<short> rest(after.begin() + resumed, after.end());
    EXPECT_EQ(MatchingPrefix(recording, start + resumed, rest), long(rest.size())) << "a gap or a shift at the swap";

    const auto largestStep = [](const std::vector<short>& samples, long first, long end) {
        int largest = 0;
        for (long i = std::max(first, 1L); i < std::min<long>(end, samples.size()); ++i)
            largest = std::max(largest, std::abs(samples[i] - samples[i - 1]));
        return largest;
    };
    const long window = kTestRate / 20;
    const auto recorded = [&](long first, long end) { return largestStep(recording, start + first, start + end); };
    const int atSwap = recorded(swapped - window, swapped + window);
    const int own = std::max(largestStep(before, swapped - window, swapped + window),
                             largestStep(after, swapped - window, swapped + window));
    // A server may play the sound louder or softer and resample it (PipeWire mixes a mono stream
    // into both channels of its 48 kHz sink): the steps as it plays each sound just beside the
    // swap against the sound's own there.
    const double asPlayed = std::max(
        double(recorded(swapped - 3 * window, swapped - window)) / largestStep(before, swapped - 3 * window, swapped - window),
        double(recorded(swapped + window, swapped + 3 * window)) / largestStep(after, swapped + window, swapped + 3 * window));
    // The crossfade moves from one sound to the other in equal parts over its frames, which adds
    // at most their difference shared out over them to a step; a click is the whole difference.
    const long fadeFrames = kTestRate * PlaybackStream::kCrossfadeMs / 1000;
    int difference = 0;
    for (long i = swapped - window; i < swapped + window; ++i)
        difference = std::max(difference, std::abs(after[i] - before[i]));
    const double blend = own + double(difference) / (fadeFrames + 1);
    EXPECT_LE(atSwap, blend * asPlayed * 1.1) << "the swap clicks: a step of " << atSwap << " against the sounds' own "
                                               << own << " and their blend's " << blend << ", played at " << asPlayed
                                               << " times their steps";
}

INSTANTIATE_TEST_SUITE_P(Servers, PlayButtonOnServerTest,
                         testing::Values(ServerRoute::PulseAudio, ServerRoute::PulseAudio48k, ServerRoute::PipeWire),
                         [](const testing::TestParamInfo<ServerRoute>& info) { return NameOf(info.param); });

} // namespace

