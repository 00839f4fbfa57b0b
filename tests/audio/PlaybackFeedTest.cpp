/*
 * Pulls sounds out of a playback feed by hand, with no sound output involved: a test starts a
 * sound of numbered samples, asks for it in chunks, and compares what comes with the numbers that
 * belong at those places. Between two pulls it may replace the sound, jump or change the looping,
 * and the next pull shows the effect. The same numbering checks the way back, from a count of
 * produced frames to a frame of the sound. A pull that gives fewer frames than asked marks the
 * end.
 */
#include "audio/PlaybackFeed.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>
#include <vector>

namespace {

constexpr unsigned kRate = 44100;
// Taken from the stream's own crossfade length, so the expected values follow when that length
// changes.
constexpr long kFadeFrames = kRate * PlaybackStream::kCrossfadeMs / 1000;

// Frames numbered from base on, so that every frame shows where it came from.
PlaybackSound Counting(long frames, short base, unsigned channels = 1)
{
    // Holds frames * channels samples, while the returned length counts frames: in stereo, frame f
    // is base + 2f and base + 2f + 1. The sum has to stay within a short, or the numbers wrap and
    // no longer tell their place.
    std::shared_ptr<short[]> samples(new short[static_cast<std::size_t>(frames * channels)]);
    for (long i = 0; i < frames * static_cast<long>(channels); ++i)
        samples[i] = static_cast<short>(base + i);
    return {samples, frames};
}

// Pulls chunks until one comes short, or until at least most samples are there. The limit counts
// samples, not frames, and is looked at between whole chunks, so the result can run over it: chunk
// 256 and most 2000 give 8 * 256 = 2048. A looping sound has no short chunk and needs the limit to
// stop.
std::vector<short> ProduceAll(PlaybackFeed& feed, long chunk, long most = 1 << 20, unsigned channels = 1)
{
    std::vector<short> all;
    std::vector<short> buffer(static_cast<std::size_t>(chunk) * channels);
    while (static_cast<long>(all.size()) < most) {
        const long made = feed.Produce(buffer.data(), chunk);
        all.insert(all.end(), buffer.begin(), buffer.begin() + made * channels);
        if (made < chunk)
            break;
    }
    return all;
}

TEST(PlaybackFeedTest, TheSoundComesWholeFromItsFirstFrameInWhateverPiecesTheOutputAsksFor)
{
    struct Case {
        const char* Name;
        long Frames;
        long From;
        long Chunk;
        unsigned Channels;
    };
    const Case cases[] = {
        {"from the start, in pieces that do not divide it", 1000, 0, 333, 1},
        {"from the middle", 1000, 400, 64, 1},
        {"stereo frames stay whole", 500, 100, 7, 2},
        {"a start past the end plays nothing", 100, 500, 64, 1},
        {"an empty sound", 0, 0, 64, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PlaybackFeed feed(kRate, c.Channels);
        feed.Start(Counting(c.Frames, 0, c.Channels), c.From, false);
        const std::vector<short> made = ProduceAll(feed, c.Chunk, 1 << 20, c.Channels);
        // What is left after the start, clamped to nothing when the start lies past the end. The
        // stereo case leaves 500 - 100 = 400 frames, so 800 samples, numbered from 100 * 2 = 200.
        std::vector<short> expected(static_cast<std::size_t>(std::max(0L, c.Frames - c.From) * c.Channels));
        std::iota(expected.begin(), expected.end(), static_cast<short>(std::min(c.From, c.Frames) * c.Channels));
        EXPECT_EQ(made, expected);
        EXPECT_TRUE(feed.Finished());
        EXPECT_EQ(feed.SoundFrameAt(0), std::min(c.From, c.Frames));
        EXPECT_EQ(feed.SoundFrameAt(feed.Produced() + 50), c.Frames) << "heard past the end stays at the end";
    }
}

TEST(PlaybackFeedTest, ALoopStartsAgainAtFrameZeroAndTheFramesHeardMapBackIntoTheSound)
{
    PlaybackFeed feed(kRate, 1);
    feed.Start(Counting(100, 0), 60, true);
    const std::vector<short> made = ProduceAll(feed, 29, 290);
    ASSERT_EQ(made.size(), 290u);
    for (std::size_t i = 0; i < made.size(); ++i)
        ASSERT_EQ(made[i], static_cast<short>((60 + i) % 100)) << "at " << i;
    EXPECT_FALSE(feed.Finished());
    // Frames 60 to 99 are the first 40 produced, so count 39 falls on 99 and count 40 wraps to 0;
    // for 145, (60 + 145) % 100 = 5.
    EXPECT_EQ(feed.SoundFrameAt(39), 99);
    EXPECT_EQ(feed.SoundFrameAt(40), 0);
    EXPECT_EQ(feed.SoundFrameAt(145), 5);

    // After 290 frames the next one is (60 + 290) % 100 = 50, so the round under way has 50 frames
    // left, fewer than the 64 asked for.
    feed.SetLooping(false);
    const std::vector<short> rest = ProduceAll(feed, 64);
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest.back(), 99) << "the last round plays to the end, then the sound ends";
    EXPECT_TRUE(feed.Finished());
}

// The replacement takes over at the frame that would have come next, its weight growing over
// the crossfade; after it, the new sound plays on alone.
TEST(PlaybackFeedTest, AReplacementContinuesAtTheSameFrameCrossfaded)
{
    PlaybackFeed feed(kRate, 1);
    feed.Start(Counting(5000, 0), 0, false);
    std::vector<short> made = ProduceAll(feed, 1000, 1000);
    feed.Replace(Counting(5000, 10000));
    const std::vector<short> rest = ProduceAll(feed, 512);
    made.insert(made.end(), rest.begin(), rest.end());

    ASSERT_EQ(made.size(), 5000u);
    for (long i = 0; i < 1000; ++i)
        ASSERT_EQ(made[i], i);
    for (long i = 0; i < kFadeFrames; ++i) {
        const long frame = 1000 + i;
        // For a fade of n frames the weight runs from 1 / (n + 1) to n / (n + 1), so the fade
        // holds no pure old or new sample. The tolerance is the half unit that rounding to a whole
        // sample can cost, plus a little for the arithmetic.
        const double weight = double(i + 1) / (kFadeFrames + 1);
        EXPECT_NEAR(made[frame], (1 - weight) * frame + weight * (10000 + frame), 0.51) << "at " << frame;
    }
    for (long frame = 1000 + kFadeFrames; frame < 5000; ++frame)
        ASSERT_EQ(made[frame], 10000 + frame);
    EXPECT_EQ(feed.SoundFrameAt(3000), 3000) << "the frames count on through the replacement";
}

TEST(PlaybackFeedTest, AReplacementShorterThanThePlaceReachedFadesOutAndEndsOrLoopsBackToItsStart)
{
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "looping" : "once");
        PlaybackFeed feed(kRate, 1);
        feed.Start(Counting(5000, 1), 0, loop);
        ProduceAll(feed, 3000, 3000);
        feed.Replace(Counting(1000, 20000));
        const std::vector<short> rest = ProduceAll(feed, 100, 3000);
        // The old sound fades against the silence past the new one's end.
        ASSERT_GE(rest.size(), std::size_t(kFadeFrames));
        // The last fade frame still holds the old sound with weight 1 / (kFadeFrames + 1), so it
        // is close to zero but need not be zero.
        EXPECT_LT(std::abs(rest[kFadeFrames - 1]), 3000 / 10);
        if (loop) {
            ASSERT_GT(rest.size(), std::size_t(kFadeFrames));
            // The count has reached 3000 + kFadeFrames by now, yet the loop begins at frame 0
            // instead of wrapping that count into the new sound's 1000 frames.
            EXPECT_EQ(rest[kFadeFrames], 20000) << "the new sound's first frame";
        } else {
            EXPECT_EQ(rest.size(), std::size_t(kFadeFrames));
            EXPECT_TRUE(feed.Finished());
        }
    }
}

// A jump goes on in the same sound at another frame, crossfaded from the frame that would have
// come next; the frames heard count on from the new one.
TEST(PlaybackFeedTest, AJumpGoesOnFromItsFrameCrossfadedAndTheFramesHeardCountFromThere)
{
    struct Case {
        const char* Name;
        long To;
        bool Loop;
        long Resumes; // the frame of the sound after the crossfade; -1 when the sound has ended
    };
    const Case cases[] = {
        {"forward", 3000, false, 3000 + kFadeFrames},
        {"back", 200, false, 200 + kFadeFrames},
        {"to the last frame: fades out and ends", 4999, false, -1},
        {"past the end, looping: fades out and starts again", 9000, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PlaybackFeed feed(kRate, 1);
        feed.Start(Counting(5000, 0), 0, c.Loop);
        const std::vector<short> before = ProduceAll(feed, 1000, 1000);
        ASSERT_EQ(before.back(), 999);
        ASSERT_TRUE(feed.Jump(c.To));
        const std::vector<short> after = ProduceAll(feed, 256, 2000);
        ASSERT_GE(after.size(), std::size_t(kFadeFrames));
        for (long i = 0; i < kFadeFrames; ++i) {
            const double weight = double(i + 1) / (kFadeFrames + 1);
            // Places past the end count as silence during the fade, even in a loop: a jump to 4999
            // mixes in one real frame and then zeros.
            const long to = c.To + i < 5000 ? c.To + i : 0;
            EXPECT_NEAR(after[i], (1 - weight) * (1000 + i) + weight * to, 0.51) << "at " << i;
        }
        if (c.Resumes < 0) {
            EXPECT_EQ(after.size(), std::size_t(kFadeFrames));
            EXPECT_TRUE(feed.Finished());
            continue;
        }
        ASSERT_GT(after.size(), std::size_t(kFadeFrames + 10));
        EXPECT_EQ(after[kFadeFrames], c.Resumes);
        EXPECT_EQ(after[kFadeFrames + 10], c.Resumes + 10);
        // Frames produced before the jump keep their old meaning, since they may be heard after
        // the jump was asked for; later ones count from the jump's target.
        EXPECT_EQ(feed.SoundFrameAt(999), 999) << "heard before the jump";
        EXPECT_EQ(feed.SoundFrameAt(1000 + kFadeFrames + 10), c.Resumes + 10) << "heard after it";
    }
}

// A live change and a click that come together: the new sound plays from the clicked frame.
TEST(PlaybackFeedTest, AReplacementBeforeAJumpIsTakenPlaysFromTheJumpsFrame)
{
    for (const bool jumpFirst : {true, false}) {
        SCOPED_TRACE(jumpFirst ? "jump, then replacement" : "replacement, then jump");
        PlaybackFeed feed(kRate, 1);
        feed.Start(Counting(5000, 0), 0, false);
        ProduceAll(feed, 1000, 1000);
        if (jumpFirst)
            feed.Jump(3000);
        feed.Replace(Counting(5000, 10000));
        if (!jumpFirst)
            feed.Jump(3000);
        const std::vector<short> after = ProduceAll(feed, 256, 1000);
        ASSERT_GT(after.size(), std::size_t(kFadeFrames));
        // The jump sets the frame and the replacement the samples, and neither undoes the other
        // while both wait for the next pull. Hence 10000 + 3000, plus the frames used up by the
        // fade.
        EXPECT_EQ(after[kFadeFrames], 10000 + 3000 + kFadeFrames);
    }
}

TEST(PlaybackFeedTest, NothingIsProducedOrReplacedOnceTheSoundHasEndedOrBeenCleared)
{
    PlaybackFeed feed(kRate, 1);
    feed.Start(Counting(10, 0), 0, false);
    // The 10 frames fit into one pull of 64, which reaches the end. From then on a jump is refused
    // and a replacement does not revive the feed.
    ProduceAll(feed, 64);
    EXPECT_FALSE(feed.Jump(0));
    feed.Replace(Counting(100, 0));
    EXPECT_TRUE(ProduceAll(feed, 64).empty());

    // A loop does not end by itself, so it is Clear that finishes the feed here. It also drops the
    // position, giving -1 where a sound that played out stays at its end.
    feed.Start(Counting(100, 0), 0, true);
    feed.Clear();
    EXPECT_TRUE(feed.Finished());
    EXPECT_TRUE(ProduceAll(feed, 64).empty());
    EXPECT_EQ(feed.SoundFrameAt(0), -1);
}

} // namespace
