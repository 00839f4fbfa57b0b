#include "FifoReader.h"
#include "TestSound.h"
#include "TestSoundDevice.h"
#include "audio/PlayableWaveSignal.h"
#include "qt/WaveOutQueuedTarget.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <csignal>

using namespace std::chrono_literals;
using testing::ElementsAre;

namespace {

constexpr int kTimeoutMs = 20000;

// A user-interface thread in miniature: the test's own thread with a Qt event loop and a
// window-like receiver that stops the sound whenever the device reports a returned buffer,
// as the main window does.
class QueuedTargetTest : public testing::Test {
protected:
    void Record(unsigned message)
    {
        m_Messages.push_back(message);
        m_bAllOnTestThread = m_bAllOnTestThread && QThread::currentThread() == m_App.thread();
        m_Sound.Stop();
        m_App.quit();
    }

    int m_nArgc = 1;
    char m_Name[16] = "audio_tests";
    char* m_Argv[2] = {m_Name, nullptr};
    QCoreApplication m_App{m_nArgc, m_Argv};
    QObject m_Window;
    PlayableWaveSignal m_Sound;
    std::vector<unsigned> m_Messages;
    bool m_bAllOnTestThread = true;
    TWaveOutQueuedTarget m_Target{&m_Window, [this](unsigned message) { Record(message); }};
    StopGuard m_Guard{m_Sound};
};

TEST_F(QueuedTargetTest, TheDoneMessageOfTheEndArrivesThroughTheEventLoopOfTheReceiversThread)
{
    TestSoundDevice device(TestSoundDevice::Output::File);
    FillTestSound(m_Sound, kTestRate / 4);
    ASSERT_TRUE(m_Sound.Play(&m_Target));
    QTimer::singleShot(kTimeoutMs, &m_App, &QCoreApplication::quit);
    m_App.exec();

    EXPECT_THAT(m_Messages, ElementsAre(MM_WOM_DONE));
    EXPECT_TRUE(m_bAllOnTestThread);
    EXPECT_FALSE(m_Sound.IsPlaying());
    EXPECT_EQ(device.Received(), BytesOf(m_Sound));
    EXPECT_EQ(device.OpenCount(), 0);
}

TEST_F(QueuedTargetTest, AStopDuringPlaybackBringsOneMoreDoneMessageThatFindsTheSoundStopped)
{
    signal(SIGPIPE, SIG_IGN);
    TestSoundDevice device(TestSoundDevice::Output::Fifo);
    FillTestSound(m_Sound, 20 * kTestRate);
    FifoReader reader(device.OutputPath());
    ASSERT_TRUE(m_Sound.Play(&m_Target));
    ASSERT_TRUE(reader.WaitForBytes(20000, 20s));
    m_Sound.Stop();
    // Nothing is handled before the event loop runs, as on a window's thread.
    EXPECT_TRUE(m_Messages.empty());

    QCoreApplication::sendPostedEvents();
    EXPECT_THAT(m_Messages, ElementsAre(MM_WOM_DONE));
    EXPECT_TRUE(m_bAllOnTestThread);
    EXPECT_FALSE(m_Sound.IsPlaying());
}

} // namespace
