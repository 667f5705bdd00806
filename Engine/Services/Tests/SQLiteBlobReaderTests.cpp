// FSQLiteBlobReader against a real database file: whole and partial reads give the stored bytes,
// every read that does not lie inside the value is refused, and names that are not plain
// identifiers never reach SQLite.

#include "SQLite/SQLiteBlobReader.h"
#include "SQLite/SQLiteDatabase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <numeric>

#include <unistd.h>

namespace
{
// Gives each test its own database file with one table. The process id and test name in the folder
// name keep tests that run in parallel apart.
class SQLiteBlobReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Folder = std::filesystem::temp_directory_path() /
                 ("qelmark-sqlite-blob-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run with the same process id may have left, since CREATE
        // TABLE fails if the table already exists.
        std::filesystem::remove_all(Folder);
        std::filesystem::create_directories(Folder);
        const std::string Path = (Folder / "blobs.db").string();
        ASSERT_TRUE(Database.Open(Path.c_str())) << Database.GetLastError();
        // An INTEGER column that is the sole primary key is SQLite's alias for the rowid, so the
        // keys inserted here can be passed to Open as row ids.
        ASSERT_TRUE(Database.Execute("CREATE TABLE items (ItemKey INTEGER, payload BLOB, PRIMARY KEY (ItemKey));"))
            << Database.GetLastError();
    }
    void TearDown() override
    {
        // The database is closed before its folder is deleted, so that no open file is left
        // behind.
        Database.Close();
        std::filesystem::remove_all(Folder);
    }

    // A failed assertion here returns only from this helper. The test goes on, and its next Open
    // then fails for want of the row.
    void Insert(int64 Key, const std::vector<uint8>& Payload)
    {
        FSQLitePreparedStatement Statement(Database, "INSERT INTO items (ItemKey, payload) VALUES (?1, ?2);");
        ASSERT_TRUE(Statement.SetBindingValueByIndex(1, Key) && Statement.SetBindingValueByIndex(2, Payload) && Statement.Execute())
            << Database.GetLastError();
    }

    /** Bytes 0, 1, 2, ... wrapping at 251 so that a shifted read cannot match by accident. */
    static std::vector<uint8> Pattern(size_t Size)
    {
        std::vector<uint8> Bytes(Size);
        for (size_t Index = 0; Index < Size; ++Index) Bytes[Index] = uint8(Index % 251);
        return Bytes;
    }

    std::filesystem::path Folder;
    FSQLiteDatabase Database;
};

TEST_F(SQLiteBlobReaderTest, WholeAndPartialReadsGiveTheStoredBytes)
{
    // Larger than a page, so the value runs over overflow pages.
    const std::vector<uint8> Stored = Pattern(300000);
    Insert(42, Stored);

    FSQLiteBlobReader Reader;
    ASSERT_TRUE(Reader.Open(Database, "items", "payload", 42)) << Reader.GetLastError();
    ASSERT_EQ(Reader.GetSize(), int64(Stored.size()));

    std::vector<uint8> Whole(Stored.size());
    ASSERT_TRUE(Reader.Read(0, Whole)) << Reader.GetLastError();
    EXPECT_EQ(Whole, Stored);

    // Pieces of a size that does not divide the value, the last one short, read out of order.
    std::vector<uint8> Pieced(Stored.size());
    const size_t PieceSize = 65537;
    // Starts at the last piece and walks down: 300000 / 65537 is 4, so the first read is 37852
    // bytes at 262148. Begin is unsigned, so the loop must leave at 0 before subtracting again.
    for (size_t Begin = (Stored.size() / PieceSize) * PieceSize;; Begin -= PieceSize)
    {
        const size_t Length = std::min(PieceSize, Stored.size() - Begin);
        ASSERT_TRUE(Reader.Read(int64(Begin), std::span<uint8>(Pieced.data() + Begin, Length))) << Begin;
        if (Begin == 0) break;
    }
    EXPECT_EQ(Pieced, Stored);

    std::vector<uint8> Nothing;
    // Offset plus length may equal the size, so an empty read exactly at the end is valid.
    EXPECT_TRUE(Reader.Read(int64(Stored.size()), Nothing));
}

TEST_F(SQLiteBlobReaderTest, ReadsOutsideTheValueAreRefusedAndLeaveTheReaderUsable)
{
    const std::vector<uint8> Stored = Pattern(1000);
    Insert(1, Stored);
    FSQLiteBlobReader Reader;
    ASSERT_TRUE(Reader.Open(Database, "items", "payload", 1)) << Reader.GetLastError();

    struct FCase
    {
        int64 Offset;
        size_t Length;
    };
    // The value has 1000 bytes. Being empty does not excuse a read whose offset is negative or
    // beyond the end, as in {-1, 0} and {1001, 0}. {1, 1000} ends one byte too late, and the
    // largest int64 plus 1 would overflow if offset and length were simply added.
    const FCase Cases[] = {
        {-1, 1},  {-1, 0}, {0, 1001}, {1, 1000}, {999, 2}, {1000, 1}, {1001, 0},
        {std::numeric_limits<int64>::max(), 1}, {std::numeric_limits<int64>::min(), 0},
    };
    // Larger than the longest case, so every span is valid memory and only the reader's own range
    // check is being tested.
    std::vector<uint8> Buffer(2000, 0xEE);
    for (const FCase& Case : Cases)
    {
        EXPECT_FALSE(Reader.Read(Case.Offset, std::span<uint8>(Buffer.data(), Case.Length))) << Case.Offset << " + " << Case.Length;
        EXPECT_FALSE(Reader.GetLastError().empty());
    }
    std::vector<uint8> Tail(10);
    // Uses the same reader without reopening it, which shows that the refusals did not close it.
    ASSERT_TRUE(Reader.Read(990, Tail));
    EXPECT_EQ(Tail, std::vector<uint8>(Stored.end() - 10, Stored.end()));
}

TEST_F(SQLiteBlobReaderTest, AnEmptyBlobOpensWithNoBytes)
{
    // An empty payload has to be stored as a blob of zero bytes, not as NULL, because Open refuses
    // NULL.
    Insert(5, {});
    FSQLiteBlobReader Reader;
    ASSERT_TRUE(Reader.Open(Database, "items", "payload", 5)) << Reader.GetLastError();
    EXPECT_EQ(Reader.GetSize(), 0);
    std::vector<uint8> None, One(1);
    EXPECT_TRUE(Reader.Read(0, None));
    EXPECT_FALSE(Reader.Read(0, One));
}

TEST_F(SQLiteBlobReaderTest, MissingRowsColumnsNullsAndUnsafeNamesAreRefused)
{
    Insert(1, Pattern(16));
    // A BLOB column does not convert what it is given, so 17 stays an integer and row 3 has a
    // value of the wrong type.
    ASSERT_TRUE(Database.Execute("INSERT INTO items (ItemKey, payload) VALUES (2, NULL), (3, 17);"));
    struct FCase
    {
        const char* Table;
        const char* Column;
        int64 RowId;
    };
    // The first five names are well formed and fail on what the database holds. The rest fail on
    // the name itself: extra SQL, quotes, a bracket, an empty string, a leading digit or a null
    // pointer.
    const FCase Cases[] = {
        {"items", "payload", 4},          // no such row
        {"items", "payload", 2},          // NULL
        {"items", "payload", 3},          // an integer, not bytes
        {"items", "missing", 1},          // no such column
        {"nothing", "payload", 1},        // no such table
        {"items; DROP TABLE items", "payload", 1},
        {"\"items\"", "payload", 1},
        {"items", "payload)--", 1},
        {"", "payload", 1},
        {"1items", "payload", 1},
        {nullptr, "payload", 1},
        {"items", nullptr, 1},
    };
    for (const FCase& Case : Cases)
    {
        FSQLiteBlobReader Reader;
        // Streaming a null char pointer is not allowed, so the message puts a text in its place.
        EXPECT_FALSE(Reader.Open(Database, Case.Table, Case.Column, Case.RowId))
            << (Case.Table ? Case.Table : "(null)") << "." << (Case.Column ? Case.Column : "(null)") << " " << Case.RowId;
        // A refused Open leaves the reader closed with size 0 and an error text, and a later Read
        // fails instead of touching a value.
        EXPECT_FALSE(Reader.IsOpen());
        EXPECT_EQ(Reader.GetSize(), 0);
        EXPECT_FALSE(Reader.GetLastError().empty());
        std::vector<uint8> Byte(1);
        EXPECT_FALSE(Reader.Read(0, Byte));
    }
    FSQLiteBlobReader Reader;
    EXPECT_TRUE(Reader.Open(Database, "items", "payload", 1)) << "the table survives every refused name";
}

TEST_F(SQLiteBlobReaderTest, AReadAfterTheRowChangedFailsRatherThanMixingVersions)
{
    Insert(1, Pattern(5000));
    FSQLiteBlobReader Reader;
    ASSERT_TRUE(Reader.Open(Database, "items", "payload", 1)) << Reader.GetLastError();
    // The new value has the same 5000 bytes, so a range check alone would let the next read
    // through; the change of the row itself has to be noticed.
    ASSERT_TRUE(Database.Execute("UPDATE items SET payload = zeroblob(5000) WHERE ItemKey = 1;")) << Database.GetLastError();
    std::vector<uint8> Bytes(5000);
    EXPECT_FALSE(Reader.Read(0, Bytes));
    EXPECT_FALSE(Reader.GetLastError().empty());

    // Open is called on a reader that was already opened, with no close in between, so it must
    // drop the earlier value and take up the current one.
    ASSERT_TRUE(Reader.Open(Database, "items", "payload", 1)) << "reopening sees the new value";
    ASSERT_TRUE(Reader.Read(0, Bytes));
    EXPECT_EQ(Bytes, std::vector<uint8>(5000, 0));
}
} // namespace
