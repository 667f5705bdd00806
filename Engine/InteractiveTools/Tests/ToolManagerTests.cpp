// The tool manager's tool life cycle (activation, accept, cancel, complete, shutdown requests),
// property sets saved and restored between runs of a tool, property watchers, actions, and the
// undo records tools send through the manager.

#include "InteractiveToolManager.h"
#include "ToolsTestContext.h"
#include "UObject/Reflection.h"

#include <gtest/gtest.h>

namespace
{
// Tools write here through a plain pointer, so the record of a shutdown can still be read after
// the tool has ended.
struct FToolLog
{
    std::vector<EToolShutdownType> Shutdowns;
    std::vector<int32> CountChanges;
    int RegisterActionsCalls = 0;
};

// The builder copies this by value into each tool it builds, so a test that edits the builder's
// copy affects tools started later and not the running one.
struct FToolConfig
{
    bool bHasAccept = false;
    bool bCanAccept = false;
    bool bHasCancel = false;
    bool bRequestShutdownInSetup = false;
    FString CacheKey;
};
}

class UTestToolProperties : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UTestToolProperties, UInteractiveToolPropertySet)

    int32 Count = 1;
    FString Label = "default";
};

// A tool whose answers come from Config and whose calls are noted in Log. Both must be set before
// Setup runs, since Setup reads the cache key and the watcher writes to the log.
class UTestTool : public UInteractiveTool
{
    OBJECT_BODY(UTestTool, UInteractiveTool)

    void Setup() override
    {
        Properties = NewObject<UTestToolProperties>(this);
        // Restoring comes before the watcher is added, so a value saved by an earlier run is
        // already in place when watching starts and is not mistaken for an edit.
        Properties->RestoreProperties(this, Config.CacheKey);
        AddToolPropertySource(Properties);
        Properties->WatchProperty(Properties->Count, std::function<void(int32)>([this](int32 Value) {
                                      Log->CountChanges.push_back(Value);
                                  }));
        // The request is made while the manager is still activating this tool, the awkward moment
        // the shutdown-during-setup test is about.
        if (Config.bRequestShutdownInSetup)
        {
            GetToolManager()->PostActiveToolShutdownRequest(this, EToolShutdownType::Cancel, true,
                                                            FText::FromString("No targets"));
        }
    }
    void Shutdown(EToolShutdownType ShutdownType) override
    {
        Log->Shutdowns.push_back(ShutdownType);
        // Saves whatever the shutdown type, so a cancelled run also leaves its values for the next
        // run with the same key.
        Properties->SaveProperties(this, Config.CacheKey);
    }
    bool HasAccept() const override { return Config.bHasAccept; }
    bool CanAccept() const override { return Config.bCanAccept; }
    bool HasCancel() const override { return Config.bHasCancel; }
    void RegisterActions(FInteractiveToolActionSet& ActionSet) override
    {
        ++Log->RegisterActionsCalls;
        ActionSet.RegisterAction(this, 1, "Bump", FText::FromString("Bump"), FText(), EModifierKey::None, EKeys::Q,
                                 [this] { ++Properties->Count; });
        // Reuses id 1 on purpose. If this action replaced the first one, running id 1 would set
        // Count to -100 instead of raising it by one, and the test would see it.
        ActionSet.RegisterAction(this, 1, "Duplicate", FText(), FText(), EModifierKey::Shift, EKeys::W,
                                 [this] { Properties->Count = -100; });
    }

    TObjectPtr<UTestToolProperties> Properties;
    FToolConfig Config;
    FToolLog* Log = nullptr;
};

class UTestToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UTestToolBuilder, UInteractiveToolBuilder)

    bool CanBuildTool(const FToolBuilderState&) const override { return bCanBuild; }
    // Fills in Config and Log before handing the tool over, because the manager runs Setup after
    // this returns.
    UInteractiveTool* BuildTool(const FToolBuilderState& SceneState) const override
    {
        UTestTool* Tool = NewObject<UTestTool>(SceneState.ToolManager);
        Tool->Config = Config;
        Tool->Log = Log;
        return Tool;
    }

    bool bCanBuild = true;
    FToolConfig Config;
    FToolLog* Log = nullptr;
};

BEGIN_OBJECT_CLASS(UTestToolProperties, "InteractiveToolsTests")
    OBJECT_PROPERTY(Count)
    OBJECT_PROPERTY(Label)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UTestTool, "InteractiveToolsTests")
    OBJECT_PROPERTY(Properties)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UTestToolBuilder, "InteractiveToolsTests")
END_OBJECT_CLASS()

namespace
{
// Registers one builder under "Test Tool" and counts the manager's start and end events. Tests
// adjust Builder->Config first and then call StartTool.
struct ToolManagerTest : testing::Test
{
    ToolManagerTest()
    {
        Builder = NewObject<UTestToolBuilder>();
        Builder->Log = &Log;
        // Saved properties live on the class defaults, which outlast a single test. Using the
        // running test's name as the key keeps one test's values from being restored in another.
        Builder->Config.CacheKey = testing::UnitTest::GetInstance()->current_test_info()->name();
        Manager()->RegisterToolType("Test Tool", Builder);
        Manager()->OnToolStarted.AddLambda([this](UInteractiveToolManager*, UInteractiveTool*) { ++Started; });
        // By the time the end event fires, the tool must already be gone from the input router, so
        // a listener cannot find a finished tool still receiving input.
        Manager()->OnToolEnded.AddLambda([this](UInteractiveToolManager*, UInteractiveTool* Tool) {
            ++Ended;
            EXPECT_FALSE(Tools.Context->InputRouter->IsSourceRegistered(Tool));
        });
    }

    UInteractiveToolManager* Manager() { return Tools.Context->ToolManager; }
    // Selects and then activates, as the manager needs both steps. The checks are EXPECTs because
    // GoogleTest's ASSERT macros cannot be used in a function that returns a value; on failure the
    // caller may get null.
    UTestTool* StartTool()
    {
        EXPECT_TRUE(Manager()->SelectActiveToolType(EToolSide::Mouse, "Test Tool"));
        EXPECT_TRUE(Manager()->ActivateTool(EToolSide::Mouse));
        return Cast<UTestTool>(Manager()->GetActiveTool(EToolSide::Mouse));
    }

    // Declared before the context, which ends the running tool (writing to them) when it goes.
    FToolLog Log;
    TObjectPtr<UTestToolBuilder> Builder;
    int Started = 0;
    int Ended = 0;
    FTestToolsContext Tools;
};

// One row of the ending test: what the tool claims about itself, how it is ended, and whether the
// manager should then offer accept.
struct FEndingCase
{
    const char* Name;
    bool bHasAccept;
    bool bCanAccept;
    bool bHasCancel;
    EToolShutdownType EndWith;
    bool bExpectCanAccept;
};
// GoogleTest finds this overload by argument type and prints the case name in failure messages
// instead of the raw bytes.
void PrintTo(const FEndingCase& Case, std::ostream* Out) { *Out << Case.Name; }


class ToolEnding : public ToolManagerTest, public testing::WithParamInterface<FEndingCase>
{
};

// Follows one tool from start to end. While it runs it must be registered for input and named as
// active; ending it must pass on the exact shutdown type and fire the end event once.
TEST_P(ToolEnding, ActivatesAndEndsWithTheGivenShutdownType)
{
    const FEndingCase& Case = GetParam();
    Builder->Config.bHasAccept = Case.bHasAccept;
    Builder->Config.bCanAccept = Case.bCanAccept;
    Builder->Config.bHasCancel = Case.bHasCancel;

    UTestTool* Tool = StartTool();
    ASSERT_NE(Tool, nullptr);
    EXPECT_EQ(Started, 1);
    EXPECT_TRUE(Tools.Context->InputRouter->IsSourceRegistered(Tool));
    EXPECT_EQ(Manager()->GetActiveToolName(EToolSide::Mouse), "Test Tool");
    EXPECT_EQ(Manager()->CanAcceptActiveTool(EToolSide::Mouse), Case.bExpectCanAccept);
    EXPECT_EQ(Manager()->CanCancelActiveTool(EToolSide::Mouse), Case.bHasCancel);

    Manager()->DeactivateTool(EToolSide::Mouse, Case.EndWith);

    EXPECT_EQ(Log.Shutdowns, std::vector<EToolShutdownType>{Case.EndWith});
    EXPECT_EQ(Ended, 1);
    EXPECT_FALSE(Manager()->HasActiveTool(EToolSide::Mouse));
    Manager()->DeactivateTool(EToolSide::Mouse, Case.EndWith);  // nothing left to end
    EXPECT_EQ(Ended, 1);
}

// Accept is offered when the tool both has an accept step and can accept now. The second row fails
// the latter, the third the former, although its bCanAccept is true. The case names become test
// name suffixes, so they must stay unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    ToolManager, ToolEnding,
    testing::Values(FEndingCase{"AcceptedTool", true, true, true, EToolShutdownType::Accept, true},
                    FEndingCase{"NotYetAcceptableTool", true, false, true, EToolShutdownType::Cancel, false},
                    FEndingCase{"CompleteOnlyTool", false, true, false, EToolShutdownType::Completed, false}),
    [](const testing::TestParamInfo<FEndingCase>& Info) { return std::string(Info.param.Name); });

// Selecting a type needs just a registered name, so it still succeeds when the builder refuses.
// The refusal shows up in CanActivateTool and ActivateTool, and no start event may fire.
TEST_F(ToolManagerTest, UnknownOrUnbuildableToolsDoNotStart)
{
    EXPECT_FALSE(Manager()->SelectActiveToolType(EToolSide::Mouse, "Missing Tool"));
    Builder->bCanBuild = false;
    EXPECT_FALSE(Manager()->CanActivateTool(EToolSide::Mouse, "Test Tool"));
    EXPECT_TRUE(Manager()->SelectActiveToolType(EToolSide::Mouse, "Test Tool"));
    EXPECT_FALSE(Manager()->ActivateTool(EToolSide::Mouse));
    EXPECT_FALSE(Manager()->HasAnyActiveTool());
    EXPECT_EQ(Started, 0);
}

// Each tool keeps the bHasCancel it was built with. The first has a cancel and is cancelled by the
// second start; the second has none and is completed by the third. The third is still running,
// hence three starts but two ends.
TEST_F(ToolManagerTest, StartingAnotherToolCancelsOrCompletesTheRunningOne)
{
    Builder->Config.bHasCancel = true;
    StartTool();
    Builder->Config.bHasCancel = false;
    StartTool();
    StartTool();

    EXPECT_EQ(Log.Shutdowns, (std::vector<EToolShutdownType>{EToolShutdownType::Cancel, EToolShutdownType::Completed}));
    EXPECT_EQ(Started, 3);
    EXPECT_EQ(Ended, 2);
}

TEST_F(ToolManagerTest, PropertiesSavedAtShutdownAreRestoredByTheNextRun)
{
    UTestTool* First = StartTool();
    // Both values differ from the declared defaults of 1 and "default", so finding them in the
    // second run proves that they were restored.
    First->Properties->Count = 5;
    First->Properties->Label = "changed";
    Manager()->DeactivateTool(EToolSide::Mouse, EToolShutdownType::Accept);

    UTestTool* Second = StartTool();
    EXPECT_EQ(Second->Properties->Count, 5);
    EXPECT_EQ(Second->Properties->Label, "changed");
    Manager()->DeactivateTool(EToolSide::Mouse, EToolShutdownType::Cancel);

    const FString SavedKey = Builder->Config.CacheKey;
    // Changing the key before the third run makes the lookup miss, so Count must come back as its
    // declared 1 and not as the 5 saved under the old key.
    Builder->Config.CacheKey += "-other";
    UTestTool* Third = StartTool();
    EXPECT_EQ(Third->Properties->Count, 1) << "nothing was saved under this identifier";

    const UTestToolProperties* Defaults = GetDefault<UTestToolProperties>();
    EXPECT_EQ(Defaults->Count, 1) << "saving must not touch the class defaults";
    // Saved copies sit in the class default object's map, one per key. A copy must have an empty
    // map of its own; otherwise each save would carry the earlier saves inside it.
    const auto Cached = Defaults->CachedPropertiesMap.find(SavedKey);
    ASSERT_NE(Cached, Defaults->CachedPropertiesMap.end());
    EXPECT_TRUE(Cached->second->CachedPropertiesMap.empty()) << "the cache map itself is never copied";
}

TEST_F(ToolManagerTest, WatchersFireOncePerChangeAndNotForSilentOrDisabledUpdates)
{
    UTestTool* Tool = StartTool();
    // A tick with nothing changed must report nothing. The expected list below holds just the 3,
    // so a report of the initial value would fail it.
    Manager()->Tick(0.1f);
    Tool->Properties->Count = 3;
    Manager()->Tick(0.1f);
    Manager()->Tick(0.1f);
    EXPECT_EQ(Log.CountChanges, std::vector<int32>{3});

    Tool->Properties->Count = 4;
    // Takes 4 as the value already seen, so the next tick finds no difference and the log stays at
    // {3}.
    Tool->Properties->SilentUpdateWatched();
    Manager()->Tick(0.1f);
    EXPECT_EQ(Log.CountChanges, std::vector<int32>{3});

    // A disabled set is not watched and drops out of the default listing, but the tool still holds
    // it: passing false to GetToolProperties lists it again.
    EXPECT_TRUE(Tool->SetToolPropertySourceEnabled(Tool->Properties, false));
    Tool->Properties->Count = 9;
    Manager()->Tick(0.1f);
    EXPECT_EQ(Log.CountChanges, std::vector<int32>{3});
    EXPECT_TRUE(Tool->GetToolProperties().empty());
    EXPECT_EQ(Tool->GetToolProperties(false).size(), 1u);

    // The change from 4 to 9 made while disabled is not lost. The watcher still remembers 4, so
    // the first tick after enabling reports 9.
    Tool->SetToolPropertySourceEnabled(Tool->Properties, true);
    Manager()->Tick(0.1f);
    EXPECT_EQ(Log.CountChanges, (std::vector<int32>{3, 9}));
}

// The tool has to survive its own activation: it is still active after StartTool, and the
// requested cancel is carried out by the tick.
TEST_F(ToolManagerTest, ShutdownRequestedDuringSetupEndsTheToolAtTheNextTick)
{
    Builder->Config.bRequestShutdownInSetup = true;
    StartTool();
    EXPECT_TRUE(Manager()->HasActiveTool(EToolSide::Mouse));
    // The message is shown at once and does not wait for the tick that ends the tool.
    EXPECT_EQ(Tools.Transactions.Messages, std::vector<std::string>{"No targets"});

    Manager()->Tick(0.1f);

    EXPECT_FALSE(Manager()->HasActiveTool(EToolSide::Mouse));
    EXPECT_EQ(Log.Shutdowns, std::vector<EToolShutdownType>{EToolShutdownType::Cancel});
}

// Asks for the action set twice and runs actions in between the checks; registration must still
// have happened once. Id 1 raises Count from 1 to 2, while the unknown id 99 returns false and
// changes nothing.
TEST_F(ToolManagerTest, ActionsAreRegisteredOnceAndRunById)
{
    UTestTool* Tool = StartTool();
    Tool->GetActionSet();
    const FInteractiveToolAction* Action = Tool->GetActionSet()->FindActionByID(1);

    ASSERT_NE(Action, nullptr);
    EXPECT_EQ(Log.RegisterActionsCalls, 1);
    EXPECT_EQ(Action->ActionName, "Bump") << "a repeated id keeps its first action";
    EXPECT_EQ(Action->DefaultKey, EKeys::Q);
    EXPECT_TRUE(Tool->ExecuteAction(1));
    EXPECT_FALSE(Tool->ExecuteAction(99));
    EXPECT_EQ(Tool->Properties->Count, 2);
}

TEST_F(ToolManagerTest, UndoRecordsAndMessagesGoToTheTransactionsInterface)
{
    // A change that does nothing when applied or reverted; its ToString is what identifies it in
    // the record.
    class FNoteChange : public FToolCommandChange
    {
    public:
        void Apply(UObject*) override {}
        void Revert(UObject*) override {}
        FString ToString() const override { return "FNoteChange"; }
    };
    UTestTool* Tool = StartTool();
    Manager()->BeginUndoTransaction(FText::FromString("Edit"));
    Manager()->EmitObjectChange(Tool, std::make_unique<FNoteChange>(), FText::FromString("Note"));
    Manager()->EndUndoTransaction();
    Manager()->DisplayMessage(FText::FromString("Hello"), EToolMessageLevel::UserNotification);

    // The description "Note" belongs to the change and "Edit" to the transaction around it, so the
    // two are checked separately. Depth 0 shows that the begin was matched by an end.
    ASSERT_EQ(Tools.Transactions.Records.size(), 1u);
    EXPECT_EQ(Tools.Transactions.Records[0].Target, Tool);
    EXPECT_EQ(Tools.Transactions.Records[0].Change->ToString(), "FNoteChange");
    EXPECT_EQ(Tools.Transactions.Records[0].Description, "Note");
    EXPECT_EQ(Tools.Transactions.LastTransaction, "Edit");
    EXPECT_EQ(Tools.Transactions.Depth, 0);
    EXPECT_EQ(Tools.Transactions.Messages, std::vector<std::string>{"Hello"});
    EXPECT_EQ(Tools.Transactions.LastLevel, EToolMessageLevel::UserNotification);
}
}
