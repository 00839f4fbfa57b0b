#include "FifoReader.h"
#include "TestSound.h"
#include "TestSoundDevice.h"
#include "audio/PlayableWaveSignal.h"
#include "audio/WaveOutDoneEvent.h"
#include "media/WaveSignal.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr auto kTimeout = 20s;

TEST(WaveSignalPlaybackTest, PlayPlaysEverySampleOnceAndTheDoneMessageLetsStopReleaseTheDevice)
{
    TestSoundDevice device(TestSoundDevice::Output::File);
    PlayableWaveSignal sound;
    FillTestSound(sound, kTestRate / 2);
    TWaveOutDoneEvent done;
    StopGuard guard{sound};

    ASSERT_TRUE(sound.Play(&done));
    EXPECT_TRUE(sound.IsPlaying());
    ASSERT_TRUE(done.WaitForDone(kTimeout));
    EXPECT_EQ(device.Received(), BytesOf(sound));

    // What the window does when the done message arrives.
    sound.Stop();
    EXPECT_FALSE(sound.IsPlaying());
    EXPECT_EQ(device.OpenCount(), 0);
    EXPECT_EQ(done.DoneCount(), 1);
}

// A conversion with colours panned gives frames of two channels: the device is opened for two,
// takes every frame in order and reports the end after the last.
TEST(WaveSignalPlaybackTest, AStereoSoundPlaysEveryFrameOfBothChannels)
{
    TestSoundDevice device(TestSoundDevice::Output::File);
    PlayableWaveSignal sound;
    FillTestSound(sound, kTestRate, 2);
    ASSERT_EQ(sound.Format().Channels, 2);
    TWaveOutDoneEvent done;
    StopGuard guard{sound};

    ASSERT_TRUE(sound.Play(&done));
    ASSERT_TRUE(done.WaitForDone(kTimeout));
    EXPECT_EQ(device.Received(), BytesOf(sound));
    EXPECT_EQ(device.Received().size(), static_cast<std::size_t>(2 * 2 * kTestRate / 2));
    sound.Stop();
    EXPECT_EQ(done.DoneCount(), 1);
}

TEST(WaveSignalPlaybackTest, PlayWhilePlayingReturnsTrueAndOpensNoSecondDevice)
{
    TestSoundDevice device(TestSoundDevice::Output::File);
    PlayableWaveSignal sound;
    FillTestSound(sound, kTestRate / 10);
    TWaveOutDoneEvent done;
    StopGuard guard{sound};

    ASSERT_TRUE(sound.Play(&done));
    ASSERT_TRUE(done.WaitForDone(kTimeout));
    // Played out but not yet stopped: the sound still counts as playing.
    EXPECT_TRUE(sound.Play(&done));
    EXPECT_EQ(device.OpenCount(), 1);
    sound.Stop();
    EXPECT_EQ(device.Received(), BytesOf(sound));
    EXPECT_EQ(done.DoneCount(), 1);
}

TEST(WaveSignalPlaybackTest, StopDuringPlaybackSilencesAndReleasesTheDeviceAndALaterPlayStartsAgain)
{
    signal(SIGPIPE, SIG_IGN);
    TestSoundDevice device(TestSoundDevice::Output::Fifo);
    PlayableWaveSignal sound;
    FillTestSound(sound, 20 * kTestRate);
    TWaveOutDoneEvent done;
    StopGuard guard{sound};
    const std::vector<std::uint8_t> all = BytesOf(sound);
    {
        FifoReader reader(device.OutputPath());
        const int threadsBefore = ThreadCount();
        const int openBefore = device.OpenCount(); // the reader's end
        ASSERT_TRUE(sound.Play(&done));
        ASSERT_TRUE(reader.WaitForBytes(20000, kTimeout));
        sound.Stop();

        EXPECT_FALSE(sound.IsPlaying());
        EXPECT_TRUE(ThreadCountReturnsTo(threadsBefore));
        EXPECT_EQ(device.OpenCount(), openBefore);
        ASSERT_TRUE(reader.WaitForEnd(kTimeout));
        EXPECT_LT(reader.Received().size(), all.size());
        EXPECT_TRUE(IsPrefixOf(reader.Received(), all));
    }
    // The reset's done message comes as well; the Stop it causes finds nothing to do.
    ASSERT_TRUE(done.WaitForDone(kTimeout));
    sound.Stop();
    EXPECT_EQ(done.DoneCount(), 1);
    EXPECT_FALSE(sound.IsPlaying());

    FifoReader reader(device.OutputPath(), 1 << 16, 0ms);
    ASSERT_TRUE(sound.Play(&done));
    ASSERT_TRUE(done.WaitForDone(kTimeout));
    sound.Stop();
    ASSERT_TRUE(reader.WaitForEnd(kTimeout));
    EXPECT_EQ(reader.Received(), all);
}

TEST(WaveSignalPlaybackTest, StopWhileStoppedTouchesNoDevice)
{
    TestSoundDevice device(TestSoundDevice::Output::Missing);
    PlayableWaveSignal sound;
    FillTestSound(sound, kTestRate / 10);
    testing::internal::CaptureStderr();
    sound.Stop();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(sound.IsPlaying());
}

struct FailureCase {
    const char* Name;
    TestSoundDevice::Output Output;
    int Samples;
    short Channels;
    bool Filled;
};

const FailureCase kFailures[] = {
    {"no default device", TestSoundDevice::Output::Missing, kTestRate / 10, 1, true},
    {"a sound that has samples but no format yet", TestSoundDevice::Output::File, kTestRate / 10, 1, false},
    // The device opens for two channels and then refuses the buffer, which ends inside a frame.
    {"a buffer the opened device refuses", TestSoundDevice::Output::File, 3, 2, true},
};

TEST(WaveSignalPlaybackTest, AFailedPlayLeavesTheSoundStoppedWithNoDeviceOpen)
{
    for (const FailureCase& c : kFailures) {
        SCOPED_TRACE(c.Name);
        TestSoundDevice device(c.Output);
        PlayableWaveSignal sound;
        if (c.Filled)
            FillTestSound(sound, c.Samples, c.Channels);
        else
            ASSERT_TRUE(sound.SetLength(100));
        TWaveOutDoneEvent done;
        StopGuard guard{sound};

        testing::internal::CaptureStderr();
        EXPECT_FALSE(sound.Play(&done));
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(sound.IsPlaying());
        EXPECT_EQ(device.OpenCount(), 0);
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_EQ(done.DoneCount(), 0);
    }
}

} // namespace
