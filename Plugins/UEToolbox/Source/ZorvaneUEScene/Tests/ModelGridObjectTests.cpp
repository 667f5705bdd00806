/*
 * Exercises the grid object itself: when edits notify, how a grid is saved to bytes and restored,
 * and how copy and paste through text works. Edits can be grouped in nested brackets or deferred,
 * and a change stamp advances for each edit whether or not a notification follows. Saved data is
 * an eight-byte count followed by an archive of that length. Copied text carries only a key into a
 * shared store of copies, which finds the source grid at paste time and drops entries that are too
 * old. The fixtures build on one that counts notifications from a single grid.
 */
#include "Async/Async.h"
#include "GridActor/ZVModelGrid.h"
#include "GridActor/ZVModelGridStoredCopies.h"
#include "ZorvaneGrid/ModelGrid.h"
#include "ZorvaneUESceneTestEngine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>

namespace
{
using ZV::Vector3i;

ZV::ModelGridCell MakeCell(ZV::EModelGridCellType Type, uint8 Red)
{
    ZV::ModelGridCell Cell;
    Cell.CellType = Type;
    Cell.Color = ZV::ModelGridColor{Red, 20, 30, 255};
    return Cell;
}

// Defers by default, so cells placed as test setup do not add to the notification count.
void SetCell(UZVModelGrid* Grid, const Vector3i& Key, const ZV::ModelGridCell& Cell, bool bDefer = true)
{
    Grid->EditGrid([&](ZV::ModelGrid& G) { G.SetCell(Key, Cell); }, bDefer);
}

ZV::ModelGridCell CellAt(const UZVModelGrid* Grid, const Vector3i& Key)
{
    ZV::ModelGridCell Cell;
    Grid->ProcessGrid([&](const ZV::ModelGrid& G) { G.GetCell(Key, Cell); });
    return Cell;
}

class ModelGridObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char Template[] = "/tmp/modelgrid-object-XXXXXX";
        ASSERT_NE(mkdtemp(Template), nullptr);
        setenv("XDG_CONFIG_HOME", Template, 1);
        setenv("XDG_DATA_HOME", Template, 1);
        Grid = NewObject<UZVModelGrid>();
        // Only the fixture's own grid is watched. Edits to the separate source grids made in later
        // tests never reach this counter.
        Grid->OnGridModified.AddLambda([this](UZVModelGrid* Changed) {
            EXPECT_EQ(Changed, Grid);
            ++Notifications;
        });
    }

    TObjectPtr<UZVModelGrid> Grid;
    int32 Notifications = 0;
};

TEST_F(ModelGridObjectTest, EditsOnAWorkerNotifyOnTheGameThread)
{
    // Runs whatever is already queued, so that the counts below come from this test's edits alone.
    FGameThreadTasks::ProcessPending();
    std::thread Worker([this] { SetCell(Grid, Vector3i(1, 1, 1), MakeCell(ZV::EModelGridCellType::Filled, 9), false); });
    Worker.join();
    // The join guarantees that the edit is finished, so a count of 0 shows the notification is
    // waiting in the queue and was not sent from the worker.
    EXPECT_EQ(Notifications, 0);
    FGameThreadTasks::ProcessPending();
    EXPECT_EQ(Notifications, 1);

    // A grid destroyed before the queue runs is not notified.
    std::thread Late([this] { SetCell(Grid, Vector3i(2, 2, 2), MakeCell(ZV::EModelGridCellType::Filled, 9), false); });
    Late.join();
    // The notification is already queued at this point; the queued task has to notice that its
    // grid is gone.
    Grid->MarkAsGarbage();
    Grid = nullptr;
    FGameThreadTasks::ProcessPending();
    EXPECT_EQ(Notifications, 1);
}

// Ops: B begin, E end, D end deferred, e edit, d deferred edit, a apply, A end all.
struct FBracketCase
{
    const char* Ops;
    int32 ExpectedNotifications;
    int32 ExpectedStampAdvance;
};

TEST_F(ModelGridObjectTest, EditBracketsNotifyOncePerOutermostBracketWithEdits)
{
    // A notification is sent when the outermost bracket closes, if it held an edit: "BeeeE"
    // advances the stamp three times but notifies once. "BE" held no edit and stays silent. "BBeE"
    // leaves the outer bracket open and "BeD" closes it deferred, so both advance the stamp
    // without notifying. In "BBBeA" a single end-all closes three levels.
    const FBracketCase Cases[] = {
        {"e", 1, 1},        {"d", 0, 1},     {"BeeeE", 1, 3}, {"BE", 0, 0},    {"BBeEE", 1, 1},
        {"BBeE", 0, 1},     {"BeD", 0, 1},   {"BaE", 1, 1},   {"BBBeA", 1, 1}, {"BEBeE", 1, 1},
        {"BeEBE", 1, 1},
    };
    for (const FBracketCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Ops);
        Notifications = 0;
        const int32 StartStamp = Grid->GetGridChangeStamp();
        // Changes no cell, yet each run counts as an edit: the stamp and notifications follow the
        // call and not a comparison of contents.
        const auto NoOp = [](ZV::ModelGrid&) {};
        for (const char* Op = Case.Ops; *Op; ++Op)
        {
            switch (*Op)
            {
            case 'B': Grid->BeginGridEdits(); break;
            case 'E': Grid->EndGridEdits(false); break;
            case 'D': Grid->EndGridEdits(true); break;
            case 'e': Grid->EditGrid(NoOp, false); break;
            case 'd': Grid->EditGrid(NoOp, true); break;
            case 'a': Grid->ApplyGridEdit(NoOp); break;
            case 'A': Grid->EndAllGridEdits(); break;
            }
        }
        EXPECT_EQ(Notifications, Case.ExpectedNotifications);
        EXPECT_EQ(Grid->GetGridChangeStamp() - StartStamp, Case.ExpectedStampAdvance);
        // Cases such as "BBeE" end with a bracket open, which would nest the next case one level
        // deeper. Anything this sends is wiped by the reset at the top of the loop.
        Grid->EndAllGridEdits();
    }
}

TEST_F(ModelGridObjectTest, UnmatchedEndIsLoggedAndIgnored)
{
    ZorvaneUESceneTest::FCapturedLog Log;
    Grid->BeginGridEdits();
    Grid->EditGrid([](ZV::ModelGrid&) {});
    Grid->EndGridEdits(true);
    // The bracket is already closed, so this end is surplus. The depth must stay at 0 and not drop
    // to -1, and the earlier deferred edit must not be announced by it.
    Grid->EndGridEdits(false);
    EXPECT_EQ(Notifications, 0);
    EXPECT_EQ(Grid->GetGridEditDepth(), 0);
    EXPECT_EQ(Log.Count("[UZVModelGrid] GridEditsCompleted called more times than BeginGridEdits. Ignoring."), 1);
}

TEST_F(ModelGridObjectTest, ClearGridKeepsCellDimensionsAndEmptiesCells)
{
    // This edit and the cell placed after it are both deferred, which leaves ClearGrid as the only
    // source of the one notification.
    Grid->EditGrid([](ZV::ModelGrid& G) { G.Initialize(ZV::Vector3d(10, 20, 30)); }, true);
    SetCell(Grid, Vector3i(1, 2, 3), MakeCell(ZV::EModelGridCellType::Filled, 9));
    Grid->ClearGrid(false);
    EXPECT_EQ(Notifications, 1);
    EXPECT_EQ(CellAt(Grid, Vector3i(1, 2, 3)).CellType, ZV::EModelGridCellType::Empty);
    Grid->ProcessGrid([](const ZV::ModelGrid& G) { EXPECT_EQ(G.CellDimensions, ZV::Vector3d(10, 20, 30)); });
}

// The sample cells differ in type and colour and include negative coordinates, so a mix-up of
// sign, axis or cell content shows when they are read back.
class ModelGridSavedFormTest : public ModelGridObjectTest
{
protected:
    const std::vector<std::pair<Vector3i, ZV::ModelGridCell>> Cells = {
        {Vector3i(0, 0, 0), MakeCell(ZV::EModelGridCellType::Filled, 10)},
        {Vector3i(-128, 5, 127), MakeCell(ZV::EModelGridCellType::Ramp, 20)},
        {Vector3i(40, -70, 3), MakeCell(ZV::EModelGridCellType::Slab, 30)},
    };

    std::vector<uint8> SavedSource()
    {
        UZVModelGrid* Source = NewObject<UZVModelGrid>();
        for (const auto& [Key, Cell] : Cells)
        {
            SetCell(Source, Key, Cell);
        }
        std::vector<uint8> Bytes;
        // EXPECT is used because a gtest ASSERT returns without a value and so cannot stand in a
        // function that returns bytes.
        EXPECT_TRUE(Source->SaveToBytes(Bytes));
        return Bytes;
    }
};

TEST_F(ModelGridSavedFormTest, SavedBytesRestoreAnEqualGrid)
{
    std::vector<uint8> Bytes = SavedSource();
    int64 Count = 0;
    // The count covers the archive and not its own eight bytes: with a count of 92 the whole is
    // 100 bytes long.
    std::memcpy(&Count, Bytes.data(), sizeof(Count));
    EXPECT_EQ(uint64(Count) + 8, Bytes.size());

    Bytes.push_back(0xAB);  // whatever follows the object's data is not its business
    uint64 Read = 0;
    ASSERT_TRUE(Grid->LoadFromBytes(Bytes, &Read));
    // Read covers the count and the archive, and stops before the extra byte, so a caller can
    // continue from there.
    EXPECT_EQ(Read, Bytes.size() - 1);
    for (const auto& [Key, Cell] : Cells)
    {
        EXPECT_EQ(CellAt(Grid, Key), Cell);
    }
    EXPECT_EQ(CellAt(Grid, Vector3i(1, 0, 0)).CellType, ZV::EModelGridCellType::Empty);
    // Loading bytes alone is silent; the listener hears of the new contents once, from PostLoad.
    EXPECT_EQ(Notifications, 0);
    Grid->PostLoad();
    EXPECT_EQ(Notifications, 1);
}

TEST_F(ModelGridSavedFormTest, HostileBytesFailAndLeaveTheGridUnchanged)
{
    const std::vector<uint8> Valid = SavedSource();
    // Replaces only the leading count and leaves the archive bytes as they were.
    const auto WithCount = [&Valid](int64 Count) {
        std::vector<uint8> Bytes = Valid;
        std::memcpy(Bytes.data(), &Count, sizeof(Count));
        return Bytes;
    };
    std::vector<uint8> Garbage = Valid;
    // Starts after the count, so the length still fits and the failure has to come from reading
    // the archive.
    for (size_t At = 8; At < Garbage.size(); At += 3)
    {
        Garbage[At] ^= 0x5A;
    }
    const int64 ArchiveSize = int64(Valid.size()) - 8;
    // The first five fail on the count: too few bytes to hold one, or a value that is negative or
    // larger than what follows. Dropping the last byte also makes the count one too large. A count
    // nine bytes short does fit the data, so there the archive itself ends early.
    const std::pair<const char*, std::vector<uint8>> Cases[] = {
        {"no bytes", {}},
        {"short count", std::vector<uint8>(Valid.begin(), Valid.begin() + 7)},
        {"count past the data", WithCount(ArchiveSize + 1)},
        {"huge count", WithCount(INT64_MAX)},
        {"negative count", WithCount(-5)},
        {"truncated archive", std::vector<uint8>(Valid.begin(), Valid.end() - 1)},
        {"archive cut short by its count", WithCount(ArchiveSize - 9)},
        {"damaged archive", Garbage},
    };
    const Vector3i Key(7, 7, 7);
    const ZV::ModelGridCell Existing = MakeCell(ZV::EModelGridCellType::Filled, 77);
    SetCell(Grid, Key, Existing);
    for (const auto& [Name, Bytes] : Cases)
    {
        SCOPED_TRACE(Name);
        // Starts at a value other than 0, so the check below proves that a failed load writes it.
        uint64 Read = 99;
        EXPECT_FALSE(Grid->LoadFromBytes(Bytes, &Read));
        EXPECT_EQ(Read, 0u);
        EXPECT_EQ(CellAt(Grid, Key), Existing);
        // A cell from the saved data must not show up either, which rules out a partly applied
        // load.
        EXPECT_EQ(CellAt(Grid, Cells[0].first).CellType, ZV::EModelGridCellType::Empty);
    }
}

TEST_F(ModelGridSavedFormTest, ZeroCountGivesAnEmptyGrid)
{
    SetCell(Grid, Vector3i(1, 1, 1), MakeCell(ZV::EModelGridCellType::Filled, 1));
    const std::vector<uint8> Zero(8, 0);
    // Unlike the cases above, a count of zero is valid: the load succeeds and replaces the
    // existing cell with nothing.
    ASSERT_TRUE(Grid->LoadFromBytes(Zero));
    EXPECT_EQ(CellAt(Grid, Vector3i(1, 1, 1)).CellType, ZV::EModelGridCellType::Empty);
}

class ModelGridTextCopyTest : public ModelGridObjectTest
{
protected:
    void SetUp() override
    {
        ModelGridObjectTest::SetUp();
        // Expiry is measured against Now, so tests move time with Advance and never wait.
        FZVStoredGridCopies::Get().SetClock([this] { return Now; });
    }
    // The store is shared and outlives the fixture, while the clock captures this. Without the
    // reset it would go on reading Now from a destroyed object.
    void TearDown() override { FZVStoredGridCopies::Get().SetClock(nullptr); }

    void Advance(double Seconds) { Now = Now + FTimespan::FromSeconds(Seconds); }
    static FString Export(UZVModelGrid* Source)
    {
        FString Text;
        Source->ExportCustomProperties(Text, 0);
        // ImportCustomProperties is given the text from "ModelGridData" onwards, so the leading
        // keyword is cut off.
        return Text.substr(FString("CustomProperties ").size());
    }

    FDateTime Now = FDateTime(2026, 1, 1, 12, 0, 0);
    const Vector3i Key = Vector3i(3, 4, 5);
};

TEST_F(ModelGridTextCopyTest, ExportWritesTheCustomPropertiesLine)
{
    FString Text;
    Grid->ExportCustomProperties(Text, 2);
    EXPECT_TRUE(Text.StartsWith("  CustomProperties ModelGridData STOREDKEY=", ESearchCase::CaseSensitive));
    EXPECT_TRUE(Text.EndsWith(" \r\n", ESearchCase::CaseSensitive));
}

TEST_F(ModelGridTextCopyTest, PasteCopiesTheSourceAsItIsAtPasteTime)
{
    UZVModelGrid* Source = NewObject<UZVModelGrid>();
    const FString Text = Export(Source);
    const ZV::ModelGridCell Later = MakeCell(ZV::EModelGridCellType::Filled, 55);
    // This edit comes after the export. It still arrives with the paste because the text refers to
    // the source and holds none of its cells.
    SetCell(Source, Key, Later);
    const int32 Stamp = Grid->GetGridChangeStamp();

    Grid->ImportCustomProperties(Text);
    EXPECT_EQ(CellAt(Grid, Key), Later);
    EXPECT_EQ(Grid->GetGridChangeStamp(), Stamp + 1);
    EXPECT_EQ(Notifications, 1);  // the preview follows a paste like any edit
}

TEST_F(ModelGridTextCopyTest, CopiesExpireAfterThreeHundredSeconds)
{
    UZVModelGrid* First = NewObject<UZVModelGrid>();
    SetCell(First, Key, MakeCell(ZV::EModelGridCellType::Filled, 1));
    const FString FirstText = Export(First);

    // The lookup precedes the purge, so the first paste after a long pause still works.
    Advance(301);
    // At 301 seconds this paste finds the entry and then purges it, so the same text finds nothing
    // the second time. The ClearGrid between them keeps the first paste's cell from hiding that.
    Grid->ImportCustomProperties(FirstText);
    EXPECT_EQ(CellAt(Grid, Key).CellType, ZV::EModelGridCellType::Filled);
    Grid->ClearGrid();
    Grid->ImportCustomProperties(FirstText);
    EXPECT_EQ(CellAt(Grid, Key).CellType, ZV::EModelGridCellType::Empty);

    const FString Again = Export(First);
    Advance(299);
    Grid->ImportCustomProperties(Again);
    EXPECT_EQ(CellAt(Grid, Key).CellType, ZV::EModelGridCellType::Filled);

    // The age is now 299 + 2 = 301 seconds since the export. The paste at 299 did not renew the
    // entry.
    Advance(2);
    Export(NewObject<UZVModelGrid>());  // registering purges the expired copy
    Grid->ClearGrid();
    Grid->ImportCustomProperties(Again);
    EXPECT_EQ(CellAt(Grid, Key).CellType, ZV::EModelGridCellType::Empty);
}

TEST_F(ModelGridTextCopyTest, PastesThatFindNoCopyKeepTheGrid)
{
    UZVModelGrid* Source = NewObject<UZVModelGrid>();
    SetCell(Source, Key, MakeCell(ZV::EModelGridCellType::Filled, 1));
    const FString Valid = Export(Source);
    Source->MarkAsGarbage();
    // The keywords must match as whole words, so an added X at either end is refused. The key must
    // be present and fit its type: twenty nines exceed 64 bits.
    const FString Texts[] = {
        "SomethingElse STOREDKEY=1",
        "ModelGridDataX STOREDKEY=1",
        "ModelGridData",
        "ModelGridData STOREDKEY=",
        "ModelGridData STOREDKEY=99999999999999999999",
        "ModelGridData XSTOREDKEY=1",
        Valid,  // its source is gone
    };
    // Uses a different red value from the source's cell at the same key, so a paste that wrongly
    // went through would be seen.
    const ZV::ModelGridCell Mine = MakeCell(ZV::EModelGridCellType::Filled, 2);
    SetCell(Grid, Key, Mine);
    for (const FString& Text : Texts)
    {
        SCOPED_TRACE(Text);
        Notifications = 0;
        Grid->ImportCustomProperties(Text);
        EXPECT_EQ(CellAt(Grid, Key), Mine);
        EXPECT_EQ(Notifications, 0);
    }
}
}
