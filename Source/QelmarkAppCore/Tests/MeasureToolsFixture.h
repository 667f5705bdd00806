/*
 * Prepares the application in a fixed order: the base fixture comes first, then the cached tool
 * settings are emptied, the tools registered and the tool-UI subsystem made the global instance.
 * The scripted dialog goes in last as the platform API. Tests start a tool through Begin, set the
 * dialog's File and read back what was asked. TearDown removes the dialog and the global instance
 * before the base fixture shuts down.
 */
#pragma once

// The headless application with the "Measure", "Section" and "Compare" tools registered under their
// palette names, their panels found through the tool-UI registry, and a scripted save dialog.

#include "ModelingToolFixture.h"

#include "FrameworkUI/ZVToolUISubsystem.h"
#include "Tools/Compare/QKCompareMeshesTool.h"
#include "Tools/Measure/QKMeasureTool.h"
#include "Tools/Section/QKSectionTool.h"
#include "ZVPlatformSubsystem.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

/** Answers the save dialog with the file set by the test; an unset answer cancels. */
class FScriptedSaveDialog : public IZVPlatformAPI
{
public:
    bool OpenFileDialog(const FString&, const FString&, const FString&, const FString&, std::vector<FString>&, int32&, uint32) override
    {
        return false;
    }
    bool SaveFileDialog(const FString& Title, const FString&, const FString& DefaultFile, const FString& FileTypes, FString& OutFilename) override
    {
        // Records the request before looking at File, so a cancelled dialog is counted too. On
        // cancel OutFilename stays as it was.
        Asked.push_back(Title + "|" + DefaultFile + "|" + FileTypes);
        if (File)
            OutFilename = *File;
        return File.has_value();
    }
    bool SelectFolderDialog(const FString&, const FString&, FString&) override { return false; }

    std::optional<FString> File;
    std::vector<FString> Asked;
};

class FMeasureToolsFixture : public FModelingToolFixture
{
protected:
    void SetUp() override
    {
        FModelingToolFixture::SetUp();
        // The caches sit on the class defaults, which are shared between tests; settings left by
        // one test would otherwise show up in the next.
        for (UInteractiveToolPropertySet* Defaults : std::initializer_list<UInteractiveToolPropertySet*>{
                 GetMutableDefault<UQKMeasureToolSettings>(), GetMutableDefault<UQKSectionToolSettings>(),
                 GetMutableDefault<UQKCompareMeshesToolSettings>()})
            Defaults->CachedPropertiesMap.clear();
        UZVToolManager* Manager = Tools->GetToolManager();
        Manager->RegisterToolTypeWithInfo(GetMutableDefault<UQKMeasureTool>(), "Measure", NewObject<UQKMeasureToolBuilder>(GetTransientPackage()));
        Manager->RegisterToolTypeWithInfo(GetMutableDefault<UQKSectionTool>(), "Section", NewObject<UQKSectionToolBuilder>(GetTransientPackage()));
        Manager->RegisterToolTypeWithInfo(GetMutableDefault<UQKCompareMeshesTool>(), "Compare",
                                          NewObject<UQKCompareMeshesToolBuilder>(GetTransientPackage()));
        ToolUI = App->GetGameInstance()->GetSubsystem<UZVToolUISubsystem>();
        ASSERT_NE(ToolUI, nullptr);
        UZVToolUISubsystem::SetInstance(ToolUI);
        ToolUI->RegisterToolUIClasses();
        Dialog = std::make_shared<FScriptedSaveDialog>();
        PushPlatformAPI(Dialog);
    }
    void TearDown() override
    {
        PopPlatformAPI();
        // Cleared before the base teardown, so the global pointer does not outlast this test's use
        // of the subsystem.
        UZVToolUISubsystem::SetInstance(nullptr);
        FModelingToolFixture::TearDown();
    }

    // Gives null when the tool does not start or is of another type, so callers check the result.
    // The frame runs either way.
    template <class ToolType>
    ToolType* Begin(const char* Name)
    {
        auto* Tool = Cast<ToolType>(Tools->BeginToolByName(Name));
        Frame();
        return Tool;
    }
    static std::string ReadFile(const std::filesystem::path& Path)
    {
        // Binary mode keeps CR LF as two bytes for exact comparison. A file that cannot be opened
        // reads as an empty string.
        std::ifstream Stream(Path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
    }

    UZVToolUISubsystem* ToolUI = nullptr;
    std::shared_ptr<FScriptedSaveDialog> Dialog;
};
