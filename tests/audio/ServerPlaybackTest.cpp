/*
 * Plays sounds through a sound server set up for the test, records what the server puts out, and
 * looks for the played samples in that recording, so that missing or shifted samples show. Some
 * tests play from within this process; others run the convert program as a child and judge its
 * exit status and messages as well. The fixture owns the server and has it recording before a
 * sound starts, and the length of the recording tells how far playing has come. Some tests kill or
 * freeze the server midway, and time limits bound how long the player may take to react.
 */
#include "ChildProcess.h"
#include "SoundServer.h"
#include "TestSound.h"
#include "TestSoundDevice.h"
#include "audio/PlayableWaveSignal.h"
#include "audio/PlaybackEndWaiter.h"
#include "audio/PlaybackStream.h"
#include "media/WaveSignal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <thread>

using namespace std::chrono_literals;
using testing::HasSubstr;

namespace {

using TClock = std::chrono::steady_clock;

// The division drops a remainder, so spans computed with this come out slightly short when the
// rate is not a multiple of 1000.
constexpr long kFramesPerMs = kTestRate / 1000;
constexpr auto kTimeout = 30s;
constexpr double kPi = 3.14159265358979323846;
// Every sound here stays below 2 kHz, where resampling to 48 kHz and back keeps it as it was.
constexpr double kAmplitude = 12000;

double MillisecondsSince(TClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(TClock::now() - start).count();
}

std::vector<short> SamplesOf(const WaveSignal& sound)
{
    return {sound.Samples(), sound.Samples() + sound.SampleCount()};
}

// A tone gliding up from startHz by slopeHz every second: no stretch of it recurs, and it
// moves smoothly from sample to sample.
std::vector<short> Glide(double seconds, double startHz, double slopeHz, double phase = 0)
{
    std::vector<short> samples(static_cast<std::size_t>(seconds * kTestRate));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / kTestRate;
        // The phase is the integral of the frequency startHz + slopeHz * t, hence the half in the
        // squared term. Glide(3, 200, 300) climbs to 200 + 300 * 3 = 1100 Hz.
        samples[i] = static_cast<short>(std::lround(kAmplitude * std::sin(2 * kPi * (startHz * t + slopeHz * t * t / 2) + phase)));
    }
    return samples;
}

void FillGlide(WaveSignal& sound, double seconds, double startHz)
{
    const std::vector<short> samples = Glide(seconds, startHz, 300);
    std::vector<float> values(samples.begin(), samples.end());
    // A failed assertion returns from this helper alone, and the calling test runs on.
    ASSERT_TRUE(sound.SetLength(static_cast<int>(values.size())));
    ASSERT_TRUE(sound.FillFromFloats(values.data(), kTestRate, 1));
}

PlaybackSound Shared(const std::vector<short>& samples)
{
    // The copy gives the returned sound a block that it owns, so it can outlast the vector. One
    // sample is counted as one frame, which holds for mono.
    std::shared_ptr<short[]> copy(new short[samples.size()]);
    std::copy(samples.begin(), samples.end(), copy.get());
    return {copy, static_cast<long>(samples.size())};
}

// Goes from newline to newline and compares at the start of each line. A last line without a
// newline counts too: "Sound output: a\nSound output: b" holds 2 lines starting with "Sound
// output: ".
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

// The condition is tested before the clock, so it is tried at least once even with a timeout of
// zero, and again after the last sleep. The 2 ms pause delays when a change is noticed, which adds
// a little to the times measured around a call.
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

// Sets an environment variable for the rest of the scope.
struct ScopedVariable {
    ScopedVariable(const char* name, const char* value) : Name(name) { setenv(name, value, 1); }
    ~ScopedVariable() { unsetenv(Name); }
    // The pointer is kept, not a copy of the text, so the name has to outlive the object; a string
    // literal does.
    const char* Name;
};

class ServerTest : public testing::Test {
protected:
    // An exception from the start becomes a test failure that carries its reason. FAIL and
    // ASSERT_TRUE return from this function alone: called from SetUp, that keeps the test body
    // from running, while a test that calls this directly goes on after a failure.
    void StartServer(ServerRoute route)
    {
        m_pServer = std::make_unique<SoundServer>(route);
        try {
            m_pServer->Start();
        } catch (const std::exception& error) {
            FAIL() << "the sound server cannot start on this machine: " << error.what();
        }
        ASSERT_TRUE(m_pServer->StartRecording()) << "the sink's monitor cannot be recorded";
    }

    // A picture of random colours in every column, so that the whole sound is loud; with a
    // note step of 2 its tones lie below 600 Hz.
    std::string MakeNoisePicture() const
    {
        const std::string path = m_pServer->Directory() + "/noise.bmp";
        // The fixed seed makes the random picture repeatable, so the rounds of a test work on the
        // same sound.
        ChildProcess convert("convert", {"-seed", "7", "-size", "48x16", "xc:", "+noise", "Random", "-type",
                                         "TrueColor", path},
                             m_pServer->Directory());
        EXPECT_EQ(convert.Wait(), 0) << convert.Stderr();
        return path;
    }

    // Returns while the program is still running, so that the caller can disturb it midway.
    // Successive runs on one server write to the same sound.wav, so it has to be read before the
    // next run.
    std::unique_ptr<ChildProcess> StartConvert(const std::string& picture, const std::string& seconds) const
    {
        return std::make_unique<ChildProcess>(
            SONOPIX_CONVERT_PROGRAM,
            std::vector<std::string>{picture, "-o", m_pServer->Directory() + "/sound.wav", "--note-step", "2",
                                     "--duration", seconds, "--play"},
            m_pServer->Directory());
    }

    // Until the recording has gone on for a while past the sound's start.
    bool WaitUntilHeard(std::chrono::milliseconds playing)
    {
        // Measures how much the recording grows from this call on, not what is in it: 700 ms means
        // 700 * kFramesPerMs more frames. The sound has to be much longer than that for the caller
        // to be sure of acting in its middle.
        const long before = m_pServer->RecordedFrames();
        return WaitUntil([&] { return m_pServer->RecordedFrames() > before + playing.count() * kFramesPerMs; }, kTimeout);
    }

    std::unique_ptr<SoundServer> m_pServer;
};

class ServerPlaybackTest : public ServerTest, public testing::WithParamInterface<ServerRoute> {
protected:
    void SetUp() override { StartServer(GetParam()); }
};

TEST_P(ServerPlaybackTest, ConvertedSoundsPlayWholeAndPlayReturnsSoonAfterTheirEndTenTimesInARow)
{
    const std::string picture = MakeNoisePicture();
    for (int round = 1; round <= 10; ++round) {
        for (const char* seconds : {"2", "0.3", "0.05"}) {
            SCOPED_TRACE(std::string(seconds) + " s, round " + std::to_string(round));
            // The rounds play the same picture, so a search through the whole recording could find
            // an earlier round's sound. Searching from this mark on keeps the rounds apart.
            const long recordedBefore = m_pServer->RecordedFrames();
            std::unique_ptr<ChildProcess> convert = StartConvert(picture, seconds);
            ASSERT_EQ(convert->Wait(), 0) << convert->Stderr();
            // Read before the recording is copied, so that the time for copying does not count as
            // lateness.
            const long recordedAtExit = m_pServer->RecordedFrames() - recordedBefore;
            const std::vector<short> recording = m_pServer->RecordingFrom(recordedBefore);
            const std::vector<short> written = SamplesOfWaveFile(m_pServer->Directory() + "/sound.wav");
            ASSERT_FALSE(written.empty());

            const long start = FindWholeSound(recording, written);
            ASSERT_GE(start, 0) << "heard " << MatchingPrefix(recording, FindSoundStart(recording, written), written)
                                << " of " << written.size() << " samples";
            // Frames recorded between the sound's last sample and the program's exit. If the sound
            // starts at frame 1000, has 5000 samples, and 8000 frames are there at the exit, the
            // program was 2000 frames late.
            const double lateMs = double(recordedAtExit - (start + long(written.size()))) / kFramesPerMs;
            if (round == 1)
                std::cout << NameOf(GetParam()) << ": " << seconds << " s sound, the program ended " << lateMs
                          << " ms after the end was recorded\n";
            EXPECT_LE(lateMs, 150);
        }
    }
}

TEST_P(ServerPlaybackTest, StopMidwayReleasesTheStreamAndTheNextPlayIsHeardWhole)
{
    PlayableWaveSignal first;
    PlayableWaveSignal second;
    FillGlide(first, 20, 100);
    FillGlide(second, 0.3, 1000);
    PlaybackEndWaiter done;
    // The guards are declared after the waiter and so destroyed before it: when an assertion
    // leaves the test early, the listener still exists while they do their work.
    StopGuard stopFirst{first};
    StopGuard stopSecond{second};

    ASSERT_TRUE(first.Play(&done));
    ASSERT_TRUE(WaitUntilHeard(700ms));
    const auto stopAt = TClock::now();
    first.Stop();
    EXPECT_LT(MillisecondsSince(stopAt), 200);
    EXPECT_TRUE(WaitUntil([&] { return m_pServer->StreamCount() == 0; }, 2000ms)) << "the stream is still there";
    EXPECT_FALSE(first.PlaybackFailed());

    ASSERT_TRUE(second.Play(&done));
    const std::optional<PlaybackEnd> end = done.WaitForEnd(5s);
    ASSERT_TRUE(end);
    EXPECT_TRUE(second.Finish(*end));
    // One waiter serves both sounds, so an end told for the stopped one would raise this count to
    // 2.
    EXPECT_EQ(done.EndCount(), 1) << "the stopped playing told no end";
    EXPECT_TRUE(WaitUntil([&] { return m_pServer->StreamCount() == 0; }, 2000ms)) << "the stream is still there";

    const std::vector<short> recording = m_pServer->StopRecording();
    const std::vector<short> firstSamples = SamplesOf(first);
    const long firstStart = FindSoundStart(recording, firstSamples);
    ASSERT_GE(firstStart, 0);
    const long heard = MatchingPrefix(recording, firstStart, firstSamples);
    // Part of the 700 ms waited for can pass before the first sample is heard, so the lower bound
    // is less than that. The upper bound, 5 s out of 20, shows that the stop cut the sound short.
    EXPECT_GT(heard, 400 * kFramesPerMs);
    EXPECT_LT(heard, 5 * kTestRate);
    // An earlier place would mean that the two sounds overlapped.
    EXPECT_GE(FindWholeSound(recording, SamplesOf(second)), firstStart + heard);
}

// The new sound is heard from the very sample the old one would have played next, and the
// change makes no step larger than the tones' own from sample to sample.
TEST_P(ServerPlaybackTest, AReplacementMidPlayContinuesAtTheSameSampleWithoutAClick)
{
    const std::vector<short> first = Glide(3, 200, 300);
    // Another start, slope and phase keep this tone unlike the first, so that matching against the
    // first breaks off where this one takes over.
    const std::vector<short> second = Glide(3, 500, 200, 2.0);
    PlaybackEndWaiter done;
    PlaybackStream::Opening opening = PlaybackStream::Create({kTestRate, 1, &done, {}});
    ASSERT_FALSE(opening.Error) << *opening.Error;
    std::unique_ptr<PlaybackStream> stream = std::move(opening.Stream);
    EXPECT_EQ(stream->Kind(), PlaybackStream::Backend::Pulse);
    stream->Play(Shared(first), 0, false);
    ASSERT_TRUE(WaitUntilHeard(700ms));
    const long before = stream->HeardFrame();
    stream->Replace(Shared(second));
    EXPECT_GE(stream->HeardFrame(), before) << "the position went back";
    const std::optional<PlaybackEnd> end = done.WaitForEnd(10s);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->What, PlaybackEnd::Kind::Played);
    stream.reset();

    const std::vector<short> recording = m_pServer->StopRecording();
    const long start = FindSoundStart(recording, first);
    ASSERT_GE(start, 0);
    // A replacement keeps the frame count, so sample i of either sound belongs at recording[start
    // + i]. The length of the match with the first sound therefore gives the place of the change,
    // and the second sound is compared at that same offset instead of being searched for: one
    // found a few samples off would be a jump in time.
    const long switched = MatchingPrefix(recording, start, first);
    EXPECT_GT(switched, 500 * kFramesPerMs);
    EXPECT_LT(switched, 1500 * kFramesPerMs);
    // Past the block of the change and the crossfade, the new sound from the same sample on.
    const long resumed = switched + kMatchBlock * 3;
    const std::vector<short> rest(second.begin() + resumed, second.end());
    EXPECT_EQ(MatchingPrefix(recording, start + resumed, rest), long(rest.size()));
    // The steps around the change against those of the tones just before and after it, as
    // recorded (a server may scale the sound).
    const auto largestStep = [&](long from, long to) {
        // Reads one sample before its first index. A change heard later than 500 ms leaves room
        // for the 150 ms examined ahead of it.
        int largest = 0;
        for (long i = start + from; i < start + to; ++i)
            largest = std::max(largest, std::abs(recording[i] - recording[i - 1]));
        return largest;
    };
    const long window = 50 * kFramesPerMs;
    // Compares the 50 ms on either side of the change with the 100 ms beyond them, before and
    // after. If the largest step there is 1000, the one at the change may be at most 1199.
    const int around = largestStep(switched - window, switched + window);
    const int beside = std::max(largestStep(switched - 3 * window, switched - window),
                                largestStep(switched + window, switched + 3 * window));
    EXPECT_LT(around, beside * 6 / 5) << "the change clicks";
}

TEST_P(ServerPlaybackTest, AServerKilledOrFrozenMidwayEndsThePlayingProgramWithOneLine)
{
    struct Case {
        const char* Name;
        void (SoundServer::*Fault)();
        const char* Line;
    };
    const Case cases[] = {
        {"killed", &SoundServer::Kill, "Sound output: playback stopped: the sound server or the sound device stopped working"},
        {"frozen", &SoundServer::Freeze,
         "Sound output: playback stopped: the sound server or the sound device stopped answering"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The first case uses the server from SetUp. The reset at the end of a round discards the
        // server with its fault, so the next case starts a fresh one, and the picture is made anew
        // in that server's directory.
        if (!m_pServer)
            StartServer(GetParam());
        std::unique_ptr<ChildProcess> convert = StartConvert(MakeNoisePicture(), "20");
        ASSERT_TRUE(WaitUntilHeard(500ms));
        (m_pServer.get()->*c.Fault)();
        const auto faultAt = TClock::now();

        // Waits far longer than the limit checked next, so that a program that ends late can be
        // told from one that does not end.
        EXPECT_TRUE(WaitUntil([&] { return !convert->Running(); }, 3000ms));
        EXPECT_LT(MillisecondsSince(faultAt), 250);
        EXPECT_EQ(convert->Wait(), 1);
        const std::string errors = convert->Stderr();
        EXPECT_EQ(LinesStartingWith(errors, "Sound output: "), 1) << errors;
        EXPECT_THAT(errors, HasSubstr(c.Line));
        EXPECT_LT(convert->CpuSeconds(), 1.0) << "the program spun";
        m_pServer.reset();
    }
}

TEST_P(ServerPlaybackTest, CtrlCStopAndPlayReturnPromptlyWhileTheServerIsFrozen)
{
    const std::string picture = MakeNoisePicture();
    {
        SCOPED_TRACE("Ctrl-C while playing");
        std::unique_ptr<ChildProcess> convert = StartConvert(picture, "20");
        ASSERT_TRUE(WaitUntilHeard(500ms));
        m_pServer->Freeze();
        // This pause has to stay short: the program ends by itself with status 1 once it notices
        // the frozen server, which the test above lets take up to 250 ms. The interrupt must come
        // first to give 130.
        std::this_thread::sleep_for(50ms);
        const auto interruptedAt = TClock::now();
        convert->Interrupt();
        EXPECT_TRUE(WaitUntil([&] { return !convert->Running(); }, 3000ms));
        EXPECT_LT(MillisecondsSince(interruptedAt), 200);
        // 130 is 128 + 2, the status shells give for a program ended by SIGINT. The empty error
        // output shows that an interrupt is not reported as a playback failure.
        EXPECT_EQ(convert->Wait(), 130) << convert->Stderr();
        EXPECT_EQ(convert->Stderr(), "");
        // Each block thaws the server at its end, because the next one needs it working or freezes
        // it anew.
        m_pServer->Thaw();
    }
    {
        SCOPED_TRACE("Ctrl-C while the output opens");
        m_pServer->Freeze();
        std::unique_ptr<ChildProcess> convert = StartConvert(picture, "2");
        // The message tells that the sound file is done and the output comes next. Interrupting
        // earlier would test the conversion instead of the opening.
        ASSERT_TRUE(WaitUntil([&] { return convert->Stdout().find("Wrote ") != std::string::npos; }, 10000ms));
        std::this_thread::sleep_for(300ms); // into the wait for the server
        // Still running means that the opening has neither failed nor given up yet, so the
        // interrupt meets it while it waits.
        ASSERT_TRUE(convert->Running());
        const auto interruptedAt = TClock::now();
        convert->Interrupt();
        EXPECT_TRUE(WaitUntil([&] { return !convert->Running(); }, 3000ms));
        EXPECT_LT(MillisecondsSince(interruptedAt), 200);
        EXPECT_EQ(convert->Wait(), 130) << convert->Stderr();
        EXPECT_EQ(convert->Stderr(), "");
        m_pServer->Thaw();
    }
    {
        SCOPED_TRACE("Stop");
        PlayableWaveSignal sound;
        FillGlide(sound, 20, 100);
        PlaybackEndWaiter done;
        StopGuard stop{sound};
        ASSERT_TRUE(sound.Play(&done));
        ASSERT_TRUE(WaitUntilHeard(500ms));
        m_pServer->Freeze();
        std::this_thread::sleep_for(50ms);
        const auto stopAt = TClock::now();
        sound.Stop();
        EXPECT_LT(MillisecondsSince(stopAt), 200);
        EXPECT_FALSE(sound.IsPlaying());
        m_pServer->Thaw();
    }
    {
        SCOPED_TRACE("Play");
        PlayableWaveSignal sound;
        FillGlide(sound, 2, 100);
        PlaybackEndWaiter done;
        StopGuard stop{sound};
        // Frozen before Play, unlike in the block above, so that it is the opening that meets the
        // silent server. Play has to give up by itself and return false, with one line on the
        // error output.
        m_pServer->Freeze();
        testing::internal::CaptureStderr();
        const auto playAt = TClock::now();
        EXPECT_FALSE(sound.Play(&done));
        EXPECT_LT(MillisecondsSince(playAt), 2500);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(errors, "Sound output: the sound server does not answer\n");
        m_pServer->Thaw();
    }
}

// Runs the TEST_P tests above once for each of the three routes. The returned name becomes part of
// the test's name, so it has to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Servers, ServerPlaybackTest,
                         testing::Values(ServerRoute::PulseAudio, ServerRoute::PulseAudio48k, ServerRoute::PipeWire),
                         [](const testing::TestParamInfo<ServerRoute>& info) { return NameOf(info.param); });

// The output looks for a server at every Play, so one started meanwhile is found.
TEST_F(ServerTest, AServerStartedAfterAFailedPlayIsUsedAtTheNextPlay)
{
    // Constructed but not started, so the first Play finds no server running. The same sound and
    // waiter serve the second Play, which shows that a failed one leaves them usable.
    SoundServer missing(ServerRoute::PulseAudio);
    PlayableWaveSignal sound;
    FillGlide(sound, 0.3, 300);
    PlaybackEndWaiter done;
    StopGuard stop{sound};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(sound.Play(&done));
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("the sound server is not running"));

    StartServer(ServerRoute::PulseAudio);
    ASSERT_TRUE(sound.Play(&done));
    const std::optional<PlaybackEnd> end = done.WaitForEnd(5s);
    ASSERT_TRUE(end);
    EXPECT_TRUE(sound.Finish(*end));
    EXPECT_GE(FindWholeSound(m_pServer->StopRecording(), SamplesOf(sound)), 0);
}

// SONOPIX_AUDIO picks the output, whatever runs: with ALSA's default device writing into a file
// beside a running server, what is played shows which way it went.
TEST_F(ServerTest, TheEnvironmentChoosesTheOutputAndAMissingChoiceIsNotReplaced)
{
    struct Case {
        const char* Name;
        const char* Choice; // null: not set
        bool ServerRuns;
        int Exit;
        bool OnServer;
        bool OnDevice;
        const char* Error;
    };
    const Case cases[] = {
        {"nothing chosen: the server", nullptr, true, 0, true, false, ""},
        {"nothing chosen, no server: ALSA", nullptr, false, 0, false, true, ""},
        {"ALSA chosen beside a server", "alsa", true, 0, false, true, ""},
        {"the server chosen", "pulse", true, 0, true, false, ""},
        {"the server chosen, none runs", "pulse", false, 1, false, false,
         "Sound output: the sound server is not running\n"},
        {"an unknown choice", "oss", true, 1, false, false,
         "Sound output: SONOPIX_AUDIO is \"oss\"; it may be \"pulse\" or \"alsa\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Assigning a new server would construct it before the old one is destroyed; the reset
        // makes sure the old one is gone first.
        m_pServer.reset();
        if (c.ServerRuns)
            StartServer(ServerRoute::PulseAudio);
        else
            m_pServer = std::make_unique<SoundServer>(ServerRoute::PulseAudio);
        TestSoundDevice device(TestSoundDevice::Output::File);
        // Set before the child starts, so that the child can inherit it, and removed at the end of
        // the round. A null pointer stands for a case that leaves the variable unset.
        std::unique_ptr<ScopedVariable> choice = c.Choice ? std::make_unique<ScopedVariable>("SONOPIX_AUDIO", c.Choice) : nullptr;
        ChildProcess convert(SONOPIX_CONVERT_PROGRAM,
                             {SONOPIX_EXAMPLE_PICTURE, "-o", device.Directory() + "/sound.wav", "--note-step", "2",
                              "--duration", "0.3", "--play"},
                             device.Directory());
        EXPECT_EQ(convert.Wait(), c.Exit);
        const std::string errors = convert.Stderr();
        if (c.Exit != 0) {
            EXPECT_THAT(errors, HasSubstr(c.Error));
            EXPECT_EQ(LinesStartingWith(errors, "Sound output: "), 1) << errors;
        } else {
            EXPECT_EQ(errors, "");
        }
        const std::vector<short> written = SamplesOfWaveFile(device.Directory() + "/sound.wav");
        const std::vector<std::uint8_t> received = device.Received();
        std::vector<short> onDevice(received.size() / sizeof(short));
        // memcpy must not be given a null pointer even for zero bytes, and an empty vector may
        // return one.
        if (!onDevice.empty())
            std::memcpy(onDevice.data(), received.data(), onDevice.size() * sizeof(short));
        // The device must hold exactly the samples of the wave file, or something else where
        // OnDevice is false. An empty device file counts as something else because the program
        // writes sound.wav even when playing fails.
        EXPECT_EQ(onDevice == written, c.OnDevice);
        // A server that was not started has no recording to search.
        if (c.ServerRuns) {
            EXPECT_EQ(FindWholeSound(m_pServer->StopRecording(), written) >= 0, c.OnServer);
        }
    }
}

} // namespace
