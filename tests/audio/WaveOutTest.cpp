/*
 * Tests TWaveOut through the real ALSA path, with a TestSoundDevice catching the bytes that would
 * have been heard. The usual course is Open, PrepareHeader, Write, a wait for the done message,
 * UnprepareHeader and Close, and the tests leave it at chosen points: pausing, resetting in
 * mid-play, skipping the preparation or asking for a format or device that cannot work. They check
 * the bytes received, the header's flags, the number of done messages, and that no thread or open
 * file stays behind.
 */
#include "FifoReader.h"
#include "TestSound.h"
#include "TestSoundDevice.h"
#include "audio/WaveOut.h"
#include "audio/WaveOutDoneEvent.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <vector>

using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::StartsWith;

namespace {

constexpr auto kTimeout = 20s;

// One frame is 2 bytes and one second 88200 bytes; the buffer sizes in the tests follow from this.
const TWaveOutFormat kMono16{kWaveOutFormatPcm, 1, 44100, 16};

// Bytes that differ from frame to frame, so that a dropped, repeated or shifted frame shows.
std::vector<std::uint8_t> CountingBytes(std::size_t count)
{
    std::vector<std::uint8_t> bytes(count);
    // The i / 251 term shifts the pattern as it goes. With i * 7 alone the bytes would repeat
    // after 256, and the loss of a whole block of that size would not show; with it, byte 0 is 0
    // but byte 256 is 1.
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return bytes;
}

TWaveOutHeader HeaderOver(const std::vector<std::uint8_t>& bytes)
{
    // The header points into the vector without copying it, so the vector must outlive the
    // header's use and must not be resized meanwhile.
    TWaveOutHeader header;
    header.Data = bytes.data();
    header.BufferLength = static_cast<std::uint32_t>(bytes.size());
    return header;
}

int LineCount(const std::string& text)
{
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Deletes a device that a failing test leaves open, before the buffer that it may still read.
struct DeviceGuard {
    // Open fills this pointer and a successful Close sets it back to null, which leaves the
    // destructor nothing to delete. Members of a test are destroyed in reverse order, so the guard
    // has to be declared after the bytes and the header.
    TWaveOut* Device = nullptr;
    ~DeviceGuard() { delete Device; }
};

class WaveOutTest : public testing::Test {
protected:
    TWaveOutDoneEvent m_Done;
};

struct PlayCase {
    const char* Name;
    TWaveOutFormat Format;
    std::size_t Bytes;
};

// Sizes are whole frames, as PrepareHeader refuses others: 8820 bytes are 4410 mono frames, and
// 30002 bytes are 15001 frames of two 8-bit channels. The empty buffer must still bring its done
// message.
const PlayCase kPlayCases[] = {
    {"one frame, far less than the device waits for before it starts", kMono16, 2},
    {"a tenth of a second", kMono16, 8820},
    {"many times what the device holds at once", kMono16, 400000},
    {"8-bit stereo at another rate", {kWaveOutFormatPcm, 2, 22050, 8}, 30002},
    {"an empty buffer", kMono16, 0},
};

TEST_F(WaveOutTest, ABufferReachesTheDeviceWholeAndInOrderBeforeItComesBackOnce)
{
    for (const PlayCase& c : kPlayCases) {
        SCOPED_TRACE(c.Name);
        TestSoundDevice device(TestSoundDevice::Output::File);
        const std::vector<std::uint8_t> bytes = CountingBytes(c.Bytes);
        TWaveOutHeader header = HeaderOver(bytes);
        // A new event for each case lets DoneCount() start from 0. It is read after Close, so a
        // second message sent on closing would be noticed.
        TWaveOutDoneEvent done;
        DeviceGuard wave;

        ASSERT_EQ(TWaveOut::Open(wave.Device, c.Format, &done), TWaveOutResult::Ok);
        ASSERT_EQ(wave.Device->PrepareHeader(header), TWaveOutResult::Ok);
        ASSERT_EQ(wave.Device->Write(header), TWaveOutResult::Ok);
        ASSERT_TRUE(done.WaitForDone(kTimeout));

        // The device is still open: the done message came after the last byte, not at closing.
        EXPECT_EQ(device.Received(), bytes);
        EXPECT_EQ(header.Flags & (kWaveHeaderDone | kWaveHeaderInQueue), kWaveHeaderDone);
        EXPECT_EQ(wave.Device->UnprepareHeader(header), TWaveOutResult::Ok);
        EXPECT_EQ(TWaveOut::Close(wave.Device), TWaveOutResult::Ok);
        EXPECT_EQ(wave.Device, nullptr);
        EXPECT_EQ(done.DoneCount(), 1);
        EXPECT_EQ(device.OpenCount(), 0);
    }
}

TEST_F(WaveOutTest, AnOpenDevicePlaysOneBufferAfterAnother)
{
    TestSoundDevice device(TestSoundDevice::Output::File);
    const std::vector<std::uint8_t> first = CountingBytes(10000);
    const std::vector<std::uint8_t> second(5000, 0x5A);
    TWaveOutHeader header = HeaderOver(first);
    DeviceGuard wave;
    ASSERT_EQ(TWaveOut::Open(wave.Device, kMono16, &m_Done), TWaveOutResult::Ok);
    ASSERT_EQ(wave.Device->PrepareHeader(header), TWaveOutResult::Ok);
    ASSERT_EQ(wave.Device->Write(header), TWaveOutResult::Ok);
    ASSERT_TRUE(m_Done.WaitForDone(kTimeout));

    // The header stays prepared while its data and length are exchanged, so the second Write goes
    // without another PrepareHeader. The wait above ensures that the device is finished with the
    // first buffer.
    header.Data = second.data();
    header.BufferLength = static_cast<std::uint32_t>(second.size());
    ASSERT_EQ(wave.Device->Write(header), TWaveOutResult::Ok);
    ASSERT_TRUE(m_Done.WaitForDone(kTimeout));

    std::vector<std::uint8_t> both = first;
    both.insert(both.end(), second.begin(), second.end());
    EXPECT_EQ(device.Received(), both);
}

TEST_F(WaveOutTest, APausedDeviceHoldsItsBufferUntilResetGivesItBack)
{
    TestSoundDevice device(TestSoundDevice::Output::File);
    const std::vector<std::uint8_t> bytes = CountingBytes(8820);
    TWaveOutHeader header = HeaderOver(bytes);
    TWaveOutHeader other = HeaderOver(bytes);
    DeviceGuard wave;
    ASSERT_EQ(TWaveOut::Open(wave.Device, kMono16, &m_Done), TWaveOutResult::Ok);
    // Pausing before the Write means that no byte can slip out first, which the empty output at
    // the end relies on.
    ASSERT_EQ(wave.Device->Pause(), TWaveOutResult::Ok);
    ASSERT_EQ(wave.Device->PrepareHeader(header), TWaveOutResult::Ok);
    ASSERT_EQ(wave.Device->PrepareHeader(other), TWaveOutResult::Ok);
    ASSERT_EQ(wave.Device->Write(header), TWaveOutResult::Ok);

    // This wait is meant to run out, so the test takes at least 300 ms.
    EXPECT_FALSE(m_Done.WaitForDone(300ms));
    // The other header is prepared too, so the refusal can be due just to the buffer that the
    // device still holds.
    EXPECT_EQ(wave.Device->Write(other), TWaveOutResult::StillPlaying);
    EXPECT_EQ(wave.Device->UnprepareHeader(header), TWaveOutResult::StillPlaying);
    EXPECT_EQ(TWaveOut::Close(wave.Device), TWaveOutResult::StillPlaying);
    // A refused Close must leave the pointer alone; the calls that follow go through it.
    ASSERT_NE(wave.Device, nullptr);

    EXPECT_EQ(wave.Device->BreakLoop(), TWaveOutResult::Ok);
    EXPECT_EQ(wave.Device->Reset(), TWaveOutResult::Ok);
    EXPECT_EQ(header.Flags & (kWaveHeaderDone | kWaveHeaderInQueue), kWaveHeaderDone);
    EXPECT_TRUE(m_Done.WaitForDone(kTimeout));
    EXPECT_TRUE(device.Received().empty());
    EXPECT_EQ(wave.Device->UnprepareHeader(header), TWaveOutResult::Ok);
    EXPECT_EQ(TWaveOut::Close(wave.Device), TWaveOutResult::Ok);
    EXPECT_EQ(m_Done.DoneCount(), 1);
}

TEST_F(WaveOutTest, ResetDuringPlaybackSilencesTheDeviceAndGivesTheBufferBackOnce)
{
    // By default, writing into a pipe that has lost its reader ends the whole process with
    // SIGPIPE; ignored, it is an ordinary write error.
    signal(SIGPIPE, SIG_IGN);
    TestSoundDevice device(TestSoundDevice::Output::Fifo);
    const std::vector<std::uint8_t> bytes = CountingBytes(20 * 88200); // 20 seconds
    TWaveOutHeader header = HeaderOver(bytes);
    FifoReader reader(device.OutputPath());
    DeviceGuard wave;
    // Both counts are taken with the reader in place and the device not yet open, so the reader's
    // own thread or descriptor is not mistaken for a leak.
    const int threadsBefore = ThreadCount();
    const int openBefore = device.OpenCount(); // the reader's end

    ASSERT_EQ(TWaveOut::Open(wave.Device, kMono16, &m_Done), TWaveOutResult::Ok);
    ASSERT_EQ(wave.Device->PrepareHeader(header), TWaveOutResult::Ok);
    ASSERT_EQ(wave.Device->Write(header), TWaveOutResult::Ok);
    // 20000 bytes are about 0.23 seconds of the 20, so Reset arrives while playback is under way
    // with most of the buffer unplayed.
    ASSERT_TRUE(reader.WaitForBytes(20000, kTimeout));
    EXPECT_EQ(wave.Device->Reset(), TWaveOutResult::Ok);
    EXPECT_EQ(header.Flags & (kWaveHeaderDone | kWaveHeaderInQueue), kWaveHeaderDone);
    EXPECT_EQ(wave.Device->UnprepareHeader(header), TWaveOutResult::Ok);
    EXPECT_EQ(TWaveOut::Close(wave.Device), TWaveOutResult::Ok);

    EXPECT_EQ(m_Done.DoneCount(), 1);
    EXPECT_TRUE(ThreadCountReturnsTo(threadsBefore));
    // A pipe ends for its reader once the last writer has closed it, so the bytes are compared
    // after the device has let go.
    ASSERT_TRUE(reader.WaitForEnd(kTimeout));
    const std::vector<std::uint8_t> received = reader.Received();
    EXPECT_LT(received.size(), bytes.size());
    EXPECT_TRUE(IsPrefixOf(received, bytes));
    EXPECT_EQ(device.OpenCount(), openBefore);
}

TEST_F(WaveOutTest, TheDeviceRefusesABufferThatIsUnpreparedOrEndsInsideAFrame)
{
    TestSoundDevice device(TestSoundDevice::Output::File);
    // Six bytes are one and a half frames of 16-bit stereo, at 4 bytes a frame.
    const std::vector<std::uint8_t> bytes = CountingBytes(6);
    TWaveOutHeader header = HeaderOver(bytes);
    DeviceGuard wave;
    ASSERT_EQ(TWaveOut::Open(wave.Device, {kWaveOutFormatPcm, 2, 44100, 16}, &m_Done), TWaveOutResult::Ok);

    // Write comes before PrepareHeader so that the missing preparation is what it reports, not the
    // odd length.
    EXPECT_EQ(wave.Device->Write(header), TWaveOutResult::Unprepared);
    testing::internal::CaptureStderr();
    EXPECT_EQ(wave.Device->PrepareHeader(header), TWaveOutResult::Error);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), StartsWith("Sound output: a buffer of 6 bytes"));
    EXPECT_EQ(header.Flags & kWaveHeaderPrepared, 0u);
    EXPECT_EQ(TWaveOut::Close(wave.Device), TWaveOutResult::Ok);
    EXPECT_EQ(m_Done.DoneCount(), 0);
}

struct FormatCase {
    const char* Name;
    TWaveOutFormat Format;
};

const FormatCase kRefusedFormats[] = {
    {"no format at all", {}},
    {"floating-point samples", {3, 1, 44100, 32}},
    {"no channel", {kWaveOutFormatPcm, 0, 44100, 16}},
    {"a rate of 0", {kWaveOutFormatPcm, 1, 0, 16}},
    {"12-bit samples", {kWaveOutFormatPcm, 1, 44100, 12}},
    {"24-bit samples", {kWaveOutFormatPcm, 1, 44100, 24}},
};

TEST_F(WaveOutTest, AFormatTheDeviceCannotPlayIsRefusedWithOneLineOnStderr)
{
    // The default device exists and works here, so a refusal comes from the format and not from a
    // failed opening.
    TestSoundDevice device(TestSoundDevice::Output::File);
    DeviceGuard wave;
    for (const FormatCase& c : kRefusedFormats) {
        SCOPED_TRACE(c.Name);
        testing::internal::CaptureStderr();
        EXPECT_EQ(TWaveOut::Open(wave.Device, c.Format, &m_Done), TWaveOutResult::BadFormat);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(wave.Device, nullptr);
        EXPECT_EQ(LineCount(errors), 1) << errors;
        EXPECT_THAT(errors, StartsWith("Sound output: cannot play"));
    }
}

TEST_F(WaveOutTest, AMissingDefaultDeviceFailsToOpenWithOneLineOnStderr)
{
    TestSoundDevice device(TestSoundDevice::Output::Missing);
    DeviceGuard wave;
    const int threadsBefore = ThreadCount();
    // alsa-lib prints its own messages to stderr unless told otherwise, so a count of one line
    // also shows that these are held back while the device's name still reaches the message.
    testing::internal::CaptureStderr();
    EXPECT_EQ(TWaveOut::Open(wave.Device, kMono16, &m_Done), TWaveOutResult::Error);
    const std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_EQ(wave.Device, nullptr);
    EXPECT_EQ(LineCount(errors), 1) << errors;
    EXPECT_THAT(errors, StartsWith("Sound output: cannot open the \"default\" device: "));
    EXPECT_THAT(errors, HasSubstr("nosuchdevice"));
    EXPECT_TRUE(ThreadCountReturnsTo(threadsBefore));
}

} // namespace
