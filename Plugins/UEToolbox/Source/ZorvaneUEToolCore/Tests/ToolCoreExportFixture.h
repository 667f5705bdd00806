#pragma once

// The headless application with the tool core's export tool registered by its builder, scripted
// dialogs, a hook that records the tool subsystem's events, and an empty export folder.

#include "ExportMeshToolFixture.h"

#include "Tools/ExportMesh/ExportMeshTool.h"

class FToolCoreExportFixture : public FToolsFrameworkFixture
{
protected:
    void SetUp() override
    {
        FToolsFrameworkFixture::SetUp();
        Tools->GetToolManager()->RegisterToolTypeWithInfo(GetMutableDefault<UZVExportMeshesTool>(), "ToolCoreExportMeshes",
                                                          NewObject<UZVExportMeshesToolBuilder>(GetTransientPackage()));
        Dialogs = std::make_shared<FScriptedExportDialogs>();
        PushPlatformAPI(Dialogs);
        Hook = std::make_shared<FRecordingToolHook>();
        ASSERT_NE(UZVToolSubsystem::Get(), nullptr);
        UZVToolSubsystem::Get()->SetEventHook(Hook);
        GetMutableDefault<UZVExportMeshesToolProperties>()->CachedPropertiesMap.clear();
        GetMutableDefault<UZVExportMeshesSettings_OBJFormat>()->CachedPropertiesMap.clear();
        ExportDir = TempDir / "export";
        std::filesystem::remove_all(ExportDir);
        std::filesystem::create_directories(ExportDir);
    }

    void TearDown() override
    {
        UZVToolSubsystem::Get()->SetEventHook(nullptr);
        PopPlatformAPI();
        FToolsFrameworkFixture::TearDown();
    }

    /** Adds the mesh objects, selects them in this order and starts the tool on them. */
    UZVExportMeshesTool* BeginOn(const std::vector<UDynamicMeshSO*>& Objects)
    {
        std::vector<UZVSceneObject*> Selection(Objects.begin(), Objects.end());
        Scene->SetSelectedObjects(Selection);
        return Cast<UZVExportMeshesTool>(Tools->BeginToolByName("ToolCoreExportMeshes"));
    }
    void End() { Tools->CancelOrCompleteActiveTool(true); }

    UDynamicMeshSO* AddObject(const UE::Geometry::FDynamicMesh3& Mesh, const FVector& Location)
    {
        return Scene->CreateDynamicMeshSO([&](UDynamicMeshSO* Created) {
            Created->InitializeFromMesh(App->GetWorld(), Mesh);
            Created->SetTransform(FTransform(Location));
        });
    }

    FString ExportPath(const std::string& FileName) const { return (ExportDir / FileName).string(); }
    static FString ActorName(const UDynamicMeshSO* Object) { return Object->GetActor()->GetName(); }

    /** The file names in the export folder, sorted. */
    std::vector<std::string> ExportedFiles() const
    {
        std::vector<std::string> Names;
        for (const auto& Entry : std::filesystem::directory_iterator(ExportDir)) Names.push_back(Entry.path().filename().string());
        std::sort(Names.begin(), Names.end());
        return Names;
    }

    /** The texts of the last export the hook saw. */
    std::vector<std::string> LastExportTexts() const
    {
        std::vector<std::string> Texts;
        if (!Hook->Exports.empty())
        {
            for (const ZV::ResultMessage& Message : Hook->Exports.back()) Texts.push_back(Message.Text);
        }
        return Texts;
    }

    std::shared_ptr<FScriptedExportDialogs> Dialogs;
    std::shared_ptr<FRecordingToolHook> Hook;
    std::filesystem::path ExportDir;
};
