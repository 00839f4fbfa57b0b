// Bitmap files whose run-length data or sizes go beyond what the other folders' tables try: each
// reads as defined pixels or is refused with the reader's message, the earlier picture kept.

#include "BmpBytes.h"
#include "core/LibraryError.h"
#include "core/TBitmap.h"
#include "formats/bmp/BitmapFile.h"
#include "tests/support/ScratchFiles.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

constexpr TColor kRed = MakeColor(255, 0, 0);
constexpr TColor kGreen = MakeColor(0, 255, 0);
// Used in no expected picture, so finding it after a load proves that the earlier pixels stayed.
constexpr TColor kEarlier = MakeColor(1, 2, 3);

// Index 0 is red and 1 is green, and the bottom row comes first. A pair (n, i) paints n pixels in
// colour i, (0, 0) ends a row, (0, 1) ends the picture and (0, 2, dx, dy) moves right and up.
BmpBytes TwoByTwoRunLengths(std::vector<std::uint8_t> stream)
{
    BmpBytes b;
    b.Bits = 8;
    b.Compression = 1;
    b.Palette = {0xFF0000, 0x00FF00};
    b.Pixels = std::move(stream);
    return b;
}

BmpBytes CoreHeader(int width, int height)
{
    BmpBytes b;
    b.InfoSize = 12;
    b.Width = width;
    b.Height = height;
    // Two 24-bit pixels take 6 bytes, padded to 8, in each of two rows.
    b.Pixels = std::vector<std::uint8_t>(8 * 2, 0);
    return b;
}

struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::vector<TColor> pixels; // rows from the top; empty: refused with message
    std::string message;
};

TEST(BadBitmaps, ReadAsDefinedPixelsOrAreRefusedWithTheReadersMessage)
{
    const std::string invalid = "Bitmap image is not valid: ";
    // The far move, traced: (1, 1) makes the first bottom pixel green, the move by 255 and 255
    // leaves the picture, and (2, 0) paints nothing. Pixels never painted take colour 0, so the
    // top row is red, red and the bottom row green, red.
    const Case cases[] = {
        {"run-length rows beyond the picture's height are ignored",
         TwoByTwoRunLengths({2, 0, 0, 0, 2, 1, 0, 0, 2, 1, 0, 0, 2, 0, 0, 1}).Build(), {kGreen, kGreen, kRed, kRed}, {}},
        {"run-length data that ends its last row without an end-of-picture mark",
         TwoByTwoRunLengths({2, 1, 0, 0, 2, 0, 0, 0}).Build(), {kRed, kRed, kGreen, kGreen}, {}},
        {"a run-length move far beyond the picture ends it",
         TwoByTwoRunLengths({1, 1, 0, 2, 255, 255, 2, 0, 0, 1}).Build(), {kRed, kRed, kGreen, kRed}, {}},
        {"an old core header with a negative width", CoreHeader(-2, 2).Build(), {},
         invalid + "the picture is -2 x 2 pixels; the width must be positive and the height not 0"},
        {"an old core header with a negative height stores its rows from the top",
         [] {
             BmpBytes b = CoreHeader(2, -2);
             b.Pixels = {0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0, 0};
             return b.Build();
         }(),
         {kRed, kRed, kGreen, kGreen}, {}},
        {"an old core header with height 0", CoreHeader(2, 0).Build(), {},
         invalid + "the picture is 2 x 0 pixels; the width must be positive and the height not 0"},
    };
    TScratchFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / "bad.bmp";
        WriteFileBytes(path, c.bytes);
        TBitmap bitmap(1, 1, kEarlier);
        // Stays empty when the load succeeds, which keeps "no error" apart from an error with an
        // empty message.
        std::optional<std::string> error;
        try {
            LoadBitmapFile(bitmap, path);
        } catch (const ELibraryError& e) {
            error = e.what();
        }
        if (c.pixels.empty()) {
            // A file that was loaded by mistake shows up as "read" in place of the expected
            // message.
            EXPECT_EQ(error.value_or("read"), c.message);
            // Size and colour of the 1 x 1 picture are checked together, as the list must hold
            // just that one pixel.
            EXPECT_EQ(bitmap.Pixels(), std::vector<TColor>{kEarlier});
        } else {
            EXPECT_EQ(error.value_or(""), "");
            EXPECT_EQ(bitmap.Width(), 2);
            EXPECT_EQ(bitmap.Pixels(), c.pixels);
        }
    }
}

} // namespace
