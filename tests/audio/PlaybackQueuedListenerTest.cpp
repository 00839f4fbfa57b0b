/*
 * Plays sounds through a test device and checks that the end of playing reaches its receiver by
 * way of a Qt event loop. A test calls Play and then runs the loop, in which the listener's
 * callback notes the end, finishes the sound and quits the loop. A timer quits it too, so a
 * missing end shows as a failed check instead of a hang.
 */
#include "FifoReader.h"
#include "TestSound.h"
#include "TestSoundDevice.h"
#include "audio/PlayableWaveSignal.h"
#include "qt/PlaybackQueuedListener.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <csignal>

using namespace std::chrono_literals;

namespace {

constexpr int kTimeoutMs = 20000;

// A user-interface thread in miniature: the test's own thread with a Qt event loop and a
// window-like receiver that finishes the sound whenever the output tells an end, as the main
// window does.
class QueuedListenerTest : public testing::Test {
protected:
    void Record(const PlaybackEnd& end)
    {
        m_Ends.push_back(end);
        m_bAllOnTestThread = m_bAllOnTestThread && QThread::currentThread() == m_App.thread();
        m_bFinished = m_Sound.Finish(end);
        m_App.quit();
    }

    // QCoreApplication takes argc by reference and needs it and argv for its whole life, so they
    // are declared before it.
    int m_nArgc = 1;
    char m_Name[16] = "audio_tests";
    char* m_Argv[2] = {m_Name, nullptr};
    QCoreApplication m_App{m_nArgc, m_Argv};
    QObject m_Window;
    PlayableWaveSignal m_Sound;
    std::vector<PlaybackEnd> m_Ends;
    bool m_bAllOnTestThread = true;
    bool m_bFinished = false;
    PlaybackQueuedListener m_Listener{&m_Window, [this](const PlaybackEnd& end) { Record(end); }};
    // Declared last and so destroyed first, while the sound, the listener and the application
    // still exist.
    StopGuard m_Guard{m_Sound};
};

TEST_F(QueuedListenerTest, TheEndArrivesThroughTheEventLoopOfTheReceiversThread)
{
    TestSoundDevice device(TestSoundDevice::Output::File);
    FillTestSound(m_Sound, kTestRate / 4);
    ASSERT_TRUE(m_Sound.Play(&m_Listener));
    QTimer::singleShot(kTimeoutMs, &m_App, &QCoreApplication::quit);
    m_App.exec();

    ASSERT_EQ(m_Ends.size(), 1u);
    EXPECT_EQ(m_Ends[0].What, PlaybackEnd::Kind::Played);
    EXPECT_TRUE(m_bAllOnTestThread);
    EXPECT_TRUE(m_bFinished);
    EXPECT_FALSE(m_Sound.IsPlaying());
    EXPECT_EQ(device.Received(), BytesOf(m_Sound));
    EXPECT_EQ(device.OpenCount(), 0);
}

TEST_F(QueuedListenerTest, AStopDuringPlaybackLeavesNoEndToArrive)
{
    // Writing to a pipe that has lost its reader would kill the test by SIGPIPE; ignored, it
    // becomes a write error.
    signal(SIGPIPE, SIG_IGN);
    TestSoundDevice device(TestSoundDevice::Output::Fifo);
    FillTestSound(m_Sound, 20 * kTestRate);
    FifoReader reader(device.OutputPath());
    ASSERT_TRUE(m_Sound.Play(&m_Listener));
    ASSERT_TRUE(reader.WaitForBytes(20000, 20s));
    m_Sound.Stop();

    // An end queued despite the stop would be delivered during these 300 ms.
    QTimer::singleShot(300, &m_App, &QCoreApplication::quit);
    m_App.exec();
    EXPECT_TRUE(m_Ends.empty());
    EXPECT_FALSE(m_Sound.IsPlaying());
}

} // namespace
