#include "ChildProcess.h"
#include "SoundServer.h"
#include "TestSound.h"
#include "audio/PlayableWaveSignal.h"
#include "audio/WaveOutDoneEvent.h"
#include "media/WaveSignal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <thread>

using namespace std::chrono_literals;
using testing::HasSubstr;

namespace {

using TClock = std::chrono::steady_clock;

// A server's mixing may round a sample by a step or two; a lost, repeated or shifted sample of
// these noise sounds is off by thousands.
constexpr int kTolerance = 4;
constexpr long kFramesPerMs = kTestRate / 1000;
constexpr auto kTimeout = 30s;

double MillisecondsSince(TClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(TClock::now() - start).count();
}

std::vector<short> SamplesOf(const WaveSignal& sound)
{
    return {sound.Samples(), sound.Samples() + sound.SampleCount()};
}

// Loud noise from seed, so that any stretch of it shows where it lies in a recording.
void FillNoise(WaveSignal& sound, double seconds, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-1, 1);
    std::vector<float> values(static_cast<std::size_t>(seconds * kTestRate));
    for (float& v : values)
        v = value(random);
    ASSERT_TRUE(sound.SetLength(static_cast<int>(values.size())));
    ASSERT_TRUE(sound.FillFromFloats(values.data(), kTestRate, 1));
}

std::vector<short> SamplesOfWaveFile(const std::string& path)
{
    constexpr std::size_t kWaveHeaderBytes = 44;
    std::ifstream file(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (bytes.size() < kWaveHeaderBytes)
        return {};
    std::vector<short> samples((bytes.size() - kWaveHeaderBytes) / sizeof(short));
    std::copy_n(bytes.data() + kWaveHeaderBytes, samples.size() * sizeof(short), reinterpret_cast<char*>(samples.data()));
    return samples;
}

int LinesStartingWith(const std::string& text, const std::string& start)
{
    int count = 0;
    for (std::size_t at = 0; at < text.size();) {
        count += text.compare(at, start.size(), start) == 0;
        const std::size_t end = text.find('\n', at);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return count;
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = TClock::now() + timeout;
    while (!done()) {
        if (TClock::now() > deadline)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

class ServerPlaybackTest : public testing::TestWithParam<ServerRoute> {
protected:
    void SetUp() override
    {
        try {
            m_Server.Start();
        } catch (const std::exception& error) {
            FAIL() << "the sound server cannot start on this machine: " << error.what();
        }
        ASSERT_TRUE(m_Server.StartRecording()) << "the sink's monitor cannot be recorded";
    }

    // A picture of random colours in every column, so that the whole sound is loud.
    std::string MakeNoisePicture() const
    {
        const std::string path = m_Server.Directory() + "/noise.bmp";
        ChildProcess convert("convert", {"-seed", "7", "-size", "48x16", "xc:", "+noise", "Random", "-type",
                                         "TrueColor", path},
                             m_Server.Directory());
        EXPECT_EQ(convert.Wait(), 0) << convert.Stderr();
        return path;
    }

    std::unique_ptr<ChildProcess> StartConvert(const std::string& picture, const std::string& seconds) const
    {
        return std::make_unique<ChildProcess>(
            SONOPIX_CONVERT_PROGRAM,
            std::vector<std::string>{picture, "-o", m_Server.Directory() + "/sound.wav", "--duration", seconds, "--play"},
            m_Server.Directory());
    }

    // Until the recording has gone on for a while past the sound's start.
    bool WaitUntilHeard(std::chrono::milliseconds playing)
    {
        const long before = m_Server.RecordedFrames();
        return WaitUntil([&] { return m_Server.RecordedFrames() > before + playing.count() * kFramesPerMs; }, kTimeout);
    }

    SoundServer m_Server{GetParam()};
};

TEST_P(ServerPlaybackTest, ConvertedSoundsPlayWholeAndPlayReturnsSoonAfterTheirEnd)
{
    const std::string picture = MakeNoisePicture();
    for (const char* seconds : {"2", "0.1", "0.3"}) {
        SCOPED_TRACE(std::string(seconds) + " s");
        std::unique_ptr<ChildProcess> convert = StartConvert(picture, seconds);
        ASSERT_EQ(convert->Wait(), 0) << convert->Stderr();
        const long recordedAtExit = m_Server.RecordedFrames();
        const std::vector<short> recording = m_Server.StopRecording();
        const std::vector<short> written = SamplesOfWaveFile(m_Server.Directory() + "/sound.wav");
        ASSERT_FALSE(written.empty());

        const long start = FindWholeSound(recording, written, kTolerance);
        ASSERT_GE(start, 0) << "heard " << MatchingPrefix(recording, FindSoundStart(recording, written, kTolerance),
                                                          written, kTolerance)
                            << " of " << written.size() << " samples";
        const double lateMs = double(recordedAtExit - (start + long(written.size()))) / kFramesPerMs;
        std::cout << NameOf(GetParam()) << ": " << seconds << " s sound, the program ended " << lateMs
                  << " ms after the end was recorded\n";
        EXPECT_LE(lateMs, 150);
        ASSERT_TRUE(m_Server.StartRecording());
    }
}

TEST_P(ServerPlaybackTest, StopMidwayReleasesTheDeviceAndTheNextPlayIsHeardWhole)
{
    PlayableWaveSignal first;
    PlayableWaveSignal second;
    FillNoise(first, 20, 1);
    FillNoise(second, 0.3, 2);
    TWaveOutDoneEvent done;
    StopGuard stopFirst{first};
    StopGuard stopSecond{second};

    ASSERT_TRUE(first.Play(&done));
    ASSERT_TRUE(WaitUntilHeard(500ms));
    const auto stopAt = TClock::now();
    first.Stop();
    EXPECT_LT(MillisecondsSince(stopAt), 200);
    EXPECT_TRUE(WaitUntil([&] { return m_Server.StreamCount() == 0; }, 2000ms)) << "the device is still open";
    EXPECT_FALSE(first.PlaybackFailed());

    ASSERT_TRUE(second.Play(&done));
    EXPECT_TRUE(done.WaitForDone(5s));
    EXPECT_TRUE(done.WaitForDone(5s));
    second.Stop();
    EXPECT_EQ(done.DoneCount(), 2);
    EXPECT_TRUE(WaitUntil([&] { return m_Server.StreamCount() == 0; }, 2000ms)) << "the device is still open";

    const std::vector<short> recording = m_Server.StopRecording();
    const std::vector<short> firstSamples = SamplesOf(first);
    const long firstStart = FindSoundStart(recording, firstSamples, kTolerance);
    ASSERT_GE(firstStart, 0);
    const long heard = MatchingPrefix(recording, firstStart, firstSamples, kTolerance);
    EXPECT_GT(heard, 400 * kFramesPerMs);
    EXPECT_LT(heard, 5 * kTestRate);
    EXPECT_GE(FindWholeSound(recording, SamplesOf(second), kTolerance), firstStart + heard);
}

TEST_P(ServerPlaybackTest, AServerKilledMidwayEndsThePlayingProgramWithAMessage)
{
    std::unique_ptr<ChildProcess> convert = StartConvert(MakeNoisePicture(), "20");
    ASSERT_TRUE(WaitUntilHeard(500ms));
    m_Server.Kill();
    const auto killedAt = TClock::now();

    EXPECT_TRUE(WaitUntil([&] { return !convert->Running(); }, 3000ms));
    EXPECT_LT(MillisecondsSince(killedAt), 1000);
    EXPECT_EQ(convert->Wait(), 1);
    const std::string errors = convert->Stderr();
    EXPECT_EQ(LinesStartingWith(errors, "Sound output: "), 1) << errors;
    EXPECT_THAT(errors, HasSubstr("Sound output: playback stopped: the sound server or the sound device stopped"));
    EXPECT_LT(convert->CpuSeconds(), 1.0) << "the program spun";
}

TEST_P(ServerPlaybackTest, CtrlCStopAndPlayReturnPromptlyWhileTheServerIsFrozen)
{
    {
        SCOPED_TRACE("Ctrl-C");
        std::unique_ptr<ChildProcess> convert = StartConvert(MakeNoisePicture(), "20");
        ASSERT_TRUE(WaitUntilHeard(500ms));
        m_Server.Freeze();
        std::this_thread::sleep_for(50ms);
        const auto interruptedAt = TClock::now();
        convert->Interrupt();
        EXPECT_TRUE(WaitUntil([&] { return !convert->Running(); }, 3000ms));
        EXPECT_LT(MillisecondsSince(interruptedAt), 400);
        EXPECT_EQ(convert->Wait(), 130) << convert->Stderr();
        m_Server.Thaw();
    }
    {
        SCOPED_TRACE("Stop");
        PlayableWaveSignal sound;
        FillNoise(sound, 20, 3);
        TWaveOutDoneEvent done;
        ASSERT_TRUE(sound.Play(&done));
        ASSERT_TRUE(WaitUntilHeard(500ms));
        m_Server.Freeze();
        std::this_thread::sleep_for(50ms);
        const auto stopAt = TClock::now();
        sound.Stop();
        EXPECT_LT(MillisecondsSince(stopAt), 200);
        EXPECT_FALSE(sound.IsPlaying());
        EXPECT_EQ(done.DoneCount(), 1);
        m_Server.Thaw();
    }
    {
        SCOPED_TRACE("Play");
        PlayableWaveSignal sound;
        FillNoise(sound, 2, 4);
        TWaveOutDoneEvent done;
        StopGuard stop{sound};
        m_Server.Freeze();
        testing::internal::CaptureStderr();
        const auto playAt = TClock::now();
        // Either opening gives up, or the device opens but never plays and playback ends.
        if (sound.Play(&done)) {
            EXPECT_TRUE(done.WaitForDone(6s));
            sound.Stop();
            EXPECT_TRUE(sound.PlaybackFailed());
        }
        EXPECT_LT(MillisecondsSince(playAt), 6000);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(LinesStartingWith(errors, "Sound output: "), 1) << errors;
        m_Server.Thaw();
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerPlaybackTest,
                         testing::Values(ServerRoute::PulseAudio, ServerRoute::PipeWire, ServerRoute::PipeWireCardSink,
                                         ServerRoute::PipeWirePulse),
                         [](const testing::TestParamInfo<ServerRoute>& info) { return NameOf(info.param); });

class MissingServerTest : public testing::TestWithParam<ServerRoute> {};

TEST_P(MissingServerTest, PlayWithoutAServerSaysSoInPlainWordsAndFails)
{
    SoundServer server(GetParam()); // not started
    ChildProcess convert(SONOPIX_CONVERT_PROGRAM,
                         {SONOPIX_EXAMPLE_PICTURE, "-o", server.Directory() + "/sound.wav", "--duration", "0.3", "--play"},
                         server.Directory());
    EXPECT_EQ(convert.Wait(), 1);
    const std::string errors = convert.Stderr();
    EXPECT_THAT(errors, HasSubstr("Sound output: cannot open the \"default\" device: the sound server is not running\n"));
    EXPECT_THAT(errors, testing::Not(HasSubstr("\n\n")));
    EXPECT_EQ(LinesStartingWith(errors, "Sound output: "), 1) << errors;
}

INSTANTIATE_TEST_SUITE_P(Servers, MissingServerTest,
                         testing::Values(ServerRoute::PulseAudio, ServerRoute::PipeWire),
                         [](const testing::TestParamInfo<ServerRoute>& info) { return NameOf(info.param); });

} // namespace
