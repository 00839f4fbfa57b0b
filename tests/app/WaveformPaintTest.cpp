#include "app/TWaveformView.h"
#include "core/TColor.h"
#include "media/WaveSignal.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <memory>
#include <numeric>
#include <vector>

namespace {

constexpr int kWidth = 319;
constexpr int kHeight = 220;

// A picture's pixel as a colour of the program.
class Picture {
public:
    Picture() : m_Image(kWidth, kHeight, QImage::Format_RGB32) { m_Image.fill(Qt::black); }

    TColor Pixel(int x, int y) const
    {
        const QRgb c = m_Image.pixel(x, y);
        return MakeColor(qRed(c), qGreen(c), qBlue(c));
    }
    QImage& Image() { return m_Image; }

private:
    QImage m_Image;
};

// A sound painted on the 319 x 220 picture of the window's waveform area.
class WaveDraw : public testing::Test {
protected:
    void Fill(const std::vector<short>& samples, int channels = 1)
    {
        m_Samples = samples;
        m_Shown = {m_Samples.data(), static_cast<int>(m_Samples.size()), channels};
    }

    void Draw(QRect area = QRect(0, 0, kWidth, kHeight))
    {
        QPainter painter(&m_Bitmap.Image());
        PaintWaveform(painter, area, m_Shown);
    }

    int BlueInColumn(int x) const
    {
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            n += m_Bitmap.Pixel(x, y) == kBlue;
        return n;
    }

    std::vector<int> BlueRows(int x) const
    {
        std::vector<int> rows;
        for (int y = 0; y < kHeight; ++y) {
            if (m_Bitmap.Pixel(x, y) == kBlue)
                rows.push_back(y);
        }
        return rows;
    }

    int BlueOffRow(int row) const
    {
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                n += y != row && m_Bitmap.Pixel(x, y) == kBlue;
        return n;
    }

    Picture m_Bitmap;
    std::vector<short> m_Samples;
    WaveformSamples m_Shown;
};

TEST_F(WaveDraw, FiveSecondsDrawOneStrokePerColumn)
{
    // spp = 220500 / 319 = 691.22: column 0 holds samples 0 to 690, column 1 starts at 691.
    std::vector<short> samples(220500, 0);
    samples[690] = 32767;
    samples[691] = -32768;
    samples[220499] = 32767;
    Fill(samples);
    Draw();

    for (int x = 0; x < kWidth; ++x) {
        SCOPED_TRACE(x);
        ASSERT_GE(BlueInColumn(x), 1);
    }
    // Column 0 runs from the top down to the zero row, which the stroke leaves out.
    EXPECT_EQ(m_Bitmap.Pixel(0, 0), kBlue);
    EXPECT_EQ(m_Bitmap.Pixel(0, 109), kBlue);
    EXPECT_EQ(m_Bitmap.Pixel(0, 150), kWhite);
    // Column 1 runs from the zero row to the bottom.
    EXPECT_EQ(m_Bitmap.Pixel(1, 50), kWhite);
    EXPECT_EQ(m_Bitmap.Pixel(1, 110), kBlue);
    EXPECT_EQ(m_Bitmap.Pixel(1, 219), kBlue);
    // The last sample lands in the last column.
    EXPECT_EQ(m_Bitmap.Pixel(318, 0), kBlue);
    // A silent column is one pixel on the middle row.
    EXPECT_EQ(BlueInColumn(2), 1);
    EXPECT_EQ(m_Bitmap.Pixel(2, 110), kBlue);
}

TEST_F(WaveDraw, ASoundPastABillionSamplesDrawsItsLastColumnsFromTheirOwnSamples)
{
    // 1.1 * 10^9 silent samples (2.2 GB, taken zeroed from the system and never written but
    // for one page), with one peak in the last column.
    constexpr int kCount = 1'100'000'000;
    const std::unique_ptr<short, decltype(&std::free)> samples(
        static_cast<short*>(std::calloc(kCount, sizeof(short))), &std::free);
    if (!samples)
        GTEST_SKIP() << "no memory for 2.2 GB of samples here";
    samples.get()[kCount - 1] = 32767;
    m_Shown = {samples.get(), kCount, 1};
    Draw();
    // The columns past 10^9 samples (from column 290 on) are silent but the last one.
    for (int x = 290; x < kWidth - 1; ++x) {
        SCOPED_TRACE(x);
        ASSERT_EQ(BlueInColumn(x), 1);
        ASSERT_EQ(m_Bitmap.Pixel(x, 110), kBlue);
    }
    EXPECT_EQ(m_Bitmap.Pixel(kWidth - 1, 0), kBlue);
    EXPECT_EQ(m_Bitmap.Pixel(kWidth - 1, 150), kWhite);
}

TEST_F(WaveDraw, AColumnOfEqualSamplesIsOnePixelOnItsRow)
{
    struct Case {
        short value;
        int row; // -1: just below the bottom edge, so nothing shows
    };
    const Case cases[] = {{0, 110}, {32767, 0}, {16384, 54}, {-16384, 165}, {-32768, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Fill(std::vector<short>(220500, c.value));
        Draw();
        EXPECT_EQ(BlueInColumn(100), c.row < 0 ? 0 : 1);
        if (c.row >= 0) {
            EXPECT_EQ(m_Bitmap.Pixel(100, c.row), kBlue);
        }
    }
}

TEST_F(WaveDraw, FewSamplesAreJoinedAndMarkedBelowAThirdOfAColumn)
{
    struct Case {
        int count;
        bool marked;
    };
    // 105 / 319 = 0.329 is below a third; 106 / 319 = 0.332 is not.
    const Case cases[] = {{319, false}, {106, false}, {105, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<short> samples(c.count, 0);
        Fill(samples);
        Draw();
        EXPECT_EQ(BlueOffRow(110) > 0, c.marked);
        // The white inside of the circles covers the line; without them it runs unbroken.
        if (!c.marked) {
            for (int x = 0; x < 300; ++x)
                ASSERT_EQ(m_Bitmap.Pixel(x, 110), kBlue) << "x = " << x;
        }
    }
}

TEST_F(WaveDraw, NoSamplesShowThePlaceholder)
{
    const auto expectPlaceholder = [this] {
        EXPECT_EQ(m_Bitmap.Pixel(200, 20), kGray);
        EXPECT_EQ(m_Bitmap.Pixel(0, 0), kBlack);
    };
    {
        SCOPED_TRACE("no buffer");
        Draw();
        expectPlaceholder();
    }
    {
        SCOPED_TRACE("no samples in a buffer");
        Fill({32767, 0});
        m_Shown.Count = 0;
        Draw();
        expectPlaceholder();
    }
}

TEST_F(WaveDraw, SamplesWithoutAFormatDrawAsOneChannel)
{
    // A sound object's buffer before its first fill.
    WaveSignal sound;
    ASSERT_TRUE(sound.SetLength(1000));
    m_Shown = {sound.Samples(), sound.SampleCount(), sound.Format().Channels};
    Draw();
    EXPECT_EQ(BlueInColumn(0), 1);
    EXPECT_EQ(BlueInColumn(318), 1);
}

TEST_F(WaveDraw, AStereoSoundShowsItsLeftChannelAboveItsRight)
{
    // 4380 frames: the left channel loud in the first, the right channel in the last.
    std::vector<float> frames(2 * 4380, 0.0f);
    frames[0] = 1.0f;
    frames[2 * 4379 + 1] = -1.0f;
    WaveSignal sound;
    ASSERT_TRUE(sound.SetLength(static_cast<int>(frames.size())));
    ASSERT_TRUE(sound.FillFromFloats(frames.data(), 44100, 2));
    m_Shown = {sound.Samples(), sound.SampleCount(), sound.Format().Channels};
    Draw();
    // The upper half (rows 0 to 109) is the left channel, its zero on row 55; the lower half
    // (rows 110 to 219) the right one, its zero on row 165. A stroke ends short of its last row.
    std::vector<int> first(56), last(55);
    std::iota(first.begin(), first.end() - 1, 0);
    first.back() = 165;
    last.front() = 55;
    std::iota(last.begin() + 1, last.end(), 165);
    EXPECT_EQ(BlueRows(0), first);
    EXPECT_EQ(BlueRows(318), last);
    // Every other column is silent: one pixel on each half's zero row.
    EXPECT_EQ(BlueInColumn(100), 2);
}

TEST_F(WaveDraw, AnAreaAwayFromTheOriginStartsWithTheFirstSample)
{
    std::vector<short> samples(4380, 0);
    samples[0] = 32767;
    samples[4379] = -32768;
    Fill(samples);
    Draw(QRect(100, 0, kWidth - 100, kHeight));

    EXPECT_EQ(m_Bitmap.Pixel(100, 0), kBlue);
    EXPECT_EQ(m_Bitmap.Pixel(318, 219), kBlue);
    EXPECT_EQ(BlueInColumn(99), 0);
    EXPECT_EQ(m_Bitmap.Pixel(99, 110), kBlack);
}

} // namespace
