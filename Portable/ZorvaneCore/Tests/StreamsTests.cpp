/*
 * Runs the binary reader, the line reader and the text writer against real files. A fixture gives
 * each test its own temporary folder, writes the input files there and reads results back through
 * the standard streams. Besides normal use, the tests fix how missing files, short reads, small
 * buffers and null text are answered.
 */
#include "ZorvaneCore/FileBinaryInputStream.h"
#include "ZorvaneCore/FileTextLineReader.h"
#include "ZorvaneCore/FileTextOutputStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{

class StreamsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and test name keep test processes that run at the same time out of each
        // other's folders.
        m_folder = std::filesystem::temp_directory_path() /
                   ("zorvane-streams-" + std::to_string(::getpid()) + "-" + testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::string WriteFile(const std::string& name, const std::string& contents)
    {
        const std::string path = (m_folder / name).string();
        // Binary mode keeps line ends as given. The temporary stream closes at the end of this
        // statement, so the contents are in the file before the path is returned.
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }
    std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The parent folder is never created, so opening for output fails as well as opening for
    // input.
    std::string MissingPath() const { return (m_folder / "missing" / "file").string(); }

    std::filesystem::path m_folder;
};

TEST_F(StreamsTest, BinaryReadPastTheEndFailsUntilSeek)
{
    ZV::FileBinaryInputStream stream(WriteFile("data.bin", "0123456789ABCD"));
    ASSERT_FALSE(stream.HasFailed());
    char bytes[16] = {};
    ASSERT_TRUE(stream.ReadBytes(bytes, 10));
    EXPECT_EQ(std::string(bytes, 10), "0123456789");
    // A short read counts as a failure and sets the end-of-file state; the Seek below has to clear
    // it before reading can go on.
    EXPECT_FALSE(stream.ReadBytes(bytes, 10)) << "only 4 bytes are left";
    EXPECT_TRUE(stream.IsEOF());
    stream.Seek(0);
    EXPECT_FALSE(stream.IsEOF());
    ASSERT_TRUE(stream.ReadBytes(bytes, 4));
    EXPECT_EQ(std::string(bytes, 4), "0123");
    stream.Seek(12);
    ASSERT_TRUE(stream.ReadBytes(bytes, 2));
    EXPECT_EQ(std::string(bytes, 2), "CD");
    EXPECT_FALSE(stream.ReadBytes(bytes, -1));
    stream.Close();
    EXPECT_FALSE(stream.HasFailed());
}

TEST_F(StreamsTest, MissingFilesFail)
{
    ZV::FileBinaryInputStream binary(MissingPath());
    char byte = 0;
    EXPECT_TRUE(binary.HasFailed());
    EXPECT_FALSE(binary.ReadBytes(&byte, 1));

    ZV::FileTextLineReader lines(MissingPath());
    char buffer[8] = {};
    // An unopened reader is at its end from the start, so a loop that tests IsEOF stops at once.
    EXPECT_TRUE(lines.IsEOF());
    EXPECT_FALSE(lines.ReadLine(buffer, 8));

    ZV::FileTextOutputStream output(MissingPath());
    EXPECT_TRUE(output.HasFailed());
    // Nothing to assert here: writing to a failed stream just has to return.
    output.WriteLine("nothing");
}

TEST_F(StreamsTest, LinesLongerThanTheBufferComeInPieces)
{
    ZV::FileTextLineReader reader(WriteFile("lines.txt", "abcdef\nxy"));
    char buffer[4] = {};
    // Four bytes hold three characters and the terminator. The line end is kept, and as "def"
    // filled the buffer it arrives as a piece of its own.
    const char* expected[] = {"abc", "def", "\n", "xy"};
    for (const char* piece : expected)
    {
        ASSERT_TRUE(reader.ReadLine(buffer, 4));
        EXPECT_STREQ(buffer, piece);
    }
    EXPECT_FALSE(reader.ReadLine(buffer, 4));
    EXPECT_TRUE(reader.IsEOF());
}

TEST_F(StreamsTest, TooSmallLineBufferIsRefused)
{
    ZV::FileTextLineReader reader(WriteFile("lines.txt", "abc\n"));
    char buffer[2] = {};
    // One byte has room for the terminator only, so no read could make progress. Refused calls
    // consume nothing: the next valid one still starts at "a".
    EXPECT_FALSE(reader.ReadLine(buffer, 1));
    EXPECT_FALSE(reader.ReadLine(buffer, 0));
    EXPECT_FALSE(reader.ReadLine(nullptr, 2));
    ASSERT_TRUE(reader.ReadLine(buffer, 2));
    EXPECT_STREQ(buffer, "a");
}

TEST_F(StreamsTest, TextOutputTruncatesAndWritesLines)
{
    // The old text is 25 characters and the new one 14, so a missing truncation would leave a
    // visible tail.
    const std::string path = WriteFile("out.txt", "old contents that must go");
    {
        ZV::FileTextOutputStream output(path);
        ASSERT_FALSE(output.HasFailed());
        output.WriteLine("v 1 2 3");
        output.Write("f 1");
        output.Write(nullptr);
        output.Write(" 2");
        output.NewLine();
        // The file is read while the output is still open, so the text must have reached it by
        // NewLine, not only at Close.
        EXPECT_EQ(ReadFile(path), "v 1 2 3\nf 1 2\n") << "line ends flush";
        output.Close();
        EXPECT_FALSE(output.HasFailed());
    }
    // Read once more after destruction, to show that Close followed by the destructor adds
    // nothing.
    EXPECT_EQ(ReadFile(path), "v 1 2 3\nf 1 2\n");
}

} // namespace
