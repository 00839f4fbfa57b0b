/*
 * Checks which pixels TCanvas sets in a TBitmap when it fills, draws lines and ellipses, stretches
 * a picture or is clipped. Each test draws on a small bitmap that starts out black, then collects
 * the pixels of one colour with PixelsOfColor or looks at single ones. Right and bottom edges and
 * the end points of lines are left out throughout, and the expected points rest on that.
 */
#include "platform/TBitmap.h"
#include "platform/TCanvas.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

using Points = std::set<std::pair<int, int>>;

// Gives a set of (x, y) pairs, so the order in which pixels were drawn does not matter for a
// comparison.
Points PixelsOfColor(const TBitmap& bitmap, TColor color)
{
    Points points;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            if (bitmap.Pixel(x, y) == color)
                points.insert({x, y});
    return points;
}

} // namespace

TEST(Canvas, FillRectLeavesOutTheRightAndBottomEdges)
{
    TBitmap bitmap(6, 6);
    TCanvas& canvas = bitmap.Canvas();
    canvas.Brush.Color = kWhite;
    // Left, top, right, bottom: columns 1 and 2, rows 2 to 4.
    canvas.FillRect({1, 2, 3, 5});
    EXPECT_EQ(PixelsOfColor(bitmap, kWhite), (Points{{1, 2}, {2, 2}, {1, 3}, {2, 3}, {1, 4}, {2, 4}}));
}

TEST(Canvas, LinesLeaveOutTheirEndPoint)
{
    struct Case {
        const char* name;
        int x0, y0, x1, y1;
        Points expected;
    } cases[] = {
        {"one step down sets one pixel", 2, 2, 2, 3, {{2, 2}}},
        {"a line to its own start sets nothing", 2, 2, 2, 2, {}},
        {"horizontal", 1, 1, 4, 1, {{1, 1}, {2, 1}, {3, 1}}},
        {"upwards", 3, 4, 3, 1, {{3, 4}, {3, 3}, {3, 2}}},
        {"diagonal", 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap bitmap(6, 6);
        TCanvas& canvas = bitmap.Canvas();
        canvas.Pen.Color = kBlue;
        canvas.MoveTo(c.x0, c.y0);
        canvas.LineTo(c.x1, c.y1);
        EXPECT_EQ(PixelsOfColor(bitmap, kBlue), c.expected);
        // The pen moves to the end point although that pixel is not set, so a following LineTo
        // starts there and sets it.
        EXPECT_EQ(canvas.PenX(), c.x1);
        EXPECT_EQ(canvas.PenY(), c.y1);
    }
}

TEST(Canvas, SmallEllipseIsAnOutlinedCircleInsideItsBox)
{
    TBitmap bitmap(12, 12);
    TCanvas& canvas = bitmap.Canvas();
    canvas.Brush.Color = kWhite;
    canvas.Pen.Color = kBlue;
    canvas.Ellipse(3, 3, 7, 7);
    const Points outline = PixelsOfColor(bitmap, kBlue);
    // Without this an ellipse that draws nothing would pass, as the loop would have no points to
    // check.
    ASSERT_FALSE(outline.empty());
    for (auto [x, y] : outline) {
        EXPECT_GE(x, 3);
        EXPECT_LT(x, 7);
        EXPECT_GE(y, 3);
        EXPECT_LT(y, 7);
    }
    EXPECT_EQ(bitmap.Pixel(0, 0), kBlack);
    // A larger one has a white inside.
    canvas.Ellipse(0, 0, 11, 11);
    // The box 0 to 11 covers columns 0 to 10, so column 5 is the middle: (5, 0) is the top of the
    // outline and (5, 5) the centre. The corner (0, 0) lies in the box but outside the curve.
    EXPECT_EQ(bitmap.Pixel(5, 5), kWhite);
    EXPECT_EQ(bitmap.Pixel(5, 0), kBlue);
    EXPECT_EQ(bitmap.Pixel(0, 0), kBlack);
}

TEST(Canvas, StretchDrawRepeatsNearestSourcePixels)
{
    TBitmap source(2, 1);
    source.SetPixel(0, 0, MakeColor(255, 0, 0));
    source.SetPixel(1, 0, MakeColor(0, 255, 0));
    TBitmap target(5, 3);
    // Two source pixels over four columns give two columns each, and the one source row fills rows
    // 1 and 2. Row 0 and column 4 are outside the target rectangle.
    target.Canvas().StretchDraw({0, 1, 4, 3}, source);
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(target.Pixel(x, 0), kBlack);
        for (int y = 1; y < 3; ++y)
            EXPECT_EQ(target.Pixel(x, y), x < 2 ? MakeColor(255, 0, 0) : MakeColor(0, 255, 0)) << x << "," << y;
    }
    EXPECT_EQ(target.Pixel(4, 1), kBlack);

    TBitmap single(1, 1, MakeColor(1, 2, 3));
    target.Canvas().StretchDraw(target.Canvas().ClipRect(), single);
    EXPECT_EQ(PixelsOfColor(target, MakeColor(1, 2, 3)).size(), 15u);
}

TEST(Canvas, DrawingStaysInsideTheClipRectangle)
{
    TBitmap bitmap(8, 8);
    TCanvas& canvas = bitmap.Canvas();
    EXPECT_EQ(canvas.ClipRect(), (TRect{0, 0, 8, 8}));
    canvas.SetClipRect({2, 2, 5, 4});
    EXPECT_EQ(canvas.ClipRect(), (TRect{2, 2, 5, 4}));
    canvas.Brush.Color = kWhite;
    canvas.FillRect({0, 0, 8, 8});
    canvas.SetPixel(0, 0, kBlue);
    canvas.Pen.Color = kBlue;
    canvas.MoveTo(0, 3);
    canvas.LineTo(8, 3);
    // The clip leaves columns 2 to 4 of rows 2 and 3. The fill makes these white, then the line,
    // which starts and ends outside, turns row 3 blue; the single pixel at (0, 0) is dropped.
    EXPECT_EQ(PixelsOfColor(bitmap, kWhite), (Points{{2, 2}, {3, 2}, {4, 2}}));
    EXPECT_EQ(PixelsOfColor(bitmap, kBlue), (Points{{2, 3}, {3, 3}, {4, 3}}));
    // Reading outside the bitmap gives black and is no error.
    EXPECT_EQ(canvas.GetPixel(-1, 0), kBlack);
    EXPECT_EQ(canvas.GetPixel(8, 0), kBlack);

    canvas.ResetClipRect();
    EXPECT_EQ(canvas.ClipRect(), (TRect{0, 0, 8, 8}));
}

TEST(Canvas, ClipRectangleFollowsAResizedBitmap)
{
    TBitmap bitmap(4, 4);
    // The reference is taken before the size changes and must stay usable afterwards.
    TCanvas& canvas = bitmap.Canvas();
    bitmap.SetSize(10, 3);
    EXPECT_EQ(canvas.ClipRect(), (TRect{0, 0, 10, 3}));
    // One side of 0 is enough to make the bitmap empty.
    bitmap.SetSize(0, 5);
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_TRUE(canvas.ClipRect().IsEmpty());
}
