#pragma once

// The headless application with the tool core's import tool registered twice: as a host that asks
// for the file ("ToolCoreImportMesh") and as one that hands over a path before set-up
// ("ToolCoreImportMeshWithPath"); a scripted open-file dialog; files written into the test folder.

#include "ImportMeshTestFixture.h"

#include "MeshOpPreviewWithBackgroundCompute.h"
#include "Tools/ImportMesh/ImportMeshTool.h"
#include "ZVPersistentUEToolSettings.h"

#include <fstream>

/** Hands the tool a path between building it and its set-up, as a host does. */
class UToolCoreImportWithPathBuilder : public UImportMeshToolBuilder
{
    OBJECT_BODY(UToolCoreImportWithPathBuilder, UImportMeshToolBuilder)

    UInteractiveTool* BuildTool(const FToolBuilderState& SceneState) const override
    {
        UImportMeshTool* Tool = Cast<UImportMeshTool>(UImportMeshToolBuilder::BuildTool(SceneState));
        Tool->SetInitialFilePath(InitialPath());
        return Tool;
    }
    static FString& InitialPath()
    {
        static FString Path;
        return Path;
    }
};

class FToolCoreImportFixture : public FToolsFrameworkFixture
{
protected:
    void SetUp() override
    {
        FToolsFrameworkFixture::SetUp();
        Dialog = std::make_shared<FScriptedImportDialog>();
        PushPlatformAPI(Dialog);
        Tools->GetToolManager()->RegisterToolType("ToolCoreImportMesh", NewObject<UImportMeshToolBuilder>(GetTransientPackage()));
        Tools->GetToolManager()->RegisterToolType("ToolCoreImportMeshWithPath",
                                                  NewObject<UToolCoreImportWithPathBuilder>(GetTransientPackage()));
        for (const UClass* Class : {UImportMeshTool_ImportFunctions::StaticClass(), UImportMeshTool_CreateMeshProperties::StaticClass(),
                              UImportMeshTool_TransformOptions::StaticClass(), UImportMeshTool_OBJOptions::StaticClass(),
                              UImportMeshTool_VisualizationOptions::StaticClass()})
        {
            Cast<UInteractiveToolPropertySet>(Class->GetDefaultObject())->CachedPropertiesMap.clear();
        }
        UZVPersistentUEToolSettings* Settings = GetMutableDefault<UZVPersistentUEToolSettings>();
        Settings->RecentImportedMeshFiles.clear();
        Settings->LastMeshImportFolder = "C:\\";
        Folder = TempDir / "models";
        std::filesystem::remove_all(Folder);
        std::filesystem::create_directories(Folder);
    }
    void TearDown() override
    {
        if (Tools->HaveActiveTool()) Tools->CancelOrCompleteActiveTool(true);
        PopPlatformAPI();
        FToolsFrameworkFixture::TearDown();
    }

    FString WriteFile(const std::string& Name, const std::string& Text) const
    {
        const std::filesystem::path Path = Folder / Name;
        std::ofstream(Path) << Text;
        return Path.string();
    }

    UImportMeshTool* Begin(const char* Name = "ToolCoreImportMesh")
    {
        return Cast<UImportMeshTool>(Tools->BeginToolByName(Name));
    }
    UImportMeshTool* BeginWithPath(const FString& Path)
    {
        UToolCoreImportWithPathBuilder::InitialPath() = Path;
        return Begin("ToolCoreImportMeshWithPath");
    }

    /** Frames until the preview shows the result of the options and file shown. */
    bool FramesUntilPreview(UImportMeshTool* Tool)
    {
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        do
        {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (!(Tool->EditCompute && Tool->EditCompute->HaveValidResult()) && std::chrono::steady_clock::now() < Deadline);
        return Tool->EditCompute && Tool->EditCompute->HaveValidResult();
    }

    std::shared_ptr<FScriptedImportDialog> Dialog;
    std::filesystem::path Folder;
};
