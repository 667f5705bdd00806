/*
 * Exercises the undo history without a scene or a tool. Changes that only write to a shared log
 * are appended to a USceneHistoryManager, and the log then shows what was reverted or applied and
 * in which order. The tests also watch the current index, which counts the transactions that are
 * before the undo position, and the modification count, which rises and falls with changes that
 * alter the scene. The last test reaches the same manager through the global undo functions.
 */
#include "SceneTestFixture.h"

#include "MeshScene/ZVMaterial.h"

#include <string>
#include <vector>

namespace
{
/** Writes "+Name" on apply and "-Name" on revert into a shared log; may report itself expired. */
class FLoggingChange : public FToolCommandChange
{
public:
    // InTypeName lets the change pass for another class, since ToString returns it. The log is
    // kept by reference and must outlive the undo and redo calls.
    FLoggingChange(std::vector<std::string>& InLog, std::string InName, bool bInExpired = false,
                   std::string InTypeName = "FLoggingChange")
        : Log(InLog), Name(std::move(InName)), bExpired(bInExpired), TypeName(std::move(InTypeName))
    {
    }
    void Apply(UObject*) override { Log.push_back("+" + Name); }
    void Revert(UObject*) override { Log.push_back("-" + Name); }
    // Fixed at construction, so a change is either live or expired for the whole test.
    bool HasExpired(UObject*) const override { return bExpired; }
    FString ToString() const override { return TypeName; }

private:
    std::vector<std::string>& Log;
    std::string Name;
    bool bExpired;
    std::string TypeName;
};

// Gives each test a fresh manager, log and counter, so indices and counts start from zero.
class SceneHistoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        History = NewObject<USceneHistoryManager>();
        Target = NewObject<UZVMaterial>();
        // Counts the notifications; the handler refers to the fixture itself.
        History->OnHistoryModified.AddLambda([this] { ++Broadcasts; });
    }
    // The name serves both as the log entry and as the description of the transaction that is made
    // when none is open.
    void Record(const char* Name, bool bExpired = false, bool bModifying = false, const char* Type = "FLoggingChange")
    {
        History->AppendChange(Target.Get(), std::make_unique<FLoggingChange>(Log, Name, bExpired, Type),
                              FText::AsCultureInvariant(Name), bModifying);
    }

    TObjectPtr<USceneHistoryManager> History;
    TObjectPtr<UZVMaterial> Target;
    std::vector<std::string> Log;
    int32 Broadcasts = 0;
};
}

TEST_F(SceneHistoryTest, NestedTransactionsStoreOneTransactionUnderTheOuterDescription)
{
    History->BeginTransaction(FText::AsCultureInvariant("Outer"));
    History->BeginTransaction(FText::AsCultureInvariant("Inner"));
    Record("a");
    History->EndTransaction();
    // Ending the inner bracket stores nothing; the transaction appears once the outermost one has
    // ended.
    EXPECT_TRUE(History->GetTransactions().empty());
    EXPECT_EQ(History->GetCurrentIndex(), 0);
    History->EndTransaction();

    ASSERT_EQ(History->GetTransactions().size(), 1u);
    EXPECT_EQ(History->GetTransactions()[0].Description.ToString(), "Outer");
    EXPECT_EQ(History->GetCurrentIndex(), 1);
    EXPECT_FALSE(History->IsBuildingTransaction());
}

TEST_F(SceneHistoryTest, AppendOutsideATransactionMakesAOneRecordTransaction)
{
    Record("solo");
    ASSERT_EQ(History->GetTransactions().size(), 1u);
    EXPECT_EQ(History->GetTransactions()[0].Records.size(), 1u);
    EXPECT_EQ(History->GetTransactions()[0].Description.ToString(), "solo");
}

// The redo tail is cut when the transaction opens, not when it is stored. After undoing b, the
// empty bracket leaves just a with the index at 1, so Redo finds nothing and the log holds only
// the earlier "-b".
TEST_F(SceneHistoryTest, OpeningATransactionAfterUndoDropsTheRedoTailEvenWhenItStaysEmpty)
{
    Record("a");
    Record("b");
    History->Undo();
    History->BeginTransaction(FText::AsCultureInvariant("empty"));
    History->EndTransaction();
    ASSERT_EQ(History->GetTransactions().size(), 1u);
    EXPECT_EQ(History->GetCurrentIndex(), 1);
    History->Redo();
    EXPECT_EQ(Log, (std::vector<std::string>{"-b"}));
}

// Later changes may build on earlier ones, so a transaction is reverted from its last record to
// its first and applied again from first to last.
TEST_F(SceneHistoryTest, UndoAndRedoRevertLastFirstAndReapplyInOrder)
{
    History->BeginTransaction(FText::AsCultureInvariant("T"));
    Record("a", false, true);
    Record("b", false, true);
    History->EndTransaction();
    // Each record marked as modifying counts by itself, so one transaction with two of them gives
    // 2.
    EXPECT_EQ(History->GetSceneModificationCount(), 2);

    History->Undo();
    EXPECT_EQ(Log, (std::vector<std::string>{"-b", "-a"}));
    EXPECT_EQ(History->GetSceneModificationCount(), 0);
    History->Redo();
    EXPECT_EQ(Log, (std::vector<std::string>{"-b", "-a", "+a", "+b"}));
    EXPECT_EQ(History->GetSceneModificationCount(), 2);
}

// The gizmo and the panels follow the history through this notification, so a plain step must send it.
TEST_F(SceneHistoryTest, EveryUndoOrRedoStepThatChangesSomethingBroadcasts)
{
    // Recording sends no notification in this setup: the counter stands at 1 after the first undo,
    // not 2.
    Record("a");
    History->Undo();
    EXPECT_EQ(Broadcasts, 1);
    History->Undo();
    EXPECT_EQ(Broadcasts, 1) << "nothing left to undo";
    History->Redo();
    EXPECT_EQ(Broadcasts, 2);
    History->Redo();
    EXPECT_EQ(Broadcasts, 2) << "nothing left to redo";
}

// The change is recorded as not modifying, yet it counts because its ToString gives the name of
// the transform change.
TEST_F(SceneHistoryTest, TransformChangesAlwaysModifyTheScene)
{
    Record("move", false, false, "FTransformProxyChange");
    EXPECT_EQ(History->GetSceneModificationCount(), 1);
    History->Undo();
    EXPECT_EQ(History->GetSceneModificationCount(), 0);
}

// From index 3 a single undo skips C and B without reverting them and then reverts A, so the index
// drops to 0 and the log has one entry. Without the skipping, a user would have to undo several
// times before seeing an effect.
TEST_F(SceneHistoryTest, OneUndoPassesOverExpiredTransactionsToTheNextLiveOne)
{
    Record("A");
    Record("B", true);
    Record("C", true);
    ASSERT_EQ(History->GetCurrentIndex(), 3);
    History->Undo();
    EXPECT_EQ(Log, (std::vector<std::string>{"-A"}));
    EXPECT_EQ(History->GetCurrentIndex(), 0);
    History->Redo();
    EXPECT_EQ(History->GetCurrentIndex(), 1) << "redo stops after the first live transaction";
}

// Four transactions are stored and the undo leaves the index at 2, after x and live1. Dropping x,
// which lies before the index, lowers it to 1; dropping y, which lies after it, changes nothing.
// The index still separates live1, which is applied, from live2, which can be redone.
TEST_F(SceneHistoryTest, CompactHistoryLowersTheIndexOnlyForDroppedTransactionsBeforeIt)
{
    Record("x", true);
    Record("live1");
    Record("live2");
    Record("y", true);
    History->Undo();  // passes over the expired y and reverts live2
    ASSERT_EQ(History->GetCurrentIndex(), 2);
    History->CompactHistory();
    EXPECT_EQ(History->GetTransactions().size(), 2u);
    EXPECT_EQ(History->GetCurrentIndex(), 1);
}

// The reset clears stored transactions and the modification count but not the bracket, so whoever
// opened it can still end it. The record b goes into that bracket and is stored as one
// transaction.
TEST_F(SceneHistoryTest, ResetLeavesAnOpenTransactionOpen)
{
    Record("a", false, true);
    History->BeginTransaction(FText::AsCultureInvariant("open"));
    History->ResetHistory();
    EXPECT_TRUE(History->GetTransactions().empty());
    EXPECT_EQ(History->GetSceneModificationCount(), 0);
    EXPECT_TRUE(History->IsBuildingTransaction());
    Record("b");
    History->EndTransaction();
    EXPECT_EQ(History->GetTransactions().size(), 1u);
}

TEST_F(SceneHistoryTest, GlobalAppendJoinsAnOpenBracketOrMakesItsOwnTransaction)
{
    FZVSceneTransactionsAPI Transactions(History.Get());
    // The global functions now work on this test's manager through a local object, which is why
    // the pointer is set back to null at the end.
    SetGlobalSceneTransactionsAPI(&Transactions);

    BeginUndoTransaction(FText::AsCultureInvariant("Bracket"));
    AppendUndoChange(Target.Get(), std::make_unique<FLoggingChange>(Log, "in1"), FText::AsCultureInvariant("in1"), false);
    AppendUndoChange(Target.Get(), std::make_unique<FLoggingChange>(Log, "in2"), FText::AsCultureInvariant("in2"), true);
    EndUndoTransaction();
    // Kept in a named variable to show that ownership moves to the history and the caller's
    // pointer ends up null.
    std::unique_ptr<FToolCommandChange> Outside = std::make_unique<FLoggingChange>(Log, "out");
    AppendUndoChange(Target.Get(), std::move(Outside), FText::AsCultureInvariant("out"), false);
    EXPECT_EQ(Outside, nullptr);

    ASSERT_EQ(History->GetTransactions().size(), 2u);
    EXPECT_EQ(History->GetTransactions()[0].Records.size(), 2u);
    EXPECT_EQ(History->GetTransactions()[1].Description.ToString(), "out");
    EXPECT_FALSE(History->IsBuildingTransaction());
    // Of the three changes only in2 was passed as modifying.
    EXPECT_EQ(History->GetSceneModificationCount(), 1);
    SetGlobalSceneTransactionsAPI(nullptr);
}
