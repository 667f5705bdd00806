/*
 * Runs the SQLite wrapper against real files in a folder made afresh for each test and deleted
 * after it. Most tests start with CreateItemsTable, which opens the fixture's path and makes the
 * one table they share; rows then go in through InsertItem or plain SQL, and ReadKeys shows which
 * survived. Tests about stored data close the database and open the file again, so that what they
 * read comes from disk. Failures are checked twice, by the returned value and by a fragment of the
 * database's last error.
 */
#include "SQLite/SQLiteDatabase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <memory>

#include <unistd.h>

namespace
{
class SQLiteDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Process id and test name together keep tests running at the same time in separate
        // processes out of each other's folders.
        Folder = std::filesystem::temp_directory_path() /
                 ("qelmark-sqlite-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that died before TearDown may have left a folder under the same process id and
        // test name; its rows would spoil the key checks.
        std::filesystem::remove_all(Folder);
        std::filesystem::create_directories(Folder);
        // Only the name is set here. The file appears once a test opens it in a mode that creates
        // it.
        Path = (Folder / "scene.qmk").string();
    }
    void TearDown() override { std::filesystem::remove_all(Folder); }

    // A failed ASSERT in here returns from this helper only, so the calling test goes on and fails
    // again at its next check.
    void CreateItemsTable(FSQLiteDatabase& Database)
    {
        ASSERT_TRUE(Database.Open(Path.c_str(), ESQLiteDatabaseOpenMode::ReadWriteCreate)) << Database.GetLastError();
        // Inserting an existing key replaces its row instead of failing. NOT NULL on payload makes
        // an empty blob that was bound as NULL an error.
        ASSERT_TRUE(Database.Execute("CREATE TABLE IF NOT EXISTS items (ItemKey INTEGER, name TEXT, "
                                     "payload BLOB NOT NULL, PRIMARY KEY (ItemKey) ON CONFLICT REPLACE);"))
            << Database.GetLastError();
    }

    // Stops at the first bind that fails and then never executes. All three parameters are bound
    // on each call, so nothing carries over from the row before.
    static bool InsertItem(FSQLitePreparedStatement& Insert, int64 Key, const FString& Name, const std::vector<uint8>& Payload)
    {
        // SQLite refuses new bindings on a statement that has run and not been reset, so the reset
        // has to come first.
        Insert.Reset();
        const bool bBound = Insert.SetBindingValueByIndex(1, Key) && Insert.SetBindingValueByIndex(2, Name) &&
                            Insert.SetBindingValueByIndex(3, Payload);
        return bBound && Insert.Execute();
    }

    // Keys come back in ascending order, ready to compare with a literal list. An error ends the
    // loop just as Done does, so it shows up as missing keys.
    static std::vector<int64> ReadKeys(FSQLiteDatabase& Database)
    {
        std::vector<int64> Keys;
        FSQLitePreparedStatement Select(Database, "SELECT ItemKey FROM items ORDER BY ItemKey;");
        while (Select.Step() == ESQLitePreparedStatementStepResult::Row)
        {
            int64 Key = -1;
            EXPECT_TRUE(Select.GetColumnValueByIndex(0, Key));
            Keys.push_back(Key);
        }
        return Keys;
    }

    std::filesystem::path Folder;
    std::string Path;
};

struct FStoredItem
{
    int64 Key;
    FString Name;
    std::vector<uint8> Payload;
};

TEST_F(SQLiteDatabaseTest, BoundValuesRoundTripVerbatimThroughTheFile)
{
    // Keys must differ, or REPLACE would merge rows and break the final count. The explicit length
    // 10 (3 + 1 + 6 characters) keeps the text behind the NUL, where a plain literal would end at
    // "nul".
    const std::vector<FStoredItem> Items = {
        {0, "plain", {1, 2, 3}},
        {std::numeric_limits<int64>::max(), "Robert'); DROP TABLE items; --", {0, 0, 255, 0}},
        {std::numeric_limits<int64>::min(), "\"quoted\" 'and' ?1 :name", {}},
        {7, FString("nul\0inside", 10), std::vector<uint8>(100000, 0xAB)},
    };
    {
        // The inner scope destroys the statement and then the database, so the reads below go
        // through a new connection.
        FSQLiteDatabase Database;
        CreateItemsTable(Database);
        FSQLitePreparedStatement Insert = Database.PrepareStatement(
            "INSERT INTO items (ItemKey, name, payload) VALUES (?1,?2,?3);", ESQLitePreparedStatementFlags::Persistent);
        ASSERT_TRUE(Insert.IsValid()) << Database.GetLastError();
        for (const FStoredItem& Item : Items) ASSERT_TRUE(InsertItem(Insert, Item.Key, Item.Name, Item.Payload)) << Database.GetLastError();
    }

    FSQLiteDatabase Database;
    ASSERT_TRUE(Database.Open(Path.c_str(), ESQLiteDatabaseOpenMode::ReadOnly));
    FSQLitePreparedStatement Select(Database, "SELECT * FROM items WHERE ItemKey=:Key");
    ASSERT_TRUE(Select.IsValid()) << Database.GetLastError();
    EXPECT_EQ(Select.GetColumnNames(), (std::vector<FString>{"ItemKey", "name", "payload"}));
    for (const FStoredItem& Item : Items)
    {
        SCOPED_TRACE(Item.Name);
        // The previous pass left the statement at Done with the old key bound.
        Select.Reset();
        ASSERT_TRUE(Select.SetBindingValueByName(":Key", Item.Key));
        ASSERT_EQ(Select.Step(), ESQLitePreparedStatementStepResult::Row);
        int64 Key = 0;
        FString Name;
        // Starts non-empty so that the empty blob proves the getter clears its target: {9, 9} has
        // to become {}.
        std::vector<uint8> Payload = {9, 9};
        ESQLiteColumnType PayloadType = ESQLiteColumnType::Null;
        // Column names are looked up without regard to case: the table declares ItemKey and name.
        EXPECT_TRUE(Select.GetColumnValueByName("itemkey", Key));
        EXPECT_TRUE(Select.GetColumnValueByName("NAME", Name));
        EXPECT_TRUE(Select.GetColumnValueByIndex(2, Payload));
        EXPECT_TRUE(Select.GetColumnTypeByName("payload", PayloadType));
        EXPECT_EQ(Key, Item.Key);
        EXPECT_EQ(Name, Item.Name);
        EXPECT_EQ(Payload, Item.Payload);
        EXPECT_EQ(PayloadType, ESQLiteColumnType::Blob) << "an empty payload must be an empty blob, not NULL";
        EXPECT_EQ(Select.Step(), ESQLitePreparedStatementStepResult::Done);
    }
    EXPECT_EQ(ReadKeys(Database).size(), Items.size()) << "the text that looks like SQL dropped nothing";
}

TEST_F(SQLiteDatabaseTest, GettersRefuseMissingNullMistypedAndOutOfRangeValues)
{
    FSQLiteDatabase Database;
    CreateItemsTable(Database);
    // 5000000000 exceeds the int32 maximum of 2147483647 but fits int64, so one column serves both
    // the refused and the accepted read.
    ASSERT_TRUE(Database.Execute("INSERT INTO items VALUES (5000000000, NULL, x'01');"));
    FSQLitePreparedStatement Select(Database, "SELECT ItemKey, name, payload FROM items;");

    int32 Small = -1;
    EXPECT_FALSE(Select.GetColumnValueByIndex(0, Small)) << "no row is current yet";
    ASSERT_EQ(Select.Step(), ESQLitePreparedStatementStepResult::Row);

    int64 Big = 0;
    FString Name = "unchanged";
    int64 FromBlob = 0;
    double AsDouble = 0;
    EXPECT_FALSE(Select.GetColumnValueByIndex(0, Small)) << "5e9 does not fit 32 bits";
    // A refused read leaves the caller's variable as it was.
    EXPECT_EQ(Small, -1);
    EXPECT_TRUE(Select.GetColumnValueByIndex(0, Big));
    EXPECT_EQ(Big, 5000000000);
    bool bFlag = false;
    EXPECT_TRUE(Select.GetColumnValueByIndex(0, bFlag));
    EXPECT_TRUE(bFlag);
    EXPECT_TRUE(Select.GetColumnValueByIndex(0, AsDouble));
    // Exact comparison is sound because a double holds every integer up to 2^53.
    EXPECT_EQ(AsDouble, 5e9);
    EXPECT_FALSE(Select.GetColumnValueByName("name", Name)) << "NULL is no value";
    EXPECT_EQ(Name, "unchanged");
    EXPECT_FALSE(Select.GetColumnValueByName("payload", FromBlob)) << "a blob is not an integer";
    EXPECT_FALSE(Select.GetColumnValueByName("missing", Big));
    // The query has columns 0 to 2, so 3 is the first index past the end.
    EXPECT_FALSE(Select.GetColumnValueByIndex(3, Big));
}

TEST_F(SQLiteDatabaseTest, RollbackKeepsThePreviousRowsAndCommitKeepsTheNewOnes)
{
    FSQLiteDatabase Database;
    CreateItemsTable(Database);
    // Both statements are prepared once, outside the transactions, and must stay usable after the
    // rollback.
    FSQLitePreparedStatement Insert(Database, "INSERT INTO items (ItemKey, name, payload) VALUES (?1,?2,?3);");
    FSQLitePreparedStatement Clear(Database, "DELETE FROM items;");
    ASSERT_TRUE(InsertItem(Insert, 1, "first", {1}));
    ASSERT_TRUE(InsertItem(Insert, 2, "second", {2}));

    ASSERT_TRUE(Database.BeginTransaction()) << Database.GetLastError();
    ASSERT_TRUE(Clear.Execute());
    ASSERT_TRUE(InsertItem(Insert, 3, "replacement", {3}));
    ASSERT_TRUE(Database.RollbackTransaction()) << Database.GetLastError();
    EXPECT_EQ(ReadKeys(Database), (std::vector<int64>{1, 2}));

    ASSERT_TRUE(Database.BeginTransaction());
    // Clear already ran in the transaction that was rolled back, so it is rewound before running
    // again.
    Clear.Reset();
    ASSERT_TRUE(Clear.Execute());
    ASSERT_TRUE(InsertItem(Insert, 3, "replacement", {3}));
    ASSERT_TRUE(Database.CommitTransaction()) << Database.GetLastError();
    // Insert and Clear are still prepared here. Reopening the same object then shows that the
    // commit reached the file.
    Database.Close();
    ASSERT_TRUE(Database.Open(Path.c_str(), ESQLiteDatabaseOpenMode::ReadOnly));
    EXPECT_EQ(ReadKeys(Database), (std::vector<int64>{3}));
}

struct FBadStatementCase
{
    const char* Sql;
    // Matched as a substring of the last error, so the wording around it is free to change.
    const char* ErrorFragment;
};

TEST_F(SQLiteDatabaseTest, BadStatementsFailWithTheirReason)
{
    // The first two messages are SQLite's own. SQLite would accept the last two texts, compiling
    // just the first statement or nothing at all, so those refusals come from the wrapper.
    const FBadStatementCase Cases[] = {
        {"INSRT INTO items VALUES (1);", "syntax error"},
        {"SELECT * FROM no_such_table;", "no such table"},
        {"SELECT 1; DELETE FROM items;", "one SQL statement"},
        {"  -- only a comment", "no SQL statement"},
    };
    FSQLiteDatabase Database;
    CreateItemsTable(Database);
    // This row is the witness: it would vanish if the DELETE behind "SELECT 1;" ran.
    ASSERT_TRUE(Database.Execute("INSERT INTO items VALUES (1, 'kept', x'00');"));
    for (const FBadStatementCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Sql);
        FSQLitePreparedStatement Statement(Database, Case.Sql);
        EXPECT_FALSE(Statement.IsValid());
        EXPECT_NE(Database.GetLastError().find(Case.ErrorFragment), std::string::npos) << Database.GetLastError();
        // A statement that failed to prepare can still be called; it answers with an error or
        // false.
        EXPECT_EQ(Statement.Step(), ESQLitePreparedStatementStepResult::Error);
        EXPECT_FALSE(Statement.SetBindingValueByIndex(1, 1));
    }
    EXPECT_EQ(ReadKeys(Database), (std::vector<int64>{1})) << "the refused second statement never ran";

    EXPECT_FALSE(Database.Execute("CREATE TABLE items (x);"));
    EXPECT_NE(Database.GetLastError().find("already exists"), std::string::npos) << Database.GetLastError();

    FSQLitePreparedStatement Insert(Database, "INSERT INTO items (ItemKey, name, payload) VALUES (?1,?2,?3);");
    // Parameter indexes start at 1, unlike column indexes, which start at 0.
    EXPECT_FALSE(Insert.SetBindingValueByIndex(4, 1)) << "there are only three parameters";
    EXPECT_FALSE(Insert.SetBindingValueByName(":absent", 1));
    ASSERT_TRUE(Insert.SetBindingValueByIndex(1, 9));
    // Without a value, the call binds NULL. Parameter 2 stays unbound, which SQLite also treats as
    // NULL, but name allows that, so payload alone causes the failure.
    ASSERT_TRUE(Insert.SetBindingValueByIndex(3));
    EXPECT_FALSE(Insert.Execute()) << "payload is NOT NULL";
    EXPECT_NE(Database.GetLastError().find("NOT NULL"), std::string::npos) << Database.GetLastError();
}

TEST_F(SQLiteDatabaseTest, ReadOnlyAndMissingDatabasesReportTheirErrors)
{
    {
        FSQLiteDatabase Database;
        CreateItemsTable(Database);
    }
    FSQLiteDatabase Database;
    EXPECT_FALSE(Database.Open((Folder / "absent.qmk").string().c_str(), ESQLiteDatabaseOpenMode::ReadWrite));
    EXPECT_FALSE(Database.IsValid());
    EXPECT_FALSE(Database.GetLastError().empty());
    EXPECT_FALSE(std::filesystem::exists(Folder / "absent.qmk")) << "only ReadWriteCreate creates the file";
    EXPECT_FALSE(Database.Execute("SELECT 1;"));
    EXPECT_NE(Database.GetLastError().find("not open"), std::string::npos);

    // The object that failed to open above is used again, so a failed Open must leave it ready for
    // another.
    ASSERT_TRUE(Database.Open(Path.c_str(), ESQLiteDatabaseOpenMode::ReadOnly));
    FSQLitePreparedStatement Insert(Database, "INSERT INTO items (ItemKey, name, payload) VALUES (1, 'x', x'00');");
    // Preparing a write succeeds on a read-only database; SQLite refuses it only when it runs.
    ASSERT_TRUE(Insert.IsValid());
    EXPECT_FALSE(Insert.Execute());
    EXPECT_NE(Database.GetLastError().find("readonly"), std::string::npos) << Database.GetLastError();
    EXPECT_FALSE(Database.Execute("DELETE FROM items;"));
    EXPECT_NE(Database.GetLastError().find("readonly"), std::string::npos) << Database.GetLastError();
}

TEST_F(SQLiteDatabaseTest, AFileNameThatLooksLikeAUriIsStillAPath)
{
    const std::filesystem::path Previous = std::filesystem::current_path();
    // The name has to be relative, since an absolute path would not begin with "file:". Read as a
    // URI, it would open a database in memory and leave no file.
    std::filesystem::current_path(Folder);
    {
        FSQLiteDatabase Database;
        ASSERT_TRUE(Database.Open("file:scene.qmk?mode=memory"));
        // SQLite may put off creating the file until it is first used, so a table is written
        // before looking for it.
        ASSERT_TRUE(Database.Execute("CREATE TABLE t (x INTEGER);"));
    }
    std::filesystem::current_path(Previous);
    EXPECT_TRUE(std::filesystem::exists(Folder / "file:scene.qmk?mode=memory"));
}

TEST_F(SQLiteDatabaseTest, ClosingTheDatabaseReleasesItsStatementsInEitherOrder)
{
    // Held by pointer so that the database can be destroyed while a statement on it is still in
    // scope.
    auto Database = std::make_unique<FSQLiteDatabase>();
    CreateItemsTable(*Database);
    FSQLitePreparedStatement Kept(*Database, "SELECT * FROM items;");
    FSQLitePreparedStatement Moved = Database->PrepareStatement("SELECT ItemKey FROM items;");
    FSQLitePreparedStatement Target;
    // The move empties the source, and Close must afterwards reach the statement through its new
    // owner.
    Target = std::move(Moved);
    ASSERT_TRUE(Kept.IsValid() && Target.IsValid() && !Moved.IsValid());

    EXPECT_TRUE(Database->Close()) << "the file closes cleanly although statements were still prepared";
    EXPECT_FALSE(Kept.IsValid());
    EXPECT_FALSE(Target.IsValid());
    EXPECT_EQ(Kept.Step(), ESQLitePreparedStatementStepResult::Error);
    EXPECT_FALSE(Database->Close()) << "closing twice does nothing";

    ASSERT_TRUE(Database->Open(Path.c_str()));
    FSQLitePreparedStatement Late(*Database, "SELECT 1;");
    ASSERT_TRUE(Late.IsValid());
    // Destruction must invalidate Late as Close did the others, because Late's own destructor runs
    // after the database is gone.
    Database.reset();
    EXPECT_FALSE(Late.IsValid()) << "the destroyed database took its statement with it";
}
} // namespace
