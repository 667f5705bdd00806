#pragma once

// The headless application with the "Import Mesh" tool registered and a scripted open-file dialog on
// top of the platform-services stack; helpers to run an import until the tool ends.

#include "ToolsFrameworkFixture.h"

#include "InteractiveToolManager.h"
#include "RuntimeToolsFramework/PendingMeshImport.h"
#include "Tools/ZVAppImportMeshTool.h"
#include "ZVPlatformSubsystem.h"

#include <chrono>
#include <memory>
#include <thread>

/** Answers the open-file dialog with the scripted file (or as cancelled when there is none). */
class FScriptedImportDialog : public IZVPlatformAPI
{
public:
    bool OpenFileDialog(const FString& Title, const FString&, const FString&, const FString& FileTypes, std::vector<FString>& OutFiles,
                        int32&, uint32) override
    {
        ++OpenCalls;
        LastTitle = Title;
        LastFileTypes = FileTypes;
        if (NextFile.empty()) return false;
        OutFiles = {NextFile};
        return true;
    }
    bool SaveFileDialog(const FString&, const FString&, const FString&, const FString&, FString&) override { return false; }
    bool SelectFolderDialog(const FString&, const FString&, FString&) override { return false; }

    FString NextFile;
    int32 OpenCalls = 0;
    FString LastTitle;
    FString LastFileTypes;
};

class FImportMeshFixture : public FToolsFrameworkFixture
{
protected:
    void SetUp() override
    {
        FToolsFrameworkFixture::SetUp();
        Dialog = std::make_shared<FScriptedImportDialog>();
        PushPlatformAPI(Dialog);
        UInteractiveToolManager* Manager = Tools->GetToolManager();
        if (!Manager->IsToolTypeRegistered("Import Mesh"))
        {
            Manager->RegisterToolType("Import Mesh", NewObject<UZVAppImportMeshToolBuilder>(GetTransientPackage()));
        }
        PendingImportFilePath.clear();
        bPendingImportNonInteractive = false;
        // Option values carry over between runs of the tool; every test starts from the defaults.
        GetMutableDefault<UZVAppImportMeshTool_TransformOptions>()->CachedPropertiesMap.clear();
        GetMutableDefault<UZVAppImportMeshTool_OBJOptions>()->CachedPropertiesMap.clear();
        GetMutableDefault<UZVAppImportMeshTool_STLOptions>()->CachedPropertiesMap.clear();
        GetMutableDefault<UZVAppImportMeshTool_GLTFOptions>()->CachedPropertiesMap.clear();
        GetMutableDefault<UZVAppImportMeshTool_VisualizationOptions>()->CachedPropertiesMap.clear();
    }
    void TearDown() override
    {
        if (Tools->HaveActiveTool()) Tools->CancelOrCompleteActiveTool(true);
        Tool = nullptr;
        PopPlatformAPI();
        FToolsFrameworkFixture::TearDown();
    }

    static FString DataFile(const char* Name) { return FString(QELMARK_TEST_DATA_DIR) + "/Import/" + Name; }

    /** Starts the tool as the scene's import entry does (a pending file, or none for the dialog). */
    UZVAppImportMeshTool* StartImport(const FString& File, bool bInteractive)
    {
        PendingImportFilePath = File;
        bPendingImportNonInteractive = !bInteractive;
        Tool = Cast<UZVAppImportMeshTool>(Tools->BeginToolByName("Import Mesh"));
        return Tool;
    }

    /** Frames until Done() holds or a few seconds have passed; the preview computes on workers. */
    template <typename PredicateType> bool FramesUntil(PredicateType&& Done)
    {
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!Done())
        {
            if (std::chrono::steady_clock::now() > Deadline) return false;
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    bool FramesUntilToolEnds() { return FramesUntil([this] { return !Tools->HaveActiveTool(); }); }
    bool FramesUntilAcceptable() { return FramesUntil([this] { return Tool && Tool->CanAccept(); }); }

    /** Imports File without interaction and returns the one object it made (or null). */
    UDynamicMeshSO* ImportUnattended(const FString& File)
    {
        if (!StartImport(File, false)) return nullptr;
        EXPECT_TRUE(FramesUntilToolEnds());
        const std::vector<UZVSceneObject*> Objects = Scene->GetAllObjects();
        return Objects.size() == 1 ? Cast<UDynamicMeshSO>(Objects[0]) : nullptr;
    }

    std::shared_ptr<FScriptedImportDialog> Dialog;
    TObjectPtr<UZVAppImportMeshTool> Tool;
};
