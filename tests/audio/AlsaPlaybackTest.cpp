/*
 * Checks playback through ALSA by comparing the bytes that reach a test output with the samples
 * handed to the stream. Sounds are numbered patterns, so a byte comparison also proves order and
 * position. Tests on a file output look at whole sounds, ends and failures to open; those on a
 * pipe call stop, replace or loop while the sound is still running. The stream reports ends to a
 * waiter, which therefore has to outlive it, and the pipe tests close the stream before waiting
 * for the reader's end and comparing.
 */
#include "FifoReader.h"
#include "TestSoundDevice.h"
#include "audio/PlaybackEndWaiter.h"
#include "audio/PlaybackStream.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::StartsWith;

namespace {

constexpr auto kTimeout = 20s;

// Samples that differ from frame to frame, so that a dropped, repeated or shifted frame shows.
PlaybackSound Counting(long frames, unsigned channels, int seed = 0)
{
    // The count is in samples, frames times channels, while the sound returned carries its length
    // in frames.
    std::shared_ptr<short[]> samples(new short[static_cast<std::size_t>(frames * channels)]);
    // The slow i / 251 term matters in long sounds: i * 7 alone repeats in 16 bits after 65536
    // samples, whereas with it sample 65536 differs from sample 0 by 261.
    for (long i = 0; i < frames * static_cast<long>(channels); ++i)
        samples[i] = static_cast<short>(i * 7 + i / 251 + seed);
    return {samples, frames};
}

// The bytes the device should get when play starts at frame from, which must not exceed the
// sound's length. For 30000 stereo frames from 12345 that is 17655 * 2 * 2 = 70620 bytes.
std::vector<std::uint8_t> BytesOf(const PlaybackSound& sound, unsigned channels, long from = 0)
{
    const auto* first = reinterpret_cast<const std::uint8_t*>(sound.Samples.get() + from * channels);
    return {first, first + (sound.Frames - from) * channels * sizeof(short)};
}

// Gives null after a recorded failure, since the fatal assertions can't be used in a function that
// returns a value. Callers therefore assert the result before they use it.
std::unique_ptr<PlaybackStream> OpenAlsa(unsigned rate, unsigned channels, PlaybackListener* listener)
{
    PlaybackStream::Opening opening = PlaybackStream::Create({rate, channels, listener, {}});
    // The error is dereferenced only when the check fails, which is when there is one.
    EXPECT_FALSE(opening.Error) << *opening.Error;
    std::unique_ptr<PlaybackStream> stream = std::move(opening.Stream);
    if (stream) {
        EXPECT_EQ(stream->Kind(), PlaybackStream::Backend::Alsa) << "no sound server runs here";
    }
    return stream;
}

// Frames is the length of the whole sound and From the frame where play starts, so Frames - From
// frames are expected at the device.
struct PlayCase {
    const char* Name;
    unsigned Rate;
    unsigned Channels;
    long Frames;
    long From;
};

const PlayCase kPlayCases[] = {
    {"one frame, far less than the device waits for before it starts", 44100, 1, 1, 0},
    {"a tenth of a second", 44100, 1, 4410, 0},
    {"many times what the device holds at once", 44100, 1, 200000, 0},
    {"stereo at another rate", 22050, 2, 15001, 0},
    {"from a frame in the middle", 48000, 2, 30000, 12345},
    {"an empty sound", 44100, 1, 0, 0},
};

TEST(AlsaPlaybackTest, ASoundReachesTheDeviceWholeFromItsFirstFrameBeforeItsEndIsToldOnce)
{
    for (const PlayCase& c : kPlayCases) {
        SCOPED_TRACE(c.Name);
        // A new device for each case, so that what it received holds nothing of the case before.
        TestSoundDevice device(TestSoundDevice::Output::File);
        PlaybackEndWaiter waiter;
        std::unique_ptr<PlaybackStream> stream = OpenAlsa(c.Rate, c.Channels, &waiter);
        ASSERT_TRUE(stream);
        const PlaybackSound sound = Counting(c.Frames, c.Channels);
        const std::uint64_t play = stream->Play(sound, c.From, false);
        const std::optional<PlaybackEnd> end = waiter.WaitForEnd(kTimeout);

        ASSERT_TRUE(end);
        EXPECT_EQ(end->What, PlaybackEnd::Kind::Played);
        EXPECT_EQ(end->Play, play);
        // The device is still open: the end came after the last frame, not at closing.
        EXPECT_EQ(device.Received(), BytesOf(sound, c.Channels, c.From));
        // With nothing playing the heard frame is -1, which keeps it apart from frame 0.
        EXPECT_EQ(stream->HeardFrame(), -1);
        stream.reset();
        // Counted again after closing, because closing must not tell the end a second time.
        EXPECT_EQ(waiter.EndCount(), 1);
        EXPECT_EQ(device.OpenCount(), 0);
    }
}

TEST(AlsaPlaybackTest, AnOpenOutputPlaysOneSoundAfterAnother)
{
    TestSoundDevice device(TestSoundDevice::Output::File);
    PlaybackEndWaiter waiter;
    std::unique_ptr<PlaybackStream> stream = OpenAlsa(44100, 1, &waiter);
    ASSERT_TRUE(stream);
    const PlaybackSound first = Counting(10000, 1);
    // The other seed makes the two sounds differ, so that the first played twice would not pass.
    const PlaybackSound second = Counting(5000, 1, 99);
    const std::uint64_t firstPlay = stream->Play(first, 0, false);
    ASSERT_TRUE(waiter.WaitForEnd(kTimeout));
    const std::uint64_t secondPlay = stream->Play(second, 0, false);
    const std::optional<PlaybackEnd> end = waiter.WaitForEnd(kTimeout);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->Play, secondPlay);
    EXPECT_NE(firstPlay, secondPlay);

    std::vector<std::uint8_t> both = BytesOf(first, 1);
    const std::vector<std::uint8_t> more = BytesOf(second, 1);
    both.insert(both.end(), more.begin(), more.end());
    // Exact equality also rules out silence or repeated frames between the two sounds.
    EXPECT_EQ(device.Received(), both);
}

// The device plays as fast as the pipe is read: slowly, so that the calls land mid-play.
class AlsaPipeTest : public testing::Test {
protected:
    // Writing to a pipe whose reader has gone raises SIGPIPE, which by default would end the whole
    // test program.
    void SetUp() override { signal(SIGPIPE, SIG_IGN); }
    // Once only: the pipe's reader ends when the device first closes it.
    void Open()
    {
        m_pStream = OpenAlsa(44100, 1, &m_Waiter);
        ASSERT_TRUE(m_pStream);
    }

    // The order of the members counts: the reader needs the device's path, and destruction in
    // reverse takes the stream down before the waiter it reports to.
    TestSoundDevice m_Device{TestSoundDevice::Output::Fifo};
    FifoReader m_Reader{m_Device.OutputPath()};
    PlaybackEndWaiter m_Waiter;
    std::unique_ptr<PlaybackStream> m_pStream;
};

TEST_F(AlsaPipeTest, StopMidwaySilencesTheDeviceAtOnceAndTellsNoEnd)
{
    // Twenty seconds of sound, 1764000 bytes, so that the stop after about 20000 bytes lands far
    // from the end.
    const PlaybackSound sound = Counting(20 * 44100, 1);
    const int threadsBefore = ThreadCount();
    // A fatal failure inside Open() returns only from Open(); this wrapper ends the test too,
    // before the null stream is used.
    ASSERT_NO_FATAL_FAILURE(Open());
    m_pStream->Play(sound, 0, false);
    ASSERT_TRUE(m_Reader.WaitForBytes(20000, kTimeout));
    EXPECT_GE(m_pStream->HeardFrame(), 0);
    m_pStream->Stop();
    EXPECT_EQ(m_pStream->HeardFrame(), -1);
    m_pStream.reset();

    EXPECT_FALSE(m_Waiter.WaitForEnd(300ms));
    // The pipe's reader may end meanwhile: the count falls to what it was, or below.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (ThreadCount() > threadsBefore && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_LE(ThreadCount(), threadsBefore) << "the output's thread is still there";
    ASSERT_TRUE(m_Reader.WaitForEnd(kTimeout));
    const std::vector<std::uint8_t> received = m_Reader.Received();
    const std::vector<std::uint8_t> all = BytesOf(sound, 1);
    // Fewer bytes than the whole sound show that stopping did not play the rest out.
    EXPECT_LT(received.size(), all.size());
    EXPECT_TRUE(std::equal(received.begin(), received.end(), all.begin()));
}

// What reaches the device is the old sound up to some frame, the crossfade, and the new sound
// from the frame after the crossfade on, each frame where it would have been.
TEST_F(AlsaPipeTest, AReplacementMidPlayContinuesAtTheSameFrame)
{
    const long frames = 3 * 44100;
    const PlaybackSound first = Counting(frames, 1);
    const PlaybackSound second = Counting(frames, 1, 5000);
    ASSERT_NO_FATAL_FAILURE(Open());
    m_pStream->Play(first, 0, false);
    // 20000 bytes are 10000 mono frames, the least that must come from the first sound before the
    // switch.
    ASSERT_TRUE(m_Reader.WaitForBytes(20000, kTimeout));
    m_pStream->Replace(second);
    ASSERT_TRUE(m_Waiter.WaitForEnd(kTimeout));
    m_pStream.reset();
    ASSERT_TRUE(m_Reader.WaitForEnd(kTimeout));

    std::vector<short> received(m_Reader.Received().size() / sizeof(short));
    std::memcpy(received.data(), m_Reader.Received().data(), received.size() * sizeof(short));
    // The crossfade may neither add nor drop frames, so the total stays that of one sound.
    ASSERT_EQ(static_cast<long>(received.size()), frames);
    long switched = 0;
    // The sounds differ by 5000 at every index, so the first mismatch marks the fade. If the fade
    // opens on an unchanged sample this lands slightly late, and the comparison below still starts
    // past the fade.
    while (switched < frames && received[switched] == first.Samples[switched])
        ++switched;
    ASSERT_GT(switched, 10000) << "replaced before the device had played what it had";
    ASSERT_LT(switched, frames / 2) << "the replacement came late";
    const long fade = 44100 * PlaybackStream::kCrossfadeMs / 1000;
    for (long i = switched + fade; i < frames; ++i)
        ASSERT_EQ(received[i], second.Samples[i]) << "at " << i;
}

TEST_F(AlsaPipeTest, ALoopPlaysAgainFromTheStartUntilStopped)
{
    const PlaybackSound sound = Counting(4410, 1);
    ASSERT_NO_FATAL_FAILURE(Open());
    m_pStream->Play(sound, 0, true);
    // One round is 4410 * 2 = 8820 bytes; the 100 beyond three rounds show that a fourth has
    // begun.
    ASSERT_TRUE(m_Reader.WaitForBytes(4410 * 2 * 3 + 100, kTimeout));
    EXPECT_FALSE(m_Waiter.WaitForEnd(0ms));
    // Ends the repetition but not the round in progress, which is why whole rounds are expected
    // below.
    m_pStream->SetLooping(false);
    ASSERT_TRUE(m_Waiter.WaitForEnd(kTimeout));
    m_pStream.reset();
    ASSERT_TRUE(m_Reader.WaitForEnd(kTimeout));
    const std::vector<std::uint8_t> received = m_Reader.Received();
    const std::vector<std::uint8_t> once = BytesOf(sound, 1);
    ASSERT_EQ(received.size() % once.size(), 0u);
    ASSERT_GE(received.size() / once.size(), 3u);
    for (std::size_t at = 0; at < received.size(); at += once.size())
        ASSERT_TRUE(std::equal(once.begin(), once.end(), received.begin() + at)) << "round " << at / once.size();
}

struct RefusedCase {
    const char* Name;
    unsigned Rate;
    unsigned Channels;
};

const RefusedCase kRefused[] = {
    {"no channel", 44100, 0},
    {"three channels", 44100, 3},
    {"a rate of 0", 0, 1},
};

TEST(AlsaPlaybackTest, ARateOrChannelCountThatCannotPlayIsRefusedWithOneLine)
{
    // A working device is present, so a refusal comes from the rate or channel count.
    TestSoundDevice device(TestSoundDevice::Output::File);
    for (const RefusedCase& c : kRefused) {
        SCOPED_TRACE(c.Name);
        const PlaybackStream::Opening opening = PlaybackStream::Create({c.Rate, c.Channels, nullptr, {}});
        EXPECT_EQ(opening.Stream, nullptr);
        // A missing error becomes an empty text, which fails the prefix check instead of
        // dereferencing nothing.
        const std::string error = opening.Error.value_or("");
        EXPECT_THAT(error, StartsWith("cannot play sound of "));
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

TEST(AlsaPlaybackTest, AMissingDefaultDeviceFailsToOpenWithOneLineNamingIt)
{
    TestSoundDevice device(TestSoundDevice::Output::Missing);
    const int threadsBefore = ThreadCount();
    const PlaybackStream::Opening opening = PlaybackStream::Create({44100, 1, nullptr, {}});
    EXPECT_EQ(opening.Stream, nullptr);
    const std::string error = opening.Error.value_or("");
    EXPECT_THAT(error, StartsWith("cannot open the \"default\" device: "));
    EXPECT_THAT(error, HasSubstr("nosuchdevice"));
    EXPECT_EQ(error.find('\n'), std::string::npos);
    // A failed opening must not leave a thread behind.
    EXPECT_TRUE(ThreadCountReturnsTo(threadsBefore));
}

} // namespace
