// The scene's import entry: a missing file (or a folder) is reported, an existing one is left for the tool
// registered as "Import Mesh", whose builder takes the request over.

#include "ToolsFrameworkFixture.h"

#include "InteractiveToolBuilder.h"
#include "MeshScene/SceneMessageBox.h"
#include "RuntimeToolsFramework/PendingMeshImport.h"
#include "UObject/Reflection.h"

#include <fstream>

namespace
{
/** What the stand-in builder found pending when it built its tool. */
struct FTakenImport
{
    // Tells a builder that never ran from one that ran and found no file.
    int32 NumBuilt = 0;
    FString File;
    bool bNonInteractive = false;
};
// The builder has no link to the fixture, so it leaves its findings here. SetUp clears them for
// each test.
FTakenImport GTakenImport;
}

// Has no behaviour of its own; the tests recognise it by its class.
class UImportStandInTool : public UInteractiveTool
{
    OBJECT_BODY(UImportStandInTool, UInteractiveTool)
};

/** Takes over and clears the pending request, as the import tool's builder does. */
class UImportStandInToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UImportStandInToolBuilder, UInteractiveToolBuilder)
    bool CanBuildTool(const FToolBuilderState&) const override { return true; }
    // Records the request before clearing it. Both globals are cleared because a path or flag left
    // behind would be picked up by the next start of the tool.
    UInteractiveTool* BuildTool(const FToolBuilderState& State) const override
    {
        ++GTakenImport.NumBuilt;
        GTakenImport.File = PendingImportFilePath;
        GTakenImport.bNonInteractive = bPendingImportNonInteractive;
        PendingImportFilePath.clear();
        bPendingImportNonInteractive = false;
        return NewObject<UImportStandInTool>(State.ToolManager);
    }
};

BEGIN_OBJECT_CLASS(UImportStandInTool, "RuntimeToolsSystemTests")
END_OBJECT_CLASS()
BEGIN_OBJECT_CLASS(UImportStandInToolBuilder, "RuntimeToolsSystemTests")
END_OBJECT_CLASS()

namespace
{
class FImportEntryFixture : public FToolsFrameworkFixture
{
protected:
    void SetUp() override
    {
        FToolsFrameworkFixture::SetUp();
        // Results of an earlier test would otherwise remain in the global.
        GTakenImport = FTakenImport();
        Tools->GetToolManager()->RegisterToolTypeWithInfo(GetMutableDefault<UImportStandInTool>(), "Import Mesh",
                                                          NewObject<UImportStandInToolBuilder>(GetTransientPackage()));
        // Answers at once so no box waits for a click, and checks that the report offers nothing
        // but Ok.
        SetSceneMessageBoxHandler([this](EZVSceneMessageButtons Buttons, const FText& Message) {
            Messages.push_back(Message.ToString());
            EXPECT_EQ(Buttons, EZVSceneMessageButtons::Ok);
            return EZVSceneMessageReply::Ok;
        });
    }
    void TearDown() override
    {
        // The handler refers to this fixture, so it is removed before the fixture goes away.
        SetSceneMessageBoxHandler(nullptr);
        FToolsFrameworkFixture::TearDown();
    }
    FString WriteFile(const char* Name)
    {
        const std::filesystem::path Path = TempDir / Name;
        std::ofstream(Path) << "v 0 0 0\n";
        return Path.string();
    }
    std::vector<FString> Messages;
};
}

TEST_F(FImportEntryFixture, AMissingFileOrAFolderIsReportedAndNoToolStarts)
{
    // The folder is named like a mesh file and does exist, so a test for mere existence or for the
    // extension would let it through.
    std::filesystem::create_directories(TempDir / "meshes.obj");
    for (const FString& Path : {FString((TempDir / "missing.obj").string()), FString((TempDir / "meshes.obj").string())})
    {
        // Cleared for each path, so the comparison below also shows that exactly one message was
        // given.
        Messages.clear();
        Scene->ImportMeshFile(Path, true);
        EXPECT_EQ(Messages, (std::vector<FString>{"Mesh file " + Path + " does not exist"}));
        EXPECT_FALSE(Tools->HaveActiveTool());
        EXPECT_EQ(GTakenImport.NumBuilt, 0);
        EXPECT_TRUE(PendingImportFilePath.empty());
    }
}

TEST_F(FImportEntryFixture, TheToolsBuilderReceivesTheFileAndClearsTheRequest)
{
    for (const bool bInteractive : {true, false})
    {
        SCOPED_TRACE(bInteractive);
        // Ends the tool of the previous pass, so that the second pass has to build a new one.
        Tools->CancelOrCompleteActiveTool(true);
        const FString File = WriteFile(bInteractive ? "asked.obj" : "dropped.obj");
        Scene->ImportMeshFile(File, bInteractive);
        EXPECT_TRUE(Messages.empty());
        ASSERT_NE(Cast<UImportStandInTool>(Tools->GetActiveTool()), nullptr);
        EXPECT_EQ(GTakenImport.File, File);
        // The entry is told whether to ask the user, while the pending flag says the opposite,
        // hence the negation.
        EXPECT_EQ(GTakenImport.bNonInteractive, !bInteractive);
        EXPECT_TRUE(PendingImportFilePath.empty());
    }
    // A later start from the palette gets no file.
    Tools->CancelOrCompleteActiveTool(true);
    // Until the builder runs again, the record still names dropped.obj. An empty name therefore
    // shows both that the tool was built and that it found no request.
    Tools->BeginToolByName("Import Mesh");
    EXPECT_TRUE(GTakenImport.File.empty());
}

// With no builder to clear the request, the import entry has to do so itself, for the path and for
// the flag.
TEST_F(FImportEntryFixture, ARequestNoToolTookIsDropped)
{
    Tools->GetToolManager()->UnregisterToolType("Import Mesh");
    Scene->ImportMeshFile(WriteFile("orphan.obj"), false);
    EXPECT_TRUE(PendingImportFilePath.empty());
    EXPECT_FALSE(bPendingImportNonInteractive);
}
