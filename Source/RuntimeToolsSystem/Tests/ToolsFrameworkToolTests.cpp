/*
 * Starts, accepts, cancels and completes a small test tool through the framework, by direct calls
 * and by keys, and checks what the rest of the editor may do while it runs. The fixture registers
 * the tool under two names whose builders differ in one flag, which makes it either an
 * accept/cancel tool or one that can only complete. Tests start it by name, adjust the running
 * instance's flags, and read how it ended from a global that its shutdown sets.
 */
#include "ToolsFrameworkFixture.h"

#include "FrameworkUI/ZVHotkeySubsystem.h"
#include "InteractiveToolBuilder.h"
#include "InteractiveToolQueryInterfaces.h"
#include "UObject/Reflection.h"

namespace
{
/** The last way a test tool ended, or -1 while none has. */
int32 GLastShutdownType = -1;
}

class UToolsTestTool : public UInteractiveTool, public IInteractiveToolNestedAcceptCancelAPI
{
    OBJECT_BODY(UToolsTestTool, UInteractiveTool)
    bool HasAccept() const override { return bHasAccept; }
    // Follows the accept flag, so clearing that one flag gives a tool with neither accept nor
    // cancel, which can only be completed.
    bool HasCancel() const override { return bHasAccept; }
    bool CanAccept() const override { return bCanAccept; }
    // The kind of ending goes to a global that outlasts the tool, so it can be read after the tool
    // has ended.
    void Shutdown(EToolShutdownType Type) override { GLastShutdownType = int32(Type); }
    bool SupportsNestedCancelCommand() override { return bInSubMode; }
    bool CanCurrentlyNestedCancel() override { return bInSubMode; }
    bool ExecuteNestedCancelCommand() override
    {
        // Leaving the sub-mode uses up the cancel. With the flag cleared, a second cancel finds
        // nothing nested and reaches the tool itself.
        bInSubMode = false;
        return true;
    }
    bool bHasAccept = true;
    bool bCanAccept = true;
    bool bInSubMode = false;
};

class UToolsTestToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UToolsTestToolBuilder, UInteractiveToolBuilder)
    bool CanBuildTool(const FToolBuilderState&) const override { return true; }
    UInteractiveTool* BuildTool(const FToolBuilderState& State) const override
    {
        UToolsTestTool* Tool = NewObject<UToolsTestTool>(State.ToolManager);
        // The flag is copied when the tool is built, so changing the builder later does not affect
        // a running tool.
        Tool->bHasAccept = bHasAccept;
        return Tool;
    }
    bool bHasAccept = true;
};

BEGIN_OBJECT_CLASS(UToolsTestTool, "RuntimeToolsSystemTests")
END_OBJECT_CLASS()
BEGIN_OBJECT_CLASS(UToolsTestToolBuilder, "RuntimeToolsSystemTests")
END_OBJECT_CLASS()

namespace
{
class FToolOperationsFixture : public FToolsFrameworkFixture
{
protected:
    void SetUp() override
    {
        FToolsFrameworkFixture::SetUp();
        // The global keeps its value from one test to the next, so -1 has to be restored for "no
        // tool has ended" to hold.
        GLastShutdownType = -1;
        Register("AcceptTool", true);
        Register("CompleteTool", false);
    }
    void Register(const FString& Name, bool bHasAccept)
    {
        UToolsTestToolBuilder* Builder = NewObject<UToolsTestToolBuilder>(GetTransientPackage());
        Builder->bHasAccept = bHasAccept;
        // Both names share one tool class, so the builder's flag alone tells them apart.
        Tools->GetToolManager()->RegisterToolTypeWithInfo(GetMutableDefault<UToolsTestTool>(), Name, Builder);
    }
    // Null when no tool was started, so callers assert on the result before using it.
    UToolsTestTool* Begin(const FString& Name) { return Cast<UToolsTestTool>(Tools->BeginToolByName(Name)); }
};
}

TEST_F(FToolOperationsFixture, RegisteredToolsAreListedInOrderEvenWhenRepeated)
{
    // SetUp has already registered two tools. The repeated name makes a third entry and does not
    // replace the first.
    Register("AcceptTool", true);
    const auto& Listed = Tools->GetToolManager()->RegisteredTools;
    ASSERT_EQ(Listed.size(), 3u);
    EXPECT_EQ(Listed[0].Name, "AcceptTool");
    EXPECT_EQ(Listed[1].Name, "CompleteTool");
    EXPECT_EQ(Listed[2].Name, "AcceptTool");
    EXPECT_EQ(Listed[0].Category, 1);
}

TEST_F(FToolOperationsFixture, ToolStartedByNameEndsAsAskedAndReportsIt)
{
    struct FCase
    {
        const char* Name;
        const char* Tool;
        bool bCanAccept;
        bool bAccept;  // else cancel or complete
        bool bExpectResult;
        EToolShutdownType ExpectedShutdown;
    };
    const FCase Cases[] = {
        {"accept reports that it accepted", "AcceptTool", true, true, true, EToolShutdownType::Accept},
        {"cancel of an accept tool cancels", "AcceptTool", true, false, false, EToolShutdownType::Cancel},
        {"a tool without cancel completes", "CompleteTool", true, false, false, EToolShutdownType::Completed},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        int32 Started = 0, Ended = 0;
        const FDelegateHandle S = Tools->OnToolStarted.AddLambda([&](UZVToolManager*, UInteractiveTool*) { ++Started; });
        const FDelegateHandle E = Tools->OnToolEnded.AddLambda([&](UZVToolManager*, UInteractiveTool*) { ++Ended; });
        UToolsTestTool* Tool = Begin(Case.Tool);
        ASSERT_NE(Tool, nullptr);
        // Set on the running tool, because acceptance is asked for when the accept request comes
        // and not at the start.
        Tool->bCanAccept = Case.bCanAccept;
        EXPECT_TRUE(Tools->HaveActiveTool());
        EXPECT_EQ(Tools->GetActiveTool(), Tool);
        EXPECT_EQ(Tools->IsActiveToolAcceptCancelType(), std::string(Case.Tool) == "AcceptTool");
        EXPECT_EQ(Started, 1);

        // The result does not say whether the tool ended. Accepting gives true, while cancelling
        // or completing gives false even though the tool is gone.
        const bool bResult = Case.bAccept ? Tools->AcceptActiveTool() : Tools->CancelOrCompleteActiveTool(false);
        EXPECT_EQ(bResult, Case.bExpectResult);
        EXPECT_FALSE(Tools->HaveActiveTool());
        EXPECT_EQ(GLastShutdownType, int32(Case.ExpectedShutdown));
        EXPECT_EQ(Ended, 1);
        // The handlers capture this pass's counters by reference, so they must be removed before
        // those go out of scope and the next tool starts.
        Tools->OnToolStarted.Remove(S);
        Tools->OnToolEnded.Remove(E);
    }
}

TEST_F(FToolOperationsFixture, FailedRequestsChangeNothing)
{
    EXPECT_EQ(Tools->BeginToolByName("NoSuchTool"), nullptr);
    EXPECT_FALSE(Tools->HaveActiveTool());
    EXPECT_FALSE(Tools->AcceptActiveTool());
    EXPECT_FALSE(Tools->CancelOrCompleteActiveTool(false));

    UToolsTestTool* Tool = Begin("AcceptTool");
    ASSERT_NE(Tool, nullptr);
    Tool->bCanAccept = false;
    EXPECT_FALSE(Tools->AcceptActiveTool()) << "a tool that cannot be accepted keeps running";
    EXPECT_EQ(Tools->GetActiveTool(), Tool);
    // Still -1, so none of the refused requests shut a tool down.
    EXPECT_EQ(GLastShutdownType, -1);
}

TEST_F(FToolOperationsFixture, NestedCancelLeavesTheSubModeUnlessForced)
{
    UToolsTestTool* Tool = Begin("AcceptTool");
    ASSERT_NE(Tool, nullptr);
    Tool->bInSubMode = true;
    // Without force, the nested cancel takes the request: the result is true, the tool keeps
    // running and only its sub-mode ends.
    EXPECT_TRUE(Tools->CancelOrCompleteActiveTool(false));
    EXPECT_EQ(Tools->GetActiveTool(), Tool);
    EXPECT_FALSE(Tool->bInSubMode);

    Tool->bInSubMode = true;
    // With force, the sub-mode is passed over and the tool itself ends, which gives false as for
    // any plain cancel.
    EXPECT_FALSE(Tools->CancelOrCompleteActiveTool(true));
    EXPECT_FALSE(Tools->HaveActiveTool());
}

TEST_F(FToolOperationsFixture, KeysAcceptAndExitTheActiveTool)
{
    ASSERT_NE(Begin("AcceptTool"), nullptr);
    KeyDown("Enter");
    KeyUp("Enter");
    Frame();
    EXPECT_FALSE(Tools->HaveActiveTool());
    EXPECT_EQ(GLastShutdownType, int32(EToolShutdownType::Accept));

    // Enter ended the first tool, so Escape needs one of its own.
    ASSERT_NE(Begin("AcceptTool"), nullptr);
    KeyDown("Escape");
    KeyUp("Escape");
    Frame();
    EXPECT_FALSE(Tools->HaveActiveTool());
    EXPECT_EQ(GLastShutdownType, int32(EToolShutdownType::Cancel));
}

TEST_F(FToolOperationsFixture, WhileAToolRunsClicksDoNotSelectAndDeleteDoesNothing)
{
    UDynamicMeshSO* Square = AddSquare(FVector(0, 0, 0));
    ASSERT_NE(Begin("AcceptTool"), nullptr);
    Click(Center);
    EXPECT_FALSE(Scene->HasSelection());
    // Selected from code, since clicks do not select now, so that the delete request has an object
    // it could remove.
    Scene->SetSelected(Square);
    // True is returned although nothing is deleted, so whether the object survived has to be
    // checked in the scene.
    EXPECT_TRUE(Actor->DeleteSelectedObjects());
    EXPECT_TRUE(Scene->ContainsObject(Square));
}

TEST_F(FToolOperationsFixture, KeyEventsReachTheHotkeysFirst)
{
    UZVHotkeySubsystem* Hotkeys = App->GetGameInstance()->GetSubsystem<UZVHotkeySubsystem>();
    ASSERT_NE(Hotkeys, nullptr);
    Hotkeys->InitializeHotkeys();
    int32 Runs = 0;
    Hotkeys->RegisterHotkeyAction("Test", FKey("H"), EModifierKey::None, [&Runs] { ++Runs; }, nullptr, FText(), FText(),
                                  0, nullptr);
    // Both key events arrive before the one frame, yet the action must run once and not for the
    // release as well.
    KeyDown("H");
    KeyUp("H");
    Frame();
    EXPECT_EQ(Runs, 1);
    const auto& Events = FApplicationWindowHooks::Get().GetInputState().GetFrameEvents();
    // Each event is paired with a flag that tells whether it was consumed. The first event is the
    // press of H, and the list must not be empty before it is read.
    ASSERT_FALSE(Events.empty());
    EXPECT_TRUE(Events.front().second) << "the hotkey consumed its key";
}
