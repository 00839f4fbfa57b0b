/*
 * Runs the converter as a child process with --play and compares what the sound device received
 * with the samples in the WAV file it wrote. The device takes one of three forms: a file that
 * keeps the whole sound, a missing device, or a pipe whose slow reader leaves time to interrupt
 * the playback. The child's exit status and stderr tell how each run ended.
 */
#include "ChildProcess.h"
#include "FifoReader.h"
#include "TestSoundDevice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>

using namespace std::chrono_literals;
using testing::HasSubstr;

namespace {

constexpr auto kTimeout = 60s;
// A WAV file as the program writes it: a 44-byte header, then the samples.
constexpr std::size_t kWaveHeaderBytes = 44;

std::vector<std::uint8_t> SamplesOfWaveFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // A missing or cut-off file gives no samples, which the tests take as no sound written.
    if (bytes.size() < kWaveHeaderBytes)
        return {};
    return {bytes.begin() + kWaveHeaderBytes, bytes.end()};
}

std::vector<std::string> ConvertArguments(const TestSoundDevice& device, const char* seconds)
{
    return {SONOPIX_EXAMPLE_PICTURE, "-o", device.Directory() + "/sound.wav", "--duration", seconds, "--play"};
}

TEST(ConvertPlayTest, PlayAfterWritingPlaysTheWrittenSoundToItsEnd)
{
    TestSoundDevice device(TestSoundDevice::Output::File);
    ChildProcess convert(SONOPIX_CONVERT_PROGRAM, ConvertArguments(device, "0.3"), device.Directory());

    EXPECT_EQ(convert.Wait(), 0) << convert.Stderr();
    const std::vector<std::uint8_t> written = SamplesOfWaveFile(device.Directory() + "/sound.wav");
    EXPECT_FALSE(written.empty());
    EXPECT_EQ(device.Received(), written);
}

TEST(ConvertPlayTest, WithoutAUsableDeviceTheFileIsWrittenAndTheProgramSaysWhyItDidNotPlay)
{
    TestSoundDevice device(TestSoundDevice::Output::Missing);
    ChildProcess convert(SONOPIX_CONVERT_PROGRAM, ConvertArguments(device, "0.3"), device.Directory());

    EXPECT_EQ(convert.Wait(), 1);
    const std::string errors = convert.Stderr();
    EXPECT_THAT(errors, HasSubstr("Sound output: cannot open the \"default\" device"));
    EXPECT_THAT(errors, HasSubstr("the sound was written but could not be played"));
    EXPECT_FALSE(SamplesOfWaveFile(device.Directory() + "/sound.wav").empty());
}

TEST(ConvertPlayTest, CtrlCWhilePlayingSilencesTheSoundAndEndsTheProgram)
{
    // A spawned program starts out ignoring the signals ignored here, so a write into a pipe
    // without a reader fails with an error in both processes instead of ending them.
    signal(SIGPIPE, SIG_IGN);
    TestSoundDevice device(TestSoundDevice::Output::Fifo);
    FifoReader reader(device.OutputPath());
    ChildProcess convert(SONOPIX_CONVERT_PROGRAM, ConvertArguments(device, "20"), device.Directory());

    // At 88200 bytes a second, 20000 bytes are about 0.23 s of the 20 s sound, so the interrupt
    // comes well before the end.
    ASSERT_TRUE(reader.WaitForBytes(20000, kTimeout)) << convert.Stderr();
    convert.Interrupt();
    // 130 is 128 plus 2, the number of SIGINT. The program must exit by itself with it, since a
    // death by the signal would give -1.
    EXPECT_EQ(convert.Wait(), 130) << convert.Stderr();
    ASSERT_TRUE(reader.WaitForEnd(kTimeout));
    const std::vector<std::uint8_t> written = SamplesOfWaveFile(device.Directory() + "/sound.wav");
    const std::vector<std::uint8_t> played = reader.Received();
    EXPECT_LT(played.size(), written.size());
    EXPECT_TRUE(std::equal(played.begin(), played.end(), written.begin()));
}

} // namespace
