// Saving over an earlier file when the disk fills up part-way: whatever byte the room ends at,
// the earlier file stays as it was, no temporary file is left beside it, and the user is told.

#include "MediaTestSupport.h"

#include "core/TBitmap.h"
#include "formats/bmp/BitmapFile.h"
#include "media/PictureSignal.h"
#include "media/WaveSignal.h"
#include "tests/support/ScratchFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr int kSamples = 70000;
// A 44-byte header and two bytes for each sample: 140044 bytes.
constexpr long kWaveFileBytes = 44 + 2 * kSamples;
constexpr int kPictureSide = 100;
// A row of 100 pixels takes 300 bytes, already a multiple of four, so no row padding enters the
// sum of 30054.
constexpr long kBitmapFileBytes = 54 + kPictureSide * kPictureSide * 3;
const std::string kEarlier = "the earlier file";

struct Case {
    const char* name;
    long roomBytes;
};

void ExpectEarlierFile(const std::string& path)
{
    const std::string bytes = ReadFile(path);
    // Compares inside EXPECT_TRUE so that a failure prints the size and not the whole contents.
    EXPECT_TRUE(bytes == kEarlier) << "the file now holds " << bytes.size() << " bytes";
}

class SaveOutOfRoom : public testing::Test {
protected:
    TScratchFolder m_Folder;
};

TEST_F(SaveOutOfRoom, ASoundThatDoesNotFitKeepsTheEarlierFileAndSaysItCouldNotWrite)
{
    std::vector<float> ramp(kSamples);
    // Whole numbers from -100 to 99, repeating every 200 samples.
    for (int i = 0; i < kSamples; ++i)
        ramp[i] = static_cast<float>(i % 200) - 100.0f;
    WaveSignal sound;
    ASSERT_TRUE(sound.SetLength(kSamples));
    ASSERT_TRUE(sound.FillFromFloats(ramp.data(), 44100, 1));

    // The limits end the room at different stages of the write: before the header, right after it,
    // within the samples and at the last byte.
    const Case cases[] = {
        {"no room at all", 0},
        {"room for the header alone", 44},
        {"room for the first piece but one sample", 44 + 2 * 32677},
        {"room for all but the last byte", kWaveFileBytes - 1},
    };
    const std::string path = m_Folder / "take.wav";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each row, so damage done in one row cannot carry over into the next.
        WriteFile(path, kEarlier);
        TMessageTexts messages;
        {
            // The inner block confines the limit to the save; the checks after it run without one.
            TFileSizeLimit limit(c.roomBytes);
            EXPECT_FALSE(SaveShowingMessage(sound, path.c_str()));
        }
        ExpectEarlierFile(path);
        // A temporary file left behind would show up as a second entry.
        EXPECT_THAT(m_Folder.Entries(), ElementsAre("take.wav"));
        EXPECT_THAT(messages.Texts(), ElementsAre("Can not write " + path + ": File too large"));
    }

    TMessageTexts messages;
    {
        // Room for exactly the whole file must be enough. With the row one byte smaller, this pins
        // the boundary from both sides.
        TFileSizeLimit limit(kWaveFileBytes);
        EXPECT_TRUE(SaveShowingMessage(sound, path.c_str()));
    }
    EXPECT_EQ(ReadFile(path).size(), static_cast<std::size_t>(kWaveFileBytes));
    EXPECT_THAT(messages.Texts(), IsEmpty());
}

// The bitmap writer buffers its last bytes until the file is closed; a disk that fills up
// there must fail the save just as one that fills up earlier.
TEST_F(SaveOutOfRoom, APictureThatDoesNotFitKeepsTheEarlierFileAndSaysWhy)
{
    PictureSignal picture(nullptr);
    picture.SetBitmap(new TBitmap(kPictureSide, kPictureSide, MakeColor(10, 200, 30)));

    // The rows at 16383 and 16384 stand on either side of the writer's buffer size. The last row
    // lacks a single byte, which is missed only when the remaining buffer is written out.
    const Case cases[] = {
        {"no room at all", 0},
        {"room for the headers alone", 54},
        {"room for one byte less than the writer's buffer", 16383},
        {"room for exactly the writer's buffer", 16384},
        {"room for more than the writer's buffer", 20000},
        {"room for all but the last byte", kBitmapFileBytes - 1},
    };
    const std::string path = m_Folder / "picture.bmp";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path, kEarlier);
        std::string error;
        {
            TFileSizeLimit limit(c.roomBytes);
            // A save that wrongly succeeds yields an empty string, which then fails the comparison
            // with the expected start.
            error = SaveBitmapFile(*picture.GetBitmap(), path).value_or("");
        }
        const std::string start = "Cannot write file \"" + path + "\": ";
        EXPECT_EQ(error.substr(0, start.size()), start);
        // Only the presence of a reason is checked, not its wording.
        EXPECT_GT(error.size(), start.size()) << "no reason given";
        ExpectEarlierFile(path);
        EXPECT_THAT(m_Folder.Entries(), ElementsAre("picture.bmp"));
    }

    {
        TFileSizeLimit limit(kBitmapFileBytes);
        EXPECT_EQ(SaveBitmapFile(*picture.GetBitmap(), path), std::nullopt);
    }
    // Reading the file back shows that the save which fitted wrote the full picture, not merely
    // that it reported no error.
    TBitmap reread;
    ASSERT_EQ(LoadBitmapFile(reread, path), std::nullopt);
    EXPECT_EQ(reread.Pixels(), picture.GetBitmap()->Pixels());
}

} // namespace
