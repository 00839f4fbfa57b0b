// Encoding a sound held whole (Opus resampled to 48000 Hz, the others scaled or shifted) takes
// copies of it after the conversion had its memory; running out there must end in one message,
// no file and no exception. Each large allocation of the save fails in turn. A sound that goes
// to its file as it is made takes no large allocation at all.

#include "cli/ConvertJob.h"
#include "core/TBitmap.h"
#include "formats/bmp/BitmapFile.h"
#include "tests/support/FailingLargeAllocations.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <unistd.h>

namespace {

class SaveOutOfMemory : public testing::Test {
protected:
    void SetUp() override
    {
        m_Folder = std::filesystem::temp_directory_path() / ("sonopix-memory-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Folder);
        TBitmap picture(40, 8, kBlack);
        for (int x = 0; x < 40; ++x)
            picture.SetPixel(x, x % 8, x < 20 ? MakeColor(255, 0, 0) : MakeColor(0, 0, 255));
        ASSERT_EQ(SaveBitmapFile(picture, (m_Folder / "bands.bmp").string()), std::nullopt);
    }
    void TearDown() override { std::filesystem::remove_all(m_Folder); }

    std::filesystem::path m_Folder;
};

TEST_F(SaveOutOfMemory, EveryLargeAllocationOfAnEncodedSaveFailsWithOneMessageAndNoFile)
{
    const struct {
        const char* Name;
        bool Held; // --play keeps the whole sound for playing it after the save
    } cases[] = {{"take.opus", true}, {"take.ogg", true}, {"take.opus", false}, {"take.ogg", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + (c.Held ? ", held" : ", streamed"));
        ConvertOptions options;
        options.PicturePath = (m_Folder / "bands.bmp").string();
        options.OutputPath = (m_Folder / c.Name).string();
        options.DurationS = 2.0;
        options.Play = c.Held;
        ConvertJob job(options);
        ASSERT_EQ(job.PreparePicture(), std::nullopt);
        ASSERT_FALSE(job.Convert({}).Error);
        int failures = 0;
        for (int failAt = 1;; ++failAt) {
            g_LargeAllocations = 0;
            g_FailAt = failAt;
            std::optional<std::string> error;
            EXPECT_NO_THROW(error = job.Save());
            const int allocations = g_LargeAllocations;
            g_FailAt = 0;
            if (failAt > allocations) {
                // Past the last large allocation nothing failed: the file is written.
                EXPECT_EQ(error, std::nullopt);
                EXPECT_TRUE(std::filesystem::exists(options.OutputPath));
                break;
            }
            ++failures;
            ASSERT_TRUE(error);
            EXPECT_NE(error->find("not enough memory"), std::string::npos) << *error;
            EXPECT_FALSE(std::filesystem::exists(options.OutputPath));
        }
        if (c.Held)
            EXPECT_GT(failures, 0);
        else
            EXPECT_EQ(failures, 0);
        std::filesystem::remove(options.OutputPath);
    }
}

} // namespace
