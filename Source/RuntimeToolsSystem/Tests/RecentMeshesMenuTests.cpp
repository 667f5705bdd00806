// File › Recent Meshes goes through the scene's import entry (which reports a file that has gone):
// a start that no tool takes leaves no request behind, and an entry opens in the import tool
// without a dialog.

#include "ImportMeshTestFixture.h"
#include "ToolUIFixture.h"

#include "MeshScene/SceneMessageBox.h"
#include "ZVPersistentUEToolSettings.h"

#include <fstream>

namespace
{
class FRecentMeshesMenuTest : public FToolUIFixture
{
protected:
    void SetUp() override
    {
        FToolUIFixture::SetUp();
        Dialog = std::make_shared<FScriptedImportDialog>();
        PushPlatformAPI(Dialog);
        Tools->GetToolManager()->RegisterToolType("Import Mesh", NewObject<UZVAppImportMeshToolBuilder>(GetTransientPackage()));
        SetSceneMessageBoxHandler([this](EZVSceneMessageButtons, const FText& Message) {
            Messages.push_back(Message.ToString());
            return EZVSceneMessageReply::Ok;
        });
    }
    void TearDown() override
    {
        if (Tools->HaveActiveTool()) Tools->CancelOrCompleteActiveTool(true);
        SetSceneMessageBoxHandler(nullptr);
        PopPlatformAPI();
        FToolUIFixture::TearDown();
    }

    std::shared_ptr<FScriptedImportDialog> Dialog;
    std::vector<FString> Messages;
};
} // namespace

TEST_F(FRecentMeshesMenuTest, AnEntryGoesThroughTheScenesImportEntry)
{
    const std::filesystem::path Kept = TempDir / "kept.obj";
    std::ofstream(Kept) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    UZVPersistentUEToolSettings::AddRecentImportedMeshFile(FString(Kept.string()));

    // A start that no tool takes leaves no request for a later, unrelated start of the tool.
    Tools->GetToolManager()->UnregisterToolType("Import Mesh");
    ASSERT_TRUE(ChooseMenuItem({"File", "Recent Meshes", Kept.c_str()}));
    EXPECT_FALSE(Tools->HaveActiveTool());
    EXPECT_TRUE(PendingImportFilePath.empty());

    Tools->GetToolManager()->RegisterToolType("Import Mesh", NewObject<UZVAppImportMeshToolBuilder>(GetTransientPackage()));
    ASSERT_TRUE(ChooseMenuItem({"File", "Recent Meshes", Kept.c_str()}));
    EXPECT_TRUE(Messages.empty());
    const auto* Tool = Cast<UZVAppImportMeshTool>(Tools->GetActiveTool());
    ASSERT_NE(Tool, nullptr);
    EXPECT_EQ(Tool->GetCurrentFilePath(), Kept.string());
    EXPECT_EQ(Dialog->OpenCalls, 0);
}
