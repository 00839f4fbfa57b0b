// The resampler's own thread and the hand-off of its blocks to the encoder: every block whole
// and in order, a bounded few ahead, and either side's end (the encoder failing or taking no
// more, the source failing or throwing) ending both threads.

#include "formats/soundfile/BlockHandOff.h"
#include "formats/soundfile/ResamplingThread.h"
#include "formats/soundfile/SoundFileEncoder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <new>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kRoom = 3;

// Block i holds i + 1 copies of i.
std::vector<float> NumberedBlock(int i)
{
    return std::vector<float>(static_cast<std::size_t>(i % 50 + 1), static_cast<float>(i));
}

TEST(BlockHandOff, HandsEveryBlockWholeAndInOrderWithAFewAtMostAhead)
{
    constexpr int kBlocks = 5000;
    BlockHandOff handOff(kRoom);
    std::atomic<int> given = 0;
    std::thread giver([&] {
        for (int i = 0; i < kBlocks; ++i) {
            ASSERT_TRUE(handOff.Give(NumberedBlock(i)));
            ++given;
        }
        handOff.EndGiving();
    });
    int taken = 0;
    while (const std::optional<std::vector<float>> block = handOff.Take()) {
        // One more may have been given since the block was taken.
        EXPECT_LE(given - taken, static_cast<int>(kRoom) + 1);
        ASSERT_EQ(*block, NumberedBlock(taken));
        ++taken;
    }
    giver.join();
    EXPECT_EQ(taken, kBlocks);
    EXPECT_FALSE(handOff.Take());
}

TEST(BlockHandOff, ATakerThatTakesNoMoreFreesAGiverWaitingForRoom)
{
    BlockHandOff handOff(kRoom);
    int given = 0;
    std::thread giver([&] {
        while (handOff.Give(NumberedBlock(given)))
            ++given;
    });
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(handOff.Take(), NumberedBlock(i));
    handOff.EndTaking();
    giver.join();
    EXPECT_LE(given, 3 + static_cast<int>(kRoom));
}

constexpr int kRateHz = 44100;
constexpr int kOpusRateHz = 48000;

// A 1 kHz tone in stereo, its calls counted; fails at call failAt (from 0), or throws there.
struct ToneSource {
    int FailAt = -1;
    bool Throws = false;
    std::atomic<int> Calls = 0;
    std::size_t Done = 0;

    bool Fill(float* to, std::size_t items)
    {
        const int call = Calls++;
        if (call == FailAt && Throws)
            throw std::bad_alloc();
        if (call == FailAt)
            return false;
        for (std::size_t i = 0; i < items; ++i, ++Done)
            to[i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(Done / 2) / kRateHz));
        return true;
    }
};

ResamplingThread::FloatSource FillFrom(ToneSource& source)
{
    return [&source](float* to, std::size_t items) { return source.Fill(to, items); };
}

TEST(ResamplingThread, GivesTheWholeSoundAtTheNewRate)
{
    constexpr std::size_t kFrames = 3 * kRateHz + 17;
    ToneSource source;
    ResamplingThread resampled(FillFrom(source), kFrames, kRateHz, 2, kOpusRateHz);
    std::size_t items = 0;
    double peak = 0.0;
    while (const std::optional<std::vector<float>> block = resampled.Next()) {
        items += block->size();
        for (float value : *block)
            peak = std::max(peak, static_cast<double>(std::abs(value)));
    }
    EXPECT_TRUE(resampled.Complete());
    EXPECT_FALSE(resampled.Error());
    EXPECT_EQ(items % 2, 0u);
    EXPECT_NEAR(static_cast<double>(items / 2), kFrames * double(kOpusRateHz) / kRateHz, 1.0);
    EXPECT_NEAR(peak, 0.5, 0.01);
}

// The encoder failing midway (a full disk) or a stop of the caller: it takes no more while the
// resampler is ahead of it, and both threads end without the rest of the sound being read.
TEST(ResamplingThread, AnEncoderThatTakesNoMoreEndsTheThreadWhileItIsAhead)
{
    constexpr std::size_t kTenMinutes = 600 * kRateHz;
    ToneSource source;
    {
        ResamplingThread resampled(FillFrom(source), kTenMinutes, kRateHz, 2, kOpusRateHz);
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(resampled.Next());
    }
    EXPECT_LT(static_cast<std::size_t>(source.Calls) * 4096, kTenMinutes / 10);
}

TEST(ResamplingThread, ASourceThatFailsOrThrowsMidwayEndsTheBlocks)
{
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "throws" : "fails");
        ToneSource source;
        source.FailAt = 5;
        source.Throws = throws;
        ResamplingThread resampled(FillFrom(source), 60 * kRateHz, kRateHz, 2, kOpusRateHz);
        int blocks = 0;
        const auto drain = [&] {
            while (resampled.Next())
                ++blocks;
        };
        if (throws)
            EXPECT_THROW(drain(), std::bad_alloc);
        else
            drain();
        EXPECT_GT(blocks, 0);
        EXPECT_FALSE(resampled.Complete());
        EXPECT_FALSE(resampled.Error());
        EXPECT_EQ(source.Calls, 6);
    }
}

// Through the encoder: a source failing midway and a full disk each end the encoding with
// their error, and the resampler's thread with it.
TEST(ResamplingThread, AnOpusEncodingThatFailsMidwayGivesItsErrorAndEnds)
{
    constexpr long long kFrames = 60 * kRateHz;
    const int full = ::open("/dev/full", O_RDWR);
    ASSERT_GE(full, 0);
    ToneSource endless;
    const SampleSource<float> tone = [&endless](float* to, std::size_t items) { return endless.Fill(to, items); };
    const std::optional<FileEncodingError> diskFull =
        SoundFileEncoder::EncodeInto(full, SoundFileKind::OggOpus, tone, kFrames * 2, kRateHz, 2);
    ::close(full);
    ASSERT_TRUE(diskFull);
    ASSERT_TRUE(diskFull->Write);
    EXPECT_EQ(diskFull->Write->Number, ENOSPC);

    char path[] = "/tmp/sonopix-resampling-XXXXXX";
    const int file = ::mkstemp(path);
    ASSERT_GE(file, 0);
    ::unlink(path);
    ToneSource failing;
    failing.FailAt = 40;
    const SampleSource<float> failingTone = [&failing](float* to, std::size_t items) { return failing.Fill(to, items); };
    const std::optional<FileEncodingError> failed =
        SoundFileEncoder::EncodeInto(file, SoundFileKind::OggOpus, failingTone, kFrames * 2, kRateHz, 2);
    ::close(file);
    ASSERT_TRUE(failed);
    EXPECT_FALSE(failed->Write);
    EXPECT_EQ(failed->Message.rfind("cannot write Ogg Opus: ", 0), 0u) << failed->Message;
    EXPECT_EQ(failing.Calls, 41);
}

} // namespace
