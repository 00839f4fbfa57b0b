/*
 * Exercises the decoding library through the program's wrapper, through its raw exports and
 * through the functions that move a decoded record into a bitmap. Fixture tests share a 3 x 2 PNG
 * that is written afresh for each of them, and damaged files are made by cutting its bytes. A load
 * returns a record that the caller must release or pass on, or null with the reason kept as the
 * last error. Tests on the program's own object rely on it existing before they run, while those
 * on raw exports load the module themselves and free it at the end.
 */
#include "PictureFiles.h"
#include "PngBytes.h"
#include "core/TBitmap.h"
#include "media/TFotodec.h"
#include "platform/BitmapHandle.h"
#include "platform/ModuleLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

// Lets a unique_ptr release records through the program's own function, also when an assertion
// leaves a test early. unique_ptr does not call it for a null handle.
struct HandleFreer {
    void operator()(FotodecBitmap* handle) const { FreeBitmapHandle(handle); }
};
using Handle = std::unique_ptr<FotodecBitmap, HandleFreer>;

// A record made the way the library makes them.
FotodecBitmap* MakeRecord(int width, int height, std::uint32_t fill)
{
    // A zero or negative size counts as no pixels; converting a negative number to std::size_t
    // would otherwise ask for an enormous block.
    const std::size_t count = width > 0 && height > 0 ? static_cast<std::size_t>(width) * height : 0;
    // Record and pixels share one block, so a single free releases both. A 2 x 3 record is
    // followed by 6 pixels, or 24 bytes, and Pixels points just past the record.
    auto* record = static_cast<FotodecBitmap*>(std::malloc(sizeof(FotodecBitmap) + count * sizeof(std::uint32_t)));
    record->Width = width;
    record->Height = height;
    record->Pixels = reinterpret_cast<std::uint32_t*>(record + 1);
    std::fill(record->Pixels, record->Pixels + count, fill);
    return record;
}

class TFotodecTest : public ::testing::Test {
protected:
    void SetUp() override { WriteBytes(m_Dir / "picture.png", EncodeRgbPng(GradientPicture(3, 2))); }

    std::string PicturePath() const { return (m_Dir / "picture.png").string(); }

    ScratchDirectory m_Dir;
};

TEST_F(TFotodecTest, TheProgramsObjectHasTheLibraryLoaded)
{
    ASSERT_NE(ProgramFotodec::Current(), nullptr);
    const Handle handle(ProgramFotodec::Current()->LoadBitmap(PicturePath().c_str()));
    ASSERT_NE(handle, nullptr) << "libfotodec.so was not found through the test's RUNPATH";
    EXPECT_EQ(handle->Width, 3);
    EXPECT_EQ(handle->Height, 2);
}

TEST_F(TFotodecTest, WithoutTheLibraryOrItsExportNothingIsDecoded)
{
    struct Case {
        const char* Name;
        const char* Module;
    };
    const Case cases[] = {
        {"a library that is not there", "libsonopix-no-such-library.so"},
        {"a library without the export", "libm.so.6"},
        {"an empty name", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Construction must succeed even when the module or its export is absent; the failure
        // shows only as a null result from the load.
        const TFotodec fotodec(c.Module);
        EXPECT_EQ(fotodec.LoadBitmap(PicturePath().c_str()), nullptr);
    }
}

TEST_F(TFotodecTest, TheLastErrorSaysWhyTheLastLoadGaveNoPicture)
{
    const Bytes png = ReadBytes(m_Dir / "picture.png");
    // Forty bytes hold the 8-byte signature, the 25-byte IHDR chunk and 7 bytes of the next chunk,
    // so the size is known but no picture data follows.
    WriteBytes(m_Dir / "cut.png", Bytes(png.begin(), png.begin() + 40));
    const TFotodec& fotodec = *ProgramFotodec::Current();
    EXPECT_EQ(fotodec.LoadBitmap((m_Dir / "cut.png").c_str()), nullptr);
    EXPECT_EQ(fotodec.GetLastError(), "the file ends before its picture data does");
    const Handle handle(fotodec.LoadBitmap(PicturePath().c_str()));
    ASSERT_NE(handle, nullptr);
    // A successful load must clear the text of the failure before it.
    EXPECT_EQ(fotodec.GetLastError(), "");
}

TEST_F(TFotodecTest, WithoutTheLibraryOrItsExportTheLastErrorNamesTheLibrary)
{
    struct Case {
        const char* Name;
        const char* Module;
        const char* Error;
    };
    const Case cases[] = {
        {"a library that is not there", "libsonopix-no-such-library.so",
         "the picture library libsonopix-no-such-library.so is missing or cannot be loaded"},
        {"a library without the export", "libm.so.6", "the picture library libm.so.6 has no _LoadJpegBitmapHandle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // libm.so.6 can be loaded but lacks the export, so the two cases reach different messages:
        // one for the module, one for the missing function.
        const TFotodec fotodec(c.Module);
        EXPECT_EQ(fotodec.LoadBitmap(PicturePath().c_str()), nullptr);
        EXPECT_EQ(fotodec.GetLastError(), c.Error);
    }
}

// Each thread reads its own last failure, and the text stays as it was while other threads
// load: the window may decode on one thread while the command line's code runs on another.
TEST_F(TFotodecTest, TheErrorTextOfTheExportBelongsToTheCallingThread)
{
    const ModuleHandle module = LoadModule(kFotodecModuleName);
    ASSERT_NE(module, nullptr);
    const auto load = reinterpret_cast<FotodecLoadFunction>(FindExport(module, kFotodecLoadName));
    const auto lastError = reinterpret_cast<FotodecErrorFunction>(FindExport(module, kFotodecErrorName));
    ASSERT_NE(lastError, nullptr);
    WriteBytes(m_Dir / "text.png", {'n', 'o'});
    EXPECT_EQ(load((m_Dir / "text.png").c_str()), nullptr);
    // The raw pointer is kept beside a copy of its text. Comparing the two after the other thread
    // has failed shows whether that thread overwrote this one's buffer.
    const char* mine = lastError();
    const std::string before = mine;
    ASSERT_NE(before, "");
    std::string otherThreads;
    // The thread is joined at once, so the captured string is not shared concurrently. It collects
    // the text before its first load, a separator, and the text after its own failed load; the
    // successful load in between leaves no text of its own.
    std::thread([&] {
        otherThreads = lastError();
        Handle picture(load(PicturePath().c_str()));
        EXPECT_EQ(load((m_Dir / "missing.png").c_str()), nullptr);
        otherThreads += "|" + std::string(lastError());
    }).join();
    // Empty before the new thread's first load, then its own failure.
    EXPECT_EQ(otherThreads, "|cannot open the file: No such file or directory");
    EXPECT_EQ(std::string(mine), before) << "the pointer stays valid and unchanged";
    EXPECT_EQ(FreeModule(module), std::nullopt);
}

TEST(ModuleLoader, LoadsFindsAndFreesAnExport)
{
    const ModuleHandle module = LoadModule(kFotodecModuleName);
    ASSERT_NE(module, nullptr);
    EXPECT_NE(FindExport(module, kFotodecLoadName), nullptr);
    // The exported name starts with an underscore, and the lookup must not add one by itself.
    EXPECT_EQ(FindExport(module, "LoadJpegBitmapHandle"), nullptr);
    EXPECT_EQ(FreeModule(module), std::nullopt);
}

TEST(ModuleLoader, NullModulesAndUnknownNamesGiveNothing)
{
    EXPECT_EQ(LoadModule("libsonopix-no-such-library.so"), nullptr);
    EXPECT_EQ(LoadModule(nullptr), nullptr);
    EXPECT_EQ(FindExport(nullptr, kFotodecLoadName), nullptr);
    // The result is an optional error, so true here means that freeing a null module is reported
    // as a failure.
    EXPECT_TRUE(FreeModule(nullptr));
}

// Decoding into the caller's pixels gives the picture of the copying export, in the memory the
// caller handed out, which the library asks for once; a refusal leaves the bitmap empty.
TEST_F(TFotodecTest, LoadingIntoABitmapDecodesIntoItsOwnPixels)
{
    const ModuleHandle module = LoadModule(kFotodecModuleName);
    ASSERT_NE(module, nullptr);
    const auto loadInto = reinterpret_cast<FotodecLoadIntoFunction>(FindExport(module, kFotodecLoadIntoName));
    ASSERT_NE(loadInto, nullptr);
    // The export takes a plain function and a context pointer, so the callback cannot capture
    // anything; the bitmap, the call count and the address handed out travel in this struct. It is
    // declared before the handle, whose Pixels point into its bitmap, and so outlives it.
    struct Source {
        TBitmap bitmap;
        int calls = 0;
        std::uint32_t* handedOut = nullptr;
    } source;
    const auto pixels = [](void* context, std::int32_t width, std::int32_t height) {
        auto& s = *static_cast<Source*>(context);
        ++s.calls;
        s.handedOut = BitmapPixelsFor(&s.bitmap, width, height);
        return s.handedOut;
    };
    const Handle handle(loadInto(PicturePath().c_str(), pixels, &source));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(source.calls, 1);
    // Equal addresses prove that the record refers to the bitmap's own memory and not to a copy.
    EXPECT_EQ(handle->Pixels, source.handedOut);
    const Handle copied(ProgramFotodec::Current()->LoadBitmap(PicturePath().c_str()));
    ASSERT_NE(copied, nullptr);
    ASSERT_EQ(handle->Width, copied->Width);
    ASSERT_EQ(handle->Height, copied->Height);
    EXPECT_TRUE(std::equal(copied->Pixels, copied->Pixels + copied->Width * copied->Height, handle->Pixels));
    EXPECT_EQ(FreeModule(module), std::nullopt);

    const Bytes png = ReadBytes(m_Dir / "picture.png");
    // The last 30 bytes take away the 12-byte IEND chunk, the 4-byte CRC of the IDAT chunk and the
    // end of its compressed data.
    WriteBytes(m_Dir / "cut.png", Bytes(png.begin(), png.begin() + png.size() - 30));
    const TFotodec& fotodec = *ProgramFotodec::Current();
    TBitmap bitmap(7, 7);
    fotodec.LoadInto(PicturePath().c_str(), bitmap);
    EXPECT_EQ(bitmap.Width(), 3);
    // Pixel (2, 1) of a picture 3 wide has index 1 * 3 + 2 = 5. The mask drops the record's top
    // byte, which the bitmap does not keep.
    EXPECT_EQ(bitmap.Pixel(2, 1), static_cast<TColor>(copied->Pixels[5] & 0xFFFFFFu));
    // The bitmap still holds the 3 x 2 picture here, so a refused file must empty it instead of
    // leaving the earlier picture in place.
    fotodec.LoadInto((m_Dir / "cut.png").c_str(), bitmap);
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Height(), 0);
    EXPECT_NE(fotodec.GetLastError(), "");
}

TEST(BitmapHandle, TheBitmapTakesThePixelsWithTheTopByteCleared)
{
    TBitmap bitmap;
    FotodecBitmap* record = MakeRecord(2, 3, 0xFF123456u);
    // Index 5 is the last pixel, (1, 2), as 2 * 2 + 1 = 5. Its top byte is already zero, while the
    // other pixels have 0xFF there to be cleared.
    record->Pixels[5] = 0x00ABCDEFu;
    // The record passes to this call, which frees it; the test must not touch it afterwards.
    SetBitmapHandle(bitmap, record);
    ASSERT_EQ(bitmap.Width(), 2);
    ASSERT_EQ(bitmap.Height(), 3);
    EXPECT_EQ(bitmap.Pixel(0, 0), 0x123456);
    EXPECT_EQ(bitmap.Pixel(1, 2), 0xABCDEF);
}

// A record the program cannot take is freed all the same (the leak checker would say).
TEST(BitmapHandle, NoPictureOrAnImpossibleRecordLeavesTheBitmapEmpty)
{
    struct Case {
        const char* Name;
        FotodecBitmap* Record;
    };
    FotodecBitmap* withoutPixels = MakeRecord(4, 4, 0);
    // Only the pointer is cleared. The pixels lie in the record's own block, so freeing the record
    // still releases them.
    withoutPixels->Pixels = nullptr;
    const Case cases[] = {
        {"no record", nullptr},
        {"zero width", MakeRecord(0, 5, 0)},
        {"negative height", MakeRecord(5, -1, 0)},
        {"no pixels", withoutPixels},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Starting from 6 x 6 makes the emptying visible; a bitmap that was empty before would
        // pass even if the call did nothing.
        TBitmap bitmap(6, 6);
        SetBitmapHandle(bitmap, c.Record);
        EXPECT_EQ(bitmap.Width(), 0);
        EXPECT_EQ(bitmap.Height(), 0);
    }
}

} // namespace
