/*
 * Plays generated sounds through PlayableWaveSignal into a substitute output and compares the
 * bytes that arrive with the sound's own. In a full playing the sound is filled, Play gets a
 * PlaybackEndWaiter, the waiter hands back the end, and Finish takes that end and releases the
 * device. Stop is the other way out: it releases the device at once and brings no end. The output
 * is a file where only the whole result counts, and a FIFO where a test has to act in the middle
 * of the playing.
 */
#include "FifoReader.h"
#include "TestSound.h"
#include "TestSoundDevice.h"
#include "audio/PlayableWaveSignal.h"
#include "audio/PlaybackEndWaiter.h"
#include "media/WaveSignal.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Bounds the waits for an end or for bytes, so a playing that hangs fails its test instead of
// blocking the run.
constexpr auto kTimeout = 20s;

TEST(WaveSignalPlaybackTest, PlayPlaysEverySampleOnceAndFinishingTheEndReleasesTheDevice)
{
    for (const short channels : {1, 2}) {
        SCOPED_TRACE(channels == 1 ? "mono" : "stereo");
        TestSoundDevice device(TestSoundDevice::Output::File);
        PlayableWaveSignal sound;
        FillTestSound(sound, kTestRate / 2, channels);
        PlaybackEndWaiter done;
        // Declared after the sound and the waiter, so it is destroyed before them, also when an
        // ASSERT leaves the test early.
        StopGuard guard{sound};

        ASSERT_TRUE(sound.Play(&done));
        EXPECT_TRUE(sound.IsPlaying());
        const std::optional<PlaybackEnd> end = done.WaitForEnd(kTimeout);
        ASSERT_TRUE(end);
        EXPECT_EQ(device.Received(), BytesOf(sound));

        // What the window does when the end arrives.
        EXPECT_TRUE(sound.Finish(*end));
        EXPECT_FALSE(sound.IsPlaying());
        EXPECT_FALSE(sound.PlaybackFailed());
        EXPECT_EQ(device.OpenCount(), 0);
        // The end was used up by the first Finish, so the same value given again changes nothing
        // and returns false.
        EXPECT_FALSE(sound.Finish(*end)) << "an end is taken once";
        EXPECT_EQ(done.EndCount(), 1);
    }
}

// A conversion with colours panned gives frames of two channels: the device is opened for two,
// takes every frame in order and reports the end after the last.
TEST(WaveSignalPlaybackTest, AStereoSoundPlaysEveryFrameOfBothChannels)
{
    TestSoundDevice device(TestSoundDevice::Output::File);
    PlayableWaveSignal sound;
    FillTestSound(sound, kTestRate, 2);
    ASSERT_EQ(sound.Format().Channels, 2);
    PlaybackEndWaiter done;
    StopGuard guard{sound};

    ASSERT_TRUE(sound.Play(&done));
    const std::optional<PlaybackEnd> end = done.WaitForEnd(kTimeout);
    ASSERT_TRUE(end);
    EXPECT_EQ(device.Received(), BytesOf(sound));
    // The count given to FillTestSound covers both channels: kTestRate samples are kTestRate / 2
    // frames, each of 2 channels with 2 bytes.
    EXPECT_EQ(device.Received().size(), static_cast<std::size_t>(2 * 2 * kTestRate / 2));
    EXPECT_TRUE(sound.Finish(*end));
    EXPECT_EQ(done.EndCount(), 1);
}

TEST(WaveSignalPlaybackTest, PlayWhilePlayingReturnsTrueAndOpensNoSecondDevice)
{
    TestSoundDevice device(TestSoundDevice::Output::File);
    PlayableWaveSignal sound;
    FillTestSound(sound, kTestRate / 10);
    PlaybackEndWaiter done;
    StopGuard guard{sound};

    ASSERT_TRUE(sound.Play(&done));
    ASSERT_TRUE(done.WaitForEnd(kTimeout));
    // Played out but not yet finished: the sound still counts as playing.
    EXPECT_TRUE(sound.Play(&done));
    // OpenCount tells how many are open now, not how often one was opened: it is still 1 because
    // Finish has not run.
    EXPECT_EQ(device.OpenCount(), 1);
    sound.Stop();
    EXPECT_EQ(device.Received(), BytesOf(sound));
    // Neither the second Play nor the Stop after the end adds another end.
    EXPECT_EQ(done.EndCount(), 1);
}

TEST(WaveSignalPlaybackTest, StopDuringPlaybackSilencesAndReleasesTheDeviceAndALaterPlayStartsAgainFromTheStart)
{
    // Writing to a FIFO that has lost its reader raises SIGPIPE, which by default ends the
    // process; ignored, it only makes the write fail.
    signal(SIGPIPE, SIG_IGN);
    TestSoundDevice device(TestSoundDevice::Output::Fifo);
    PlayableWaveSignal sound;
    FillTestSound(sound, 20 * kTestRate);
    PlaybackEndWaiter done;
    StopGuard guard{sound};
    const std::vector<std::uint8_t> all = BytesOf(sound);
    {
        FifoReader reader(device.OutputPath());
        // Both counts are taken with the reader in place and before Play, so they include what the
        // reader holds and show only what Play adds.
        const int threadsBefore = ThreadCount();
        const int openBefore = device.OpenCount(); // the reader's end
        ASSERT_TRUE(sound.Play(&done));
        // The sound has 20 * kTestRate samples of 2 bytes, far more than 20000 bytes, so Stop
        // falls in the middle of the playing.
        ASSERT_TRUE(reader.WaitForBytes(20000, kTimeout));
        EXPECT_GE(sound.HeardSampleCount(), 0);
        sound.Stop();
        // -1 means that nothing is playing; 0 is a valid count while the sound plays but nothing
        // has been heard yet.
        EXPECT_EQ(sound.HeardSampleCount(), -1);

        EXPECT_FALSE(sound.IsPlaying());
        EXPECT_TRUE(ThreadCountReturnsTo(threadsBefore));
        EXPECT_EQ(device.OpenCount(), openBefore);
        ASSERT_TRUE(reader.WaitForEnd(kTimeout));
        EXPECT_LT(reader.Received().size(), all.size());
        EXPECT_TRUE(IsPrefixOf(reader.Received(), all));
    }
    // A stopped playing tells no end.
    EXPECT_FALSE(done.WaitForEnd(300ms));

    // This reader starts with nothing received, so equality with the whole sound shows that Play
    // began at the first sample and not where Stop cut it off.
    FifoReader reader(device.OutputPath(), 1 << 16, 0ms);
    ASSERT_TRUE(sound.Play(&done));
    const std::optional<PlaybackEnd> end = done.WaitForEnd(kTimeout);
    ASSERT_TRUE(end);
    EXPECT_TRUE(sound.Finish(*end));
    ASSERT_TRUE(reader.WaitForEnd(kTimeout));
    EXPECT_EQ(reader.Received(), all);
}

TEST(WaveSignalPlaybackTest, StopWhileStoppedTouchesNoDevice)
{
    // With no device to open, an attempt to reach one would leave a line on stderr, as it does for
    // a failed Play.
    TestSoundDevice device(TestSoundDevice::Output::Missing);
    PlayableWaveSignal sound;
    FillTestSound(sound, kTestRate / 10);
    testing::internal::CaptureStderr();
    sound.Stop();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(sound.IsPlaying());
}

// Samples and Channels count only when Filled is true; otherwise the sound gets a length of 100
// and no format.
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
        PlaybackEndWaiter done;
        StopGuard guard{sound};

        testing::internal::CaptureStderr();
        EXPECT_FALSE(sound.Play(&done));
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(sound.IsPlaying());
        EXPECT_EQ(device.OpenCount(), 0);
        // A failed Play reports itself in exactly one line, whichever step failed.
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_EQ(done.EndCount(), 0);
    }
}

} // namespace
