// Ending play ends the active tool: cancelled when it can be, completed otherwise, never accepted.

#include "ShellFixture.h"

#include "InteractiveToolBuilder.h"
#include "RuntimeToolsFramework/RuntimeToolsFrameworkSubsystem.h"
#include "RuntimeToolsFramework/ZVToolManager.h"
#include "UObject/Package.h"
#include "UObject/Reflection.h"

namespace
{
// Kept outside the tool because the results are read after the application has been shut down and
// released. A type of -1 means that no shutdown was recorded.
int32 GShutdownType = -1;
int32 GShutdownCount = 0;
} // namespace

class UEndPlayTestTool : public UInteractiveTool
{
    OBJECT_BODY(UEndPlayTestTool, UInteractiveTool)
    bool HasCancel() const override { return bCancellable; }
    // Accepting is possible throughout, so a tool that ends as completed was not merely lacking an
    // accept.
    bool HasAccept() const override { return true; }
    bool CanAccept() const override { return true; }
    void Shutdown(EToolShutdownType Type) override
    {
        GShutdownType = int32(Type);
        ++GShutdownCount;
    }
    bool bCancellable = false;
};

class UEndPlayTestToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UEndPlayTestToolBuilder, UInteractiveToolBuilder)
    bool CanBuildTool(const FToolBuilderState&) const override { return true; }
    UInteractiveTool* BuildTool(const FToolBuilderState& State) const override
    {
        UEndPlayTestTool* Tool = NewObject<UEndPlayTestTool>(State.ToolManager);
        // The flag is copied when the tool is built, so a test has to set it on the builder before
        // the tool begins.
        Tool->bCancellable = bCancellable;
        return Tool;
    }
    bool bCancellable = false;
};

BEGIN_OBJECT_CLASS(UEndPlayTestTool, "ToolsFrameworkDemoTests")
END_OBJECT_CLASS()
BEGIN_OBJECT_CLASS(UEndPlayTestToolBuilder, "ToolsFrameworkDemoTests")
END_OBJECT_CLASS()

namespace
{
TEST_F(FShellFixture, EndingPlayCancelsOrCompletesTheActiveTool)
{
    struct FCase
    {
        bool bCancellable;
        EToolShutdownType Expected;
    };
    for (const FCase Case : {FCase{false, EToolShutdownType::Completed}, FCase{true, EToolShutdownType::Cancel}})
    {
        // Each case needs its own application, since the end of the loop body shuts it down.
        Start();
        auto* Builder = NewObject<UEndPlayTestToolBuilder>(GetTransientPackage());
        Builder->bCancellable = Case.bCancellable;
        GameMode->ToolsSystem->GetToolManager()->RegisterToolTypeWithInfo(
            UEndPlayTestTool::StaticClass()->GetDefaultObject(), "EndPlayTool", Builder);
        // Without an active tool EndPlay would have nothing to end, and the case would prove
        // nothing.
        ASSERT_NE(GameMode->ToolsSystem->BeginToolByName("EndPlayTool"), nullptr);
        // Reset after the tool has begun, so that the count covers the shutdown of the application
        // alone.
        GShutdownType = -1;
        GShutdownCount = 0;

        App->Shutdown();
        App.reset();
        // Exactly one: once CompleteActiveTool has ended the tool, the rest of the teardown must
        // not shut it down again.
        EXPECT_EQ(GShutdownCount, 1) << "cancellable " << Case.bCancellable;
        EXPECT_EQ(GShutdownType, int32(Case.Expected)) << "cancellable " << Case.bCancellable;
    }
}

TEST_F(FShellFixture, EndingPlayWithoutAToolEndsNothing)
{
    Start();
    GShutdownCount = 0;
    // Called directly first, then reached again through EndPlay during the shutdown; both must
    // pass quietly over the missing tool.
    GameMode->CompleteActiveTool();
    App->Shutdown();
    App.reset();
    EXPECT_EQ(GShutdownCount, 0);
}
} // namespace
