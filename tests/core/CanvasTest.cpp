/*
 * Draws on small bitmaps and compares the exact pixels that change. Drawing goes through the
 * canvas a bitmap owns, with its pen, brush, pen position and clip rectangle, and the result is
 * read back from the bitmap as a set of points of one colour. Rectangles and ellipse boxes leave
 * out their right and bottom edges, and lines leave out their end point, so neighbouring shapes
 * and joined lines do not share pixels. Clipping and stretching have tests of their own, with edge
 * cases such as empty, reversed and far outside coordinates.
 */
#include "core/TBitmap.h"
#include "core/TCanvas.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

using Points = std::set<std::pair<int, int>>;

// Being a set, the result does not depend on the order of drawing, and a failed comparison lists
// the points.
Points PixelsOfColor(const TBitmap& bitmap, TColor color)
{
    Points points;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            if (bitmap.Pixel(x, y) == color)
                points.insert({x, y});
    return points;
}

struct LineCase {
    const char* name;
    int x0, y0, x1, y1;
    Points expected;
};

// Draws each line on a 6 x 6 bitmap and compares the pixels set and where the pen ends.
template <std::size_t N> void CheckLines(const LineCase (&cases)[N])
{
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap bitmap(6, 6);
        TCanvas& canvas = bitmap.Canvas();
        canvas.Pen.Color = kBlue;
        canvas.MoveTo(c.x0, c.y0);
        canvas.LineTo(c.x1, c.y1);
        EXPECT_EQ(PixelsOfColor(bitmap, kBlue), c.expected);
        // The pen moves to the end point although that pixel is not drawn, and even when it lies
        // outside the bitmap; a following LineTo starts from there.
        EXPECT_EQ(canvas.PenX(), c.x1);
        EXPECT_EQ(canvas.PenY(), c.y1);
    }
}

} // namespace

TEST(Canvas, FillRectLeavesOutTheRightAndBottomEdges)
{
    TBitmap bitmap(6, 6);
    TCanvas& canvas = bitmap.Canvas();
    canvas.Brush.Color = kWhite;
    // Columns 1 and 2 times rows 2 to 4 make six pixels; column 3 and row 5 are left out.
    canvas.FillRect({1, 2, 3, 5});
    EXPECT_EQ(PixelsOfColor(bitmap, kWhite), (Points{{1, 2}, {2, 2}, {1, 3}, {2, 3}, {1, 4}, {2, 4}}));
}

TEST(Canvas, LinesLeaveOutTheirEndPoint)
{
    const LineCase cases[] = {
        {"one step down sets one pixel", 2, 2, 2, 3, {{2, 2}}},
        {"a line to its own start sets nothing", 2, 2, 2, 2, {}},
        {"horizontal", 1, 1, 4, 1, {{1, 1}, {2, 1}, {3, 1}}},
        {"upwards", 3, 4, 3, 1, {{3, 4}, {3, 3}, {3, 2}}},
        {"diagonal", 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},
    };
    CheckLines(cases);
}

TEST(Canvas, SmallEllipseIsAnOutlinedCircleInsideItsBox)
{
    TBitmap bitmap(12, 12);
    TCanvas& canvas = bitmap.Canvas();
    canvas.Brush.Color = kWhite;
    canvas.Pen.Color = kBlue;
    canvas.Ellipse(3, 3, 7, 7);
    const Points outline = PixelsOfColor(bitmap, kBlue);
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
    // Two source pixels spread over four columns give two columns each. Row 0 and column 4 lie
    // outside the box and must stay black.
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
    // The clip leaves columns 2 to 4 of rows 2 and 3. The fill whitens both rows, then the line
    // recolours row 3, so row 2 is all the white that remains.
    EXPECT_EQ(PixelsOfColor(bitmap, kWhite), (Points{{2, 2}, {3, 2}, {4, 2}}));
    EXPECT_EQ(PixelsOfColor(bitmap, kBlue), (Points{{2, 3}, {3, 3}, {4, 3}}));
    EXPECT_EQ(canvas.GetPixel(-1, 0), kBlack);
    EXPECT_EQ(canvas.GetPixel(8, 0), kBlack);

    canvas.ResetClipRect();
    EXPECT_EQ(canvas.ClipRect(), (TRect{0, 0, 8, 8}));
}

TEST(Canvas, ClipRectangleFollowsAResizedBitmap)
{
    TBitmap bitmap(4, 4);
    TCanvas& canvas = bitmap.Canvas();
    bitmap.SetSize(10, 3);
    // The canvas reference was taken before the resize and must still serve the same bitmap with
    // its new size.
    EXPECT_EQ(canvas.ClipRect(), (TRect{0, 0, 10, 3}));
    bitmap.SetSize(0, 5);
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_TRUE(canvas.ClipRect().IsEmpty());
}

TEST(Canvas, EllipsesFillTheirBoxLikeTheWaveformsSampleMarks)
{
    // A 4 x 4 box without its corners: eight outline pixels around a core of four. The corners
    // belong to neither set, so they must keep the background colour.
    const Points ring = {{1, 0}, {2, 0}, {0, 1}, {3, 1}, {0, 2}, {3, 2}, {1, 3}, {2, 3}};
    const Points inside = {{1, 1}, {2, 1}, {1, 2}, {2, 2}};
    auto shifted = [](const Points& points, int dx, int dy) {
        Points out;
        for (auto [x, y] : points)
            out.insert({x + dx, y + dy});
        return out;
    };
    // In the last row the box starts at (-2, -2), which moves most of the ring off the bitmap: (3,
    // 2) lands on (1, 0), (2, 3) on (0, 1), and the inside pixel (2, 2) on (0, 0).
    struct Case {
        const char* name;
        TRect box; // as passed: left, top, right, bottom
        TBrushStyle brush;
        Points outline, filled;
    } cases[] = {
        {"a 4 x 4 box around (4, 4) is a ring of 8 around 4", {2, 2, 6, 6}, TBrushStyle::Solid, shifted(ring, 2, 2),
         shifted(inside, 2, 2)},
        {"corners given the other way round", {6, 6, 2, 2}, TBrushStyle::Solid, shifted(ring, 2, 2), shifted(inside, 2, 2)},
        {"a clear brush leaves the inside alone", {2, 2, 6, 6}, TBrushStyle::Clear, shifted(ring, 2, 2), {}},
        {"a box one pixel wide is a line of pen", {2, 1, 3, 5}, TBrushStyle::Solid, {{2, 1}, {2, 2}, {2, 3}, {2, 4}}, {}},
        {"an empty box draws nothing", {3, 3, 3, 7}, TBrushStyle::Solid, {}, {}},
        {"a box over the corner is cut by the bitmap", {-2, -2, 2, 2}, TBrushStyle::Solid, {{1, 0}, {0, 1}}, {{0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap bitmap(8, 8);
        TCanvas& canvas = bitmap.Canvas();
        canvas.Brush.Color = kWhite;
        canvas.Brush.Style = c.brush;
        canvas.Pen.Color = kBlue;
        canvas.Ellipse(c.box.Left, c.box.Top, c.box.Right, c.box.Bottom);
        EXPECT_EQ(PixelsOfColor(bitmap, kBlue), c.outline);
        EXPECT_EQ(PixelsOfColor(bitmap, kWhite), c.filled);
    }
}

TEST(Canvas, LinesFollowTheNearestPixelsAndCrossFromFarOutside)
{
    // The shallow line rises 2 over 5 columns, 0.4 a column: 0, 0.4, 0.8, 1.2 and 1.6 round to
    // rows 0, 0, 1, 1 and 2. The longest line spans 4000000000 columns, more than a 32-bit int can
    // hold, so its length must not be computed in int.
    const LineCase cases[] = {
        {"shallow", 0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {"steep", 0, 0, 2, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}}},
        {"from far outside across the bitmap", -100000, 3, 100000, 3, {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}}},
        {"far outside, never crossing", -2000000000, -5, 2000000000, -5, {}},
        {"the placeholder's diagonal ends outside the corner", 0, 0, 6, 6, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
    };
    CheckLines(cases);
}

TEST(Canvas, ClearBrushAndEmptyRectanglesFillNothing)
{
    TBitmap bitmap(4, 4);
    TCanvas& canvas = bitmap.Canvas();
    canvas.Brush.Color = kWhite;
    // The brush is still solid here, so it is the shape of the rectangle that prevents the fill; a
    // reversed one is not turned round as an ellipse's box is.
    canvas.FillRect({3, 1, 1, 3}); // right before left
    canvas.FillRect({1, 1, 1, 3});
    canvas.Brush.Style = TBrushStyle::Clear;
    canvas.FillRect({0, 0, 4, 4});
    EXPECT_TRUE(PixelsOfColor(bitmap, kWhite).empty());
}

TEST(Canvas, StretchDrawTakesThePixelUnderEachCentre)
{
    const TColor a = MakeColor(10, 0, 0), b = MakeColor(20, 0, 0), c = MakeColor(30, 0, 0), d = MakeColor(40, 0, 0);
    TBitmap row(4, 1);
    row.Assign(4, 1, {a, b, c, d});

    TBitmap halved(2, 1);
    // Target pixel 0 has its centre at 0.5, which is 0.5 * 4 / 2 = 1.0 in the source, so it takes
    // b; pixel 1 maps to 3.0 and takes d.
    halved.Canvas().StretchDraw({0, 0, 2, 1}, row);
    EXPECT_EQ(halved.Pixels(), (std::vector<TColor>{b, d}));

    TBitmap middle(1, 1);
    TBitmap three(3, 1);
    three.Assign(3, 1, {a, b, c});
    middle.Canvas().StretchDraw({0, 0, 1, 1}, three);
    EXPECT_EQ(middle.Pixel(0, 0), b);

    // The clip rectangle cuts the picture without moving it.
    TBitmap clipped(4, 1, kWhite);
    // Columns 2 and 3 must show c and d, the pixels they would have without clipping, not a and b.
    clipped.Canvas().SetClipRect({2, 0, 4, 1});
    clipped.Canvas().StretchDraw({0, 0, 4, 1}, row);
    EXPECT_EQ(clipped.Pixels(), (std::vector<TColor>{kWhite, kWhite, c, d}));
}

TEST(Canvas, StretchDrawOfABitmapOntoItselfReadsTheOriginal)
{
    const TColor a = MakeColor(10, 0, 0), b = MakeColor(20, 0, 0), c = MakeColor(30, 0, 0), d = MakeColor(40, 0, 0);
    TBitmap column(1, 4);
    column.Assign(1, 4, {a, b, c, d});
    // Doubled in height, the top half stays on the bitmap: rows a, a, b, b.
    column.Canvas().StretchDraw({0, 0, 1, 8}, column);
    // Rows 2 and 3 both read source row 1. Written in place from the top, row 1 would already have
    // become a, and the result would be a, a, a, a.
    EXPECT_EQ(column.Pixels(), (std::vector<TColor>{a, a, b, b}));
}

TEST(Canvas, AClipRectangleBeyondTheBitmapIsCutToIt)
{
    TBitmap bitmap(5, 4);
    TCanvas& canvas = bitmap.Canvas();
    canvas.SetClipRect({-10, 2, 100, 100});
    EXPECT_EQ(canvas.ClipRect(), (TRect{0, 2, 5, 4}));
    // Starts to the right of the last column, so nothing is left of it. An empty clip must block
    // all drawing and not count as having no clip.
    canvas.SetClipRect({6, 0, 9, 3});
    EXPECT_TRUE(canvas.ClipRect().IsEmpty());
    canvas.Brush.Color = kWhite;
    canvas.FillRect({0, 0, 5, 4});
    EXPECT_TRUE(PixelsOfColor(bitmap, kWhite).empty());
}
