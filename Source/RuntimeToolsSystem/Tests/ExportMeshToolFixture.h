/*
 * Runs the export tool in a headless application and captures what it shows the outside world: the
 * dialogs it opens, the results it reports and the lines it logs. SetUp registers the tool and
 * installs the dialogs and the hook. A test then adds objects, calls Begin, sets the answers and
 * runs an export. Dialogs and Hook stay shared with the running application, so a test can change
 * an answer or read a record between two exports. TearDown takes both out again before the base
 * fixture closes down.
 */
#pragma once

// The headless application with the export tool registered as "ExportMesh", a scripted dialog
// provider, a hook that records the tool subsystem's events (unless the test keeps the
// application's own), and the tool manager's messages.

#include "ExportMeshTestMeshes.h"
#include "ToolsFrameworkFixture.h"

#include "Logging/Log.h"
#include "Tools/ZVAppExportMeshTool.h"
#include "ZVPlatformSubsystem.h"
#include "ZVToolSubsystem.h"
#include "ZorvaneCore/ResultMessages.h"

#include <optional>
#include <string>
#include <vector>

/** Answers the dialogs with the folder and file set by the test; an unset answer cancels. */
class FScriptedExportDialogs : public IZVPlatformAPI
{
public:
    // Cancels without adding to Asked, so the counts of Asked cover just the save and folder
    // dialogs.
    bool OpenFileDialog(const FString&, const FString&, const FString&, const FString&, std::vector<FString>&, int32&,
                        uint32) override
    {
        return false;
    }
    bool SaveFileDialog(const FString& Title, const FString& DefaultPath, const FString& DefaultFile,
                        const FString& FileTypes, FString& OutFilename) override
    {
        // Recorded before the answer is looked at, so a cancelled dialog still counts as asked.
        Asked.push_back({Title, DefaultPath, DefaultFile, FileTypes});
        if (File)
        {
            OutFilename = *File;
        }
        return File.has_value();
    }
    bool SelectFolderDialog(const FString& Title, const FString& DefaultPath, FString& OutFolderName) override
    {
        // Shares one list with the save dialog, which keeps the order of both kinds; the two
        // fields a folder dialog lacks stay empty.
        Asked.push_back({Title, DefaultPath, "", ""});
        if (Folder)
        {
            OutFolderName = *Folder;
        }
        return Folder.has_value();
    }

    struct FRequest
    {
        FString Title, DefaultPath, DefaultFile, FileTypes;
    };
    std::vector<FRequest> Asked;
    std::optional<FString> Folder;
    std::optional<FString> File;
};

// The overrides don't call the base class, so its own handling of these events doesn't run while
// this hook is installed.
class FRecordingToolHook : public FZVDefaultToolEventHook
{
public:
    void OnToolSetup(UInteractiveTool*) override { ++Setups; }
    void OnMeshesExported(ZV::ResultMessages& Messages) override
    {
        // Adds an entry for every call, even one without messages, so the size of Exports is the
        // number of reported exports.
        std::vector<ZV::ResultMessage>& Copy = Exports.emplace_back();
        for (const ZV::ResultMessage& Message : Messages)
        {
            Copy.push_back(Message);
        }
    }
    void OnToolShutdown(UInteractiveTool*) override { ++Shutdowns; }

    int32 Setups = 0;
    int32 Shutdowns = 0;
    std::vector<std::vector<ZV::ResultMessage>> Exports;
};

/** Keeps the texts of the "[ToolMessage] ..." log lines written while it lives. */
class FToolMessageCapture : public FOutputDevice
{
public:
    // Registers the object's own address, so the destructor has to remove it before the memory
    // goes away.
    FToolMessageCapture() { FLogging::AddOutputDevice(this); }
    ~FToolMessageCapture() override { FLogging::RemoveOutputDevice(this); }
    void Serialize(const char* Message, ELogVerbosity::Type Verbosity, const FName& Category) override
    {
        (void)Verbosity;
        (void)Category;
        const std::string Line(Message);
        const std::string Prefix = "[ToolMessage] ";
        // Searching backwards from position 0 makes this a starts-with test: "[ToolMessage]
        // Exported 3 meshes" is kept as "Exported 3 meshes", and a line with the prefix further in
        // goes to Other.
        if (Line.rfind(Prefix, 0) == 0)
        {
            Messages.push_back(Line.substr(Prefix.size()));
        }
        else
        {
            Other.push_back(Line);
        }
    }
    std::vector<std::string> Messages;
    std::vector<std::string> Other;
};

class FExportToolFixture : public FToolsFrameworkFixture
{
protected:
    void SetUp() override
    {
        FToolsFrameworkFixture::SetUp();
        UZVAppExportMeshesToolBuilder* Builder = NewObject<UZVAppExportMeshesToolBuilder>(GetTransientPackage());
        Tools->GetToolManager()->RegisterToolTypeWithInfo(GetMutableDefault<UZVAppExportMeshesTool>(), "ExportMesh",
                                                          Builder);
        Dialogs = std::make_shared<FScriptedExportDialogs>();
        PushPlatformAPI(Dialogs);
        Hook = std::make_shared<FRecordingToolHook>();
        ASSERT_NE(UZVToolSubsystem::Get(), nullptr);
        // Read once during set-up, so a derived fixture must clear the flag before this runs;
        // changing it in a test body is too late.
        if (bRecordToolEvents)
        {
            UZVToolSubsystem::Get()->SetEventHook(Hook);
        }
        // Each test starts from the constructors' defaults, not from an earlier test's settings.
        GetMutableDefault<UZVAppExportMeshesToolProperties>()->CachedPropertiesMap.clear();
        GetMutableDefault<UZVAppExportMeshesSettings_OBJFormat>()->CachedPropertiesMap.clear();
        GetMutableDefault<UZVAppExportMeshesSettings_GLBFormat>()->CachedPropertiesMap.clear();
        ExportDir = TempDir / "export";
        std::filesystem::create_directories(ExportDir);
    }

    void TearDown() override
    {
        if (UZVToolSubsystem* ToolSubsystem = UZVToolSubsystem::Get())
        {
            ToolSubsystem->SetEventHook(nullptr);
        }
        PopPlatformAPI();
        FToolsFrameworkFixture::TearDown();
    }

    UZVAppExportMeshesTool* Begin() { return Cast<UZVAppExportMeshesTool>(Tools->BeginToolByName("ExportMesh")); }
    void End() { Tools->CancelOrCompleteActiveTool(true); }

    UDynamicMeshSO* AddObject(const UE::Geometry::FDynamicMesh3& Mesh, const FVector& Location,
                              UZVMaterialSet* Materials = nullptr)
    {
        UDynamicMeshSO* Object = Scene->CreateDynamicMeshSO(
            [&](UDynamicMeshSO* Created)
            {
                // The location goes into the transform alone and the vertices stay as built, which
                // lets a test tell local from world output.
                Created->InitializeFromMesh(App->GetWorld(), Mesh);
                Created->SetTransform(FTransform(Location));
            });
        if (Object && Materials)
        {
            Object->SetMaterialSet(Materials);
        }
        return Object;
    }

    FString ExportPath(const std::string& FileName) const { return (ExportDir / FileName).string(); }
    static FString ActorName(const UDynamicMeshSO* Object) { return Object->GetActor()->GetName(); }

    /** The texts of the only export the hook saw. */
    std::vector<std::string> OnlyExportTexts() const
    {
        std::vector<std::string> Texts;
        // A fatal assertion can't be used in a function that returns a value, so the check below
        // guards back() when nothing was recorded.
        EXPECT_EQ(Hook->Exports.size(), 1u);
        if (!Hook->Exports.empty())
        {
            for (const ZV::ResultMessage& Message : Hook->Exports.back())
            {
                Texts.push_back(Message.Text);
            }
        }
        return Texts;
    }

    /** False keeps the hook the application installed, which shows the results on screen. */
    bool bRecordToolEvents = true;
    std::shared_ptr<FScriptedExportDialogs> Dialogs;
    std::shared_ptr<FRecordingToolHook> Hook;
    std::filesystem::path ExportDir;
};
