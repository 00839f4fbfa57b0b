/*
 * Checks that AtomicFile replaces its target in one step or not at all. Open and Write work on a
 * temporary file, Commit puts it in the target's place, and destruction without Commit discards
 * it. The calls return an optional error, so EXPECT_FALSE on a result means success.
 */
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

// Gives each test an empty folder of its own, so the number of entries in it can be checked
// exactly.
class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so it needs a modifiable string,
        // and the folder's name is known only after the call.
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
        // The stream is a temporary that closes at the end of the statement, so the text is in the
        // file when Write returns.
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
        ASSERT_FALSE(output.Open(target));
        ASSERT_FALSE(output.Write("new", 3));
        EXPECT_EQ(Contents(target), "old") << "the old file stays until the new one is complete";
        EXPECT_FALSE(output.Commit());
    }
    EXPECT_EQ(Contents(target), "new");
    // A temporary file left in the target's folder would make this 2.
    EXPECT_EQ(FileCount(), 1);
}

TEST_F(AtomicFileTest, AnUncommittedFileVanishesAndTheOldOneStays)
{
    const std::string target = (m_Folder / "out.wav").string();
    Write(target, "old");
    {
        // Leaving this block without Commit is what discards the new content.
        AtomicFile output;
        ASSERT_FALSE(output.Open(target));
        ASSERT_FALSE(output.Write("half", 4));
    }
    EXPECT_EQ(Contents(target), "old");
    EXPECT_EQ(FileCount(), 1);
}

TEST_F(AtomicFileTest, AFolderThatDoesNotExistIsReportedBeforeAndWhenOpening)
{
    const std::string target = (m_Folder / "missing" / "out.wav").string();
    // value_or supplies a FileError when no error came, so a wrong success fails the comparison
    // and an empty optional is never read.
    EXPECT_EQ(AtomicFile::Probe(target).value_or(FileError{}).Number, ENOENT);
    AtomicFile output;
    EXPECT_EQ(output.Open(target).value_or(FileError{}).Number, ENOENT);
    // The steps after a failure give that failure again, so a caller may ask Commit alone.
    EXPECT_EQ(output.Write("new", 3).value_or(FileError{}).Number, ENOENT);
    EXPECT_EQ(output.Commit().value_or(FileError{}).Number, ENOENT);
}

TEST_F(AtomicFileTest, AProbeLeavesNothingBehind)
{
    const std::string target = (m_Folder / "out.wav").string();
    // Probing neither creates a missing target nor, further down, changes an existing one.
    EXPECT_FALSE(AtomicFile::Probe(target));
    EXPECT_EQ(FileCount(), 0);
    Write(target, "old");
    EXPECT_FALSE(AtomicFile::Probe(target));
    EXPECT_EQ(Contents(target), "old");
    EXPECT_EQ(FileCount(), 1);
}

} // namespace
