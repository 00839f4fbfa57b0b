#include "core/AtomicFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "sonopix-core-XXXXXX").string();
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
        std::ofstream(path, std::ios::binary) << text;
    }
    int FileCount() const { return static_cast<int>(std::distance(fs::directory_iterator(m_Folder), {})); }

    fs::path m_Folder;
};

TEST_F(AtomicFileTest, ACommittedFileReplacesTheOldOneAndLeavesNoTemporaryFile)
{
    const std::string target = (m_Folder / "out.wav").string();
    Write(target, "old");
    {
        AtomicFile output;
        ASSERT_TRUE(output.Open(target)) << output.Error();
        ASSERT_TRUE(output.Write("new", 3));
        EXPECT_EQ(Contents(target), "old") << "the old file stays until the new one is complete";
        EXPECT_TRUE(output.Commit());
        EXPECT_EQ(output.Error(), 0);
    }
    EXPECT_EQ(Contents(target), "new");
    EXPECT_EQ(FileCount(), 1);
}

TEST_F(AtomicFileTest, AnUncommittedFileVanishesAndTheOldOneStays)
{
    const std::string target = (m_Folder / "out.wav").string();
    Write(target, "old");
    {
        AtomicFile output;
        ASSERT_TRUE(output.Open(target));
        ASSERT_TRUE(output.Write("half", 4));
    }
    EXPECT_EQ(Contents(target), "old");
    EXPECT_EQ(FileCount(), 1);
}

TEST_F(AtomicFileTest, AFolderThatDoesNotExistIsReportedBeforeAndWhenOpening)
{
    const std::string target = (m_Folder / "missing" / "out.wav").string();
    EXPECT_EQ(AtomicFile::Probe(target), ENOENT);
    AtomicFile output;
    EXPECT_FALSE(output.Open(target));
    EXPECT_EQ(output.Error(), ENOENT);
    EXPECT_FALSE(output.Commit());
}

TEST_F(AtomicFileTest, AProbeLeavesNothingBehind)
{
    const std::string target = (m_Folder / "out.wav").string();
    EXPECT_EQ(AtomicFile::Probe(target), 0);
    EXPECT_EQ(FileCount(), 0);
    Write(target, "old");
    EXPECT_EQ(AtomicFile::Probe(target), 0);
    EXPECT_EQ(Contents(target), "old");
    EXPECT_EQ(FileCount(), 1);
}

} // namespace
