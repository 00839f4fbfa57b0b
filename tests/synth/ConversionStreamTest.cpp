/*
 * Checks that ConversionStream, read in pieces, gives the same float bits as ConvertPicture
 * followed by FadeEnds. For each Case the test draws a picture and a table, WholeSound makes the
 * expected samples once, and Streamed reads a stream to its end, on one thread and on five, both
 * before and after Restart. A second test takes plans that are refused or hold no samples, for
 * which the stream must give no frames.
 */
#include "tests/support/AgreementPictures.h"

#include "core/TBitmap.h"
#include "core/TCanvas.h"
#include "palette/ColorTable.h"
#include "synth/ConversionStream.h"
#include "synth/ImageToSound.h"
#include "synth/SoundFinish.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// A picture with its table, as the converter holds them, and how the stream is read.
struct Case {
    const char* Name;
    int Width;
    int Height;
    double DurationS;
    double FadeMs = 0.0;
    int StopAfterColumn = -1; // ShouldStop says stop after this column; -1: never
    long long PieceFrames = 4096; // frames asked of each Next
    bool Voices = false;          // pans and timbres on some slots
    bool Stereo = false;
};

// Needs at least kColorTableSize colours. It draws from the caller's engine, so the table depends
// on all that was drawn before it.
ColorTable RandomTable(const std::vector<TColor>& colors, std::mt19937& random, const Case& c)
{
    ColorTable table;
    table.ColorCount = kColorTableSize;
    std::uniform_real_distribution<double> frequency(20.0, 30000.0);
    for (int slot = 0; slot < kColorTableSize; ++slot) {
        TColorTone& tone = table.Tones[slot];
        tone.Color = colors[slot];
        tone.Freq = frequency(random);
        tone.Enabled = random() % 8 != 0;
        // Slots 0, 3, 6 and so on take the timbres 0 to 4 in turn: slot 12 gets 4 and slot 15
        // starts again at 0.
        if (c.Voices && slot % 3 == 0)
            tone.Timbre = static_cast<ToneTimbre>(slot / 3 % 5);
        // Slots 1, 9, 17 and 25 go to one side, slots 5, 13, 21 and 29 further to the other. With
        // voices on as well, slots such as 9 have both a timbre and a pan.
        if (c.Stereo && slot % 4 == 1)
            tone.Pan = slot % 8 == 1 ? -0.6 : 0.9;
    }
    return table;
}

// The whole conversion's samples, faded as the converter fades them.
std::vector<float> WholeSound(const TBitmap& picture, const Case& c, const ColorTable& table, bool& stopped)
{
    int column = 0;
    ConversionCallbacks callbacks;
    callbacks.ShouldStop = [&] { return column++ == c.StopAfterColumn; };
    ConversionResult result = ConvertPicture(const_cast<TBitmap&>(picture).Canvas(), c.Width, c.Height, table,
                                             c.DurationS, 60.0, callbacks);
    EXPECT_TRUE(result.Ok()) << result.Error.value_or("");
    // The fade runs over the full length, after a stop too, so the stream has to place its closing
    // fade by the planned end and not by the column where it stopped.
    FadeEnds(result.Samples, result.Channels, c.FadeMs);
    stopped = result.Stopped;
    return result.Samples;
}

// Reads until Next makes no more frames. A frame holds one sample per channel, so 5000 frames in
// stereo need 10000 floats. The last piece may be short, so only the frames made are kept and not
// what an earlier piece left behind them.
std::vector<float> Streamed(ConversionStream& stream, const Case& c, const ConversionCallbacks& callbacks = {})
{
    std::vector<float> samples;
    std::vector<float> piece(static_cast<std::size_t>(c.PieceFrames * stream.Channels()));
    for (long long made; (made = stream.Next(piece.data(), c.PieceFrames, callbacks)) > 0;)
        samples.insert(samples.end(), piece.begin(), piece.begin() + made * stream.Channels());
    return samples;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Pieces of every size, across band edges (2048 columns) and column edges, with stops and
// fades, sines alone and voices in stereo: the stream's samples are the whole conversion's,
// bit for bit, in its first run and again after Restart, on one thread or several.
TEST(ConversionStreamTest, MakesTheWholeConversionsSamplesPieceByPiece)
{
    // The values after the duration are the fade, the stop column, the piece size, voices and
    // stereo. The last case has 2205 / 11 = 200 samples a column, 2200 frames in all, each from
    // its own call of Next.
    const Case cases[] = {
        {"sines, pieces of 4096", 300, 40, 3.0},
        {"sines, odd pieces across columns", 97, 31, 1.3, 0.0, -1, 1001},
        {"wider than a band of columns", 2300, 6, 2.0, 0.0, -1, 65536},
        {"two columns, one long span", 2, 20, 4.0, 0.0, -1, 7777},
        {"faded ends", 120, 30, 2.0, 250.0},
        {"a fade of more than half the sound", 40, 10, 0.2, 5000.0, -1, 333},
        {"stopped after column 37", 200, 25, 3.0, 20.0, 37},
        {"stopped at the first column", 50, 10, 1.0, 0.0, 0},
        {"timbres, mono", 150, 30, 2.0, 10.0, -1, 4096, true},
        {"timbres and pans, stereo, stopped", 180, 20, 2.0, 30.0, 90, 5000, true, true},
        {"pans alone, stereo pieces of one frame", 12, 8, 0.05, 0.0, -1, 1, false, true},
    };
    // One engine runs through all cases, so a case put in or taken out changes the pictures and
    // tables of those after it.
    std::mt19937 random(24);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<TColor> colors = RandomColors(36, random);
        colors.erase(colors.begin(), colors.begin() + 4);
        TBitmap picture;
        PaintPatches(picture, c.Width, c.Height, colors, static_cast<std::uint32_t>(random()));
        const ColorTable table = RandomTable(colors, random, c);
        bool wholeStopped = false;
        const std::vector<float> whole = WholeSound(picture, c, table, wholeStopped);

        for (int threads : {1, 5}) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            ConversionStream stream(picture, c.Width, c.Height, table, c.DurationS, 60.0, c.FadeMs, threads);
            int column = 0, begun = 0;
            ConversionCallbacks callbacks;
            callbacks.OnColumn = [&] { ++begun; };
            callbacks.ShouldStop = [&] { return column++ == c.StopAfterColumn; };
            EXPECT_TRUE(SameBits(Streamed(stream, c, callbacks), whole));
            EXPECT_EQ(stream.Stopped(), wholeStopped);
            // Columns count from 0, so a stop after column 37 means that 38 were begun.
            EXPECT_EQ(begun, c.StopAfterColumn >= 0 ? c.StopAfterColumn + 1 : c.Width);
            // The second run gets no callbacks and is still held against a whole that may have
            // been stopped, so the stream must remember over Restart where its first run ended.
            stream.Restart();
            EXPECT_TRUE(SameBits(Streamed(stream, c), whole)) << "after Restart";
        }
    }
}

// What the whole conversion refuses or leaves empty, the stream makes nothing of.
TEST(ConversionStreamTest, RefusedAndEmptySoundsGiveNoFrames)
{
    TBitmap picture(10, 4);
    ColorTable table;
    table.ColorCount = 1;
    table.Tones[0].Color = MakeColor(255, 0, 0);
    // Width is what the stream is told, while the bitmap stays 10 wide. In the last case 0.0001 s
    // is 4 samples for the 9 steps between 10 columns, so none for each: a valid plan without
    // frames, not a refusal.
    const struct {
        const char* Name;
        int Width;
        double DurationS;
        bool Ok;
    } cases[] = {
        {"one column", 1, 1.0, false},
        {"a negative duration", 10, -1.0, false},
        {"too short for a sample a column", 10, 0.0001, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ConversionStream stream(picture, c.Width, 4, table, c.DurationS, 60.0, 0.0);
        EXPECT_EQ(stream.Plan().Ok(), c.Ok);
        EXPECT_EQ(stream.Frames(), 0);
        float sample = 0.0f;
        EXPECT_EQ(stream.Next(&sample, 1), 0);
    }
}

} // namespace
