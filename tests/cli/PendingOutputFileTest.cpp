/*
 * Follows an output file from its temporary name to its final one, in a fresh folder for each
 * test. The content is written to TemporaryPath, and Commit then puts it in place of the target;
 * an object destroyed without Commit removes the temporary file and leaves the target as it was.
 * Counting the folder's entries afterwards shows whether anything was left over.
 */
#include "cli/PendingOutputFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

class PendingOutputFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "sonopix-cli-XXXXXX").string();
        // mkdtemp overwrites the six X in place, so it needs a writable string, and the folder's
        // real name is known only after the call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Folder = pattern;
    }
    void TearDown() override { fs::remove_all(m_Folder); }

    static std::string Contents(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void Write(const std::string& path, const std::string& text)
    {
        // The unnamed stream is closed at the end of this statement, so the text is in the file
        // before the caller goes on.
        std::ofstream(path, std::ios::binary) << text;
    }
    int FileCount() const { return static_cast<int>(std::distance(fs::directory_iterator(m_Folder), {})); }

    fs::path m_Folder;
};

TEST_F(PendingOutputFileTest, ACommittedFileReplacesTheOldOneAndLeavesNoTemporaryFile)
{
    const std::string target = (m_Folder / "out.wav").string();
    Write(target, "old");
    {
        PendingOutputFile output(target);
        ASSERT_TRUE(output.IsOpen()) << output.Error();
        Write(output.TemporaryPath(), "new");
        EXPECT_EQ(Contents(target), "old") << "the old file stays until the new one is complete";
        // An empty optional means success; a value is the error.
        EXPECT_EQ(output.Commit(), std::nullopt);
    }
    EXPECT_EQ(Contents(target), "new");
    EXPECT_EQ(FileCount(), 1);
}

TEST_F(PendingOutputFileTest, AnUncommittedFileVanishesAndTheOldOneStays)
{
    const std::string target = (m_Folder / "out.wav").string();
    Write(target, "old");
    {
        PendingOutputFile output(target);
        ASSERT_TRUE(output.IsOpen());
        Write(output.TemporaryPath(), "half");
    }
    EXPECT_EQ(Contents(target), "old");
    EXPECT_EQ(FileCount(), 1);
}

TEST_F(PendingOutputFileTest, AFolderThatDoesNotExistIsReportedWithTheFinalName)
{
    const std::string target = (m_Folder / "missing" / "out.wav").string();
    PendingOutputFile output(target);
    EXPECT_FALSE(output.IsOpen());
    // The message must quote the name the user asked for, not the temporary one.
    EXPECT_NE(output.Error().find(target), std::string::npos) << output.Error();
    EXPECT_NE(output.Error().find("No such file"), std::string::npos) << output.Error();
    EXPECT_TRUE(output.Commit().has_value());
}

} // namespace
