// The export tool on the headless application: targets, naming, OBJ and STL, messages, settings.
#include "ExportMeshToolFixture.h"

#include "InteractiveToolBuilder.h"
#include "UObject/Reflection.h"
#include "ZVPersistentUEToolSettings.h"
#include "ZorvaneIO/OBJReader.h"

#include <algorithm>

using namespace ExportMeshTest;

/** Builds the export tool without targets, as when the scene empties between building and set-up. */
class UExportWithoutTargetsBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UExportWithoutTargetsBuilder, UInteractiveToolBuilder)
    bool CanBuildTool(const FToolBuilderState&) const override { return true; }
    // Leaves TargetMeshes unfilled, which is the state the tool has to detect during its set-up.
    UInteractiveTool* BuildTool(const FToolBuilderState& State) const override
    {
        return NewObject<UZVAppExportMeshesTool>(State.ToolManager);
    }
};

BEGIN_OBJECT_CLASS(UExportWithoutTargetsBuilder, "RuntimeToolsSystemTests")
END_OBJECT_CLASS()

namespace
{
// Gives -1 for a file that is missing or unreadable, so that failure differs from a readable file
// with 0 triangles. Quads are held in a separate list and aren't counted.
int32 CountTrianglesInOBJ(const FString& Path)
{
    ZV::OBJFormatData Data;
    ZV::OBJReadOptions Options;
    if (!ZV::ReadOBJFile(Path, Data, Options))
    {
        return -1;
    }
    return int32(Data.Triangles.size());
}

// Compares whole texts, so a message that merely contains the wanted words doesn't match.
bool Contains(const std::vector<std::string>& Texts, const std::string& Text)
{
    return std::find(Texts.begin(), Texts.end(), Text) != Texts.end();
}

int32 CountOf(const std::vector<std::string>& Texts, const std::string& Text)
{
    return int32(std::count(Texts.begin(), Texts.end(), Text));
}
} // namespace

// Covers the three outcomes of building: no objects gives no tool, an empty selection gives all
// objects in the order they were added, and a selection gives just its members in the order
// selected.
TEST_F(FExportToolFixture, BuilderTakesTheSelectedMeshObjectsElseAllAndRefusesAnEmptyScene)
{
    EXPECT_EQ(Begin(), nullptr) << "nothing to export";

    UDynamicMeshSO* First = AddObject(MakeBox(), FVector(0, 0, 0));
    UDynamicMeshSO* Second = AddObject(MakeBox(), FVector(200, 0, 0));
    UDynamicMeshSO* Third = AddObject(MakeBox(), FVector(400, 0, 0));
    // Empties the selection explicitly, so the three targets expected below can't come from a
    // selection left by adding the objects.
    Scene->SetSelectedObjects({}, false, true);
    UZVAppExportMeshesTool* Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    ASSERT_EQ(Tool->TargetMeshes.size(), 3u);
    EXPECT_EQ(Tool->TargetMeshes[0].Get(), First);
    EXPECT_EQ(Tool->TargetMeshes[2].Get(), Third);
    EXPECT_EQ(Tool->Settings->NumTargetObjects, 3);
    EXPECT_EQ(Tool->TargetWorld.Get(), App->GetWorld());
    EXPECT_EQ(Hook->Setups, 1);
    End();
    EXPECT_EQ(Hook->Shutdowns, 1);

    // Third is named before Second, the reverse of the order they were added, so a builder that
    // walked the scene and filtered by selection would fail here.
    Scene->SetSelectedObjects({Third, Second}, false, true);
    Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    ASSERT_EQ(Tool->TargetMeshes.size(), 2u);
    EXPECT_EQ(Tool->TargetMeshes[0].Get(), Third) << "selection order";
    EXPECT_EQ(Tool->TargetMeshes[1].Get(), Second);
    End();
}

// Checks the way out when a tool starts with nothing to export: it must be gone after a frame,
// having logged the reason but not the usual start-up hint.
TEST_F(FExportToolFixture, ToolWithoutTargetsCancelsItselfAtSetup)
{
    Tools->GetToolManager()->RegisterToolTypeWithInfo(GetMutableDefault<UZVAppExportMeshesTool>(), "EmptyExport",
                                                      NewObject<UExportWithoutTargetsBuilder>(GetTransientPackage()));
    FToolMessageCapture Capture;
    Tools->BeginToolByName("EmptyExport");
    // Gives the framework a frame to act on the cancellation before the test looks for an active
    // tool.
    Frame();
    EXPECT_FALSE(Tools->HaveActiveTool());
    // The hook hears of the shutdown but not of a set-up, so a hook can't rely on the two events
    // coming in pairs.
    EXPECT_EQ(Hook->Setups, 0);
    EXPECT_EQ(Hook->Shutdowns, 1);
    EXPECT_TRUE(Contains(Capture.Messages, "No Target Meshes"));
    EXPECT_FALSE(Contains(Capture.Messages, "Export Meshes (use the Export button in the settings panel)"));
}

// Follows the folder export from button to disk: the action opens the dialog, each target gets its
// own file, and the chosen folder is remembered for later.
TEST_F(FExportToolFixture, ExportToFolderWritesOneOBJPerObjectNamedAfterItsActor)
{
    std::vector<UDynamicMeshSO*> Objects;
    for (int32 Index = 0; Index < 3; ++Index)
    {
        Objects.push_back(AddObject(MakeBox(), FVector(200.0 * Index, 0, 0)));
    }
    FToolMessageCapture Capture;
    UZVAppExportMeshesTool* Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    // The added slash checks that the remembered folder is stored without it, as compared at the
    // end of the test.
    Dialogs->Folder = ExportDir.string() + "/";
    // The command is in lower case on purpose: the action must be recognised whatever the case of
    // its letters.
    Tool->ToolActions->ExportButtons.Target->OnAction("exporttofolder");

    ASSERT_FALSE(Dialogs->Asked.empty());
    EXPECT_EQ(Dialogs->Asked.back().Title, "Select Output Folder...");
    for (UDynamicMeshSO* Object : Objects)
    {
        // A box has 6 faces of 2 triangles, so a complete file holds 12.
        EXPECT_EQ(CountTrianglesInOBJ(ExportPath(ActorName(Object) + ".obj")), 12) << ActorName(Object);
    }
    // Passes only if the hook was called exactly once with no messages, so a clean export is still
    // reported.
    EXPECT_TRUE(OnlyExportTexts().empty());
    EXPECT_TRUE(Contains(Capture.Messages, "Exported 3 meshes"));
    EXPECT_EQ(UZVPersistentUEToolSettings::GetLastMeshExportFolder(), ExportDir.string()) << "trailing slash removed";
    End();
}

// With actor names turned off, three objects compete for one name. The first takes it plain and
// the next two get _1 and _2; an empty base name falls back to "Mesh".
TEST_F(FExportToolFixture, PerObjectNamesWithoutActorsTakeNumberedSuffixes)
{
    struct FCase
    {
        const char* BaseName;
        bool bNameFromActor;
        std::vector<std::string> Files;
    };
    const FCase Cases[] = {
        {"CombinedMesh", false, {"CombinedMesh.obj", "CombinedMesh_1.obj", "CombinedMesh_2.obj"}},
        {"", false, {"Mesh.obj", "Mesh_1.obj", "Mesh_2.obj"}},
    };
    for (int32 Index = 0; Index < 3; ++Index)
    {
        AddObject(MakeBox(), FVector(200.0 * Index, 0, 0));
    }
    for (const FCase& Case : Cases)
    {
        // Starts each case with an empty folder, so the files found can only come from that case's
        // export.
        std::filesystem::remove_all(ExportDir);
        std::filesystem::create_directories(ExportDir);
        UZVAppExportMeshesTool* Tool = Begin();
        ASSERT_NE(Tool, nullptr);
        // Both settings are set in every case because the settings carry over from one run of the
        // tool to the next.
        Tool->Settings->BaseName = Case.BaseName;
        Tool->Settings->bNameFromActor = Case.bNameFromActor;
        ZV::ResultMessages Messages;
        // Called directly, which passes by the dialog and takes the folder as an argument.
        Tool->ExportPerObject(ExportDir.string(), Messages);
        for (const std::string& File : Case.Files)
        {
            EXPECT_TRUE(std::filesystem::exists(ExportDir / File)) << Case.BaseName << " " << File;
        }
        End();
    }

}

// Expects two messages for each target, the refusal of the format and the failed write, so two
// boxes give the 4 texts counted below.
TEST_F(FExportToolFixture, STLIsRefusedForEveryTargetWithoutFilesOrNotification)
{
    UDynamicMeshSO* First = AddObject(MakeBox(), FVector(0, 0, 0));
    AddObject(MakeBox(), FVector(200, 0, 0));
    FToolMessageCapture Capture;
    UZVAppExportMeshesTool* Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    Tool->Settings->Format = EZVAppExportMeshesToolFormat::STL;
    // Drops what the start of the tool logged, so the later check for an empty list concerns the
    // export alone.
    Capture.Messages.clear();
    Dialogs->Folder = ExportDir.string();
    Tool->ExportToFolder();

    const std::vector<std::string> Texts = OnlyExportTexts();
    EXPECT_EQ(CountOf(Texts, "STL format not yet supported"), 2);
    // Spelled out in full to check that the message names the actor, the component and the path,
    // which is what tells a user which object failed.
    const std::string FirstFailure = "Failed to write Actor " + ActorName(First) + " Component " +
                                     First->GetMeshComponent()->GetName() + " to Path " +
                                     ExportPath(ActorName(First) + ".stl");
    EXPECT_TRUE(Contains(Texts, FirstFailure));
    EXPECT_EQ(Texts.size(), 4u);
    EXPECT_TRUE(std::filesystem::is_empty(ExportDir));
    EXPECT_TRUE(Capture.Messages.empty()) << "no notification without a written file";
    End();
}

// Two targets in one GLB file cause a warning, and the folder that doesn't exist causes an error.
// The hook must get the error first although it was raised last.
TEST_F(FExportToolFixture, MessagesReachTheHookSortedBySeverity)
{
    AddObject(MakeBox(), FVector(0, 0, 0));
    AddObject(MakeBox(), FVector(200, 0, 0));
    UZVAppExportMeshesTool* Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    Tool->Settings->Format = EZVAppExportMeshesToolFormat::GLB;
    // The warning about skipped materials comes first, the failed write second.
    Dialogs->File = ExportPath("missing-folder/both.glb");
    Tool->ExportToFile();

    ASSERT_EQ(Hook->Exports.size(), 1u);
    const std::vector<ZV::ResultMessage>& Messages = Hook->Exports[0];
    ASSERT_EQ(Messages.size(), 2u);
    EXPECT_EQ(Messages[0].Severity, ZV::ResultMessage::Error);
    EXPECT_EQ(Messages[0].Text, "Failed to write Mesh to Path " + ExportPath("missing-folder/both.glb"));
    EXPECT_EQ(Messages[1].Severity, ZV::ResultMessage::Warning);
    EXPECT_EQ(Messages[1].Text, "GLB material export is skipped when multiple meshes are combined into a single file");
    End();
}

// One bad target must not spoil the others. The ring has an outer and an inner boundary in a
// single group, so it can't be written as one polygon, while the box beside it can.
TEST_F(FExportToolFixture, AFaceThatCannotBecomeAPolygonFailsItsFileAloneWithOneWarning)
{
    UDynamicMeshSO* Ring = AddObject(MakeRingInOneGroup(), FVector(0, 0, 0));
    UDynamicMeshSO* Box = AddObject(MakeBox(), FVector(300, 0, 0));
    UZVAppExportMeshesTool* Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    // Created after Begin, so the start-up message isn't captured and the list can later be
    // compared with exactly one text.
    FToolMessageCapture Capture;
    Tool->OBJSettings->Faces = EZVExportMeshesToolTopologyMode::GroupsAsPolygons;
    Dialogs->Folder = ExportDir.string();
    Tool->ExportToFolder();

    EXPECT_FALSE(std::filesystem::exists(ExportPath(ActorName(Ring) + ".obj"))) << "no empty file for a failed conversion";
    ZV::OBJFormatData Written;
    ASSERT_TRUE(ZV::ReadOBJFile(ExportPath(ActorName(Box) + ".obj"), Written, ZV::OBJReadOptions()));
    // Each side of the box is one group of two triangles, which merge into one polygon with four
    // corners: 12 triangles become 6 quads.
    EXPECT_EQ(Written.Quads.size(), 6u) << "one quad per side of the box";
    // Read before the second export further down, because OnlyExportTexts expects exactly one
    // recorded export.
    const std::vector<std::string> Texts = OnlyExportTexts();
    EXPECT_EQ(CountOf(Texts, "Some faces in the source mesh may be modified or missing in the output"), 1)
        << "earlier targets' records are not the box's faults";
    EXPECT_EQ(CountOf(Texts, "A Polygroup Face with multiple boundary loops was found. This face cannot be converted "
                             "to a simple polygon."),
              1);
    EXPECT_TRUE(std::any_of(Texts.begin(), Texts.end(), [&](const std::string& Text) {
        // The space after the name keeps a longer actor name with the same beginning from
        // matching.
        return Text.rfind("Failed to write Actor " + ActorName(Ring) + " ", 0) == 0;
    }));
    EXPECT_EQ(Capture.Messages, std::vector<std::string>{"Exported 1 meshes"});

    // Alone, the ring is a failed export: no file and no success notification.
    Capture.Messages.clear();
    // Replaces the targets of the running tool, so the next export handles the ring alone under
    // the same settings.
    Tool->TargetMeshes = {Ring};
    Tool->ExportToFolder();
    EXPECT_FALSE(std::filesystem::exists(ExportPath(ActorName(Ring) + ".obj")));
    EXPECT_TRUE(Capture.Messages.empty());
    End();
}

// Both squares are 10 wide and one stands at X 1000, so the largest X in the file shows the frame
// used: 1000 + 10 = 1010 in world space, 10 in the object's own frame.
TEST_F(FExportToolFixture, ExportToFileWritesTheLocalFrameForOneObjectAndWorldSpaceForSeveral)
{
    UDynamicMeshSO* Far = AddObject(MakeBareSquare(10.0), FVector(1000, 0, 0));
    AddObject(MakeBareSquare(10.0), FVector(0, 0, 0));
    UZVAppExportMeshesTool* Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    // Switches off the handedness conversion, so the X values read back can be compared directly
    // with those of the source.
    Tool->Settings->HandedTransform = EExportMeshHandedMode::Unmodified;
    const auto MaxX = [](const FString& Path) {
        ZV::OBJFormatData Data;
        EXPECT_TRUE(ZV::ReadOBJFile(Path, Data, ZV::OBJReadOptions()));
        // Starts far below any coordinate used here, so a file without positions returns this
        // value and fails the comparison.
        double Max = -1e30;
        for (const auto& Position : Data.Positions)
        {
            Max = std::max(Max, Position.x);
        }
        return Max;
    };

    Dialogs->File = ExportPath("both.obj");
    Tool->ExportToFile();
    EXPECT_DOUBLE_EQ(MaxX(ExportPath("both.obj")), 1010.0);
    EXPECT_EQ(Dialogs->Asked.back().DefaultFile, "mesh.obj");
    EXPECT_EQ(Dialogs->Asked.back().FileTypes, "OBJ File (*.obj)|*.obj");

    Tool->TargetMeshes = {Far};
    Dialogs->File = ExportPath("far.obj");
    Tool->ExportToFile();
    EXPECT_DOUBLE_EQ(MaxX(ExportPath("far.obj")), 10.0) << "one object keeps its local frame";
    // The file answer is still far.obj, so the next export overwrites it and the two results
    // differ by this setting alone.
    Tool->Settings->bWorldSpace = true;
    Tool->ExportToFile();
    EXPECT_DOUBLE_EQ(MaxX(ExportPath("far.obj")), 1010.0);
    End();
}

// Goes through the ways an export can stop early. In none of them may the hook be called, and a
// cancelled dialog must leave the remembered folder as it was.
TEST_F(FExportToolFixture, CancelledDialogsAndMissingFoldersExportNothing)
{
    AddObject(MakeBox(), FVector(0, 0, 0));
    FToolMessageCapture Capture;
    UZVAppExportMeshesTool* Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    const FString FolderBefore = UZVPersistentUEToolSettings::GetLastMeshExportFolder();
    // No answer has been set, so this call and the next are both cancelled, and each leaves one
    // request in Asked.
    Tool->ExportToFolder();
    Tool->ExportToFile();
    EXPECT_EQ(Dialogs->Asked.size(), 2u);
    EXPECT_TRUE(Hook->Exports.empty());
    EXPECT_EQ(UZVPersistentUEToolSettings::GetLastMeshExportFolder(), FolderBefore);

    Capture.Messages.clear();
    Tool->Settings->bSelectFolderOnExport = false;
    // This folder is never created, so the export must stop with a message to the user and a
    // separate line in the log.
    Tool->Settings->PathStruct.Path = ExportPath("nowhere");
    Tool->ExportToFolder();
    EXPECT_EQ(Dialogs->Asked.size(), 2u) << "no dialog when the folder comes from the settings";
    EXPECT_TRUE(Hook->Exports.empty());
    EXPECT_TRUE(Contains(Capture.Messages, "Folder " + ExportPath("nowhere") + " does not exist"));
    EXPECT_TRUE(std::any_of(Capture.Other.begin(), Capture.Other.end(), [&](const std::string& Line) {
        return Line == "ZVAppExportMeshesTool:: Tried to export to path " + ExportPath("nowhere") + " which does not exist";
    }));

    // The same settings with a folder that exists now export, which shows that the missing folder
    // alone stopped the attempt before.
    Tool->Settings->PathStruct.Path = ExportDir.string();
    Tool->ExportToFolder();
    EXPECT_EQ(Hook->Exports.size(), 1u);
    // The distance between the two iterators is the number of entries in the folder: one target,
    // one file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(ExportDir), std::filesystem::directory_iterator()), 1);
    End();
}

// Checks which choices overwrite the transform settings and which leave them alone, then starts
// the tool a second time to see that the settings were kept.
TEST_F(FExportToolFixture, FormatChoiceAndPresetsSetTheTransformAndSettingsLastBetweenRuns)
{
    AddObject(MakeBox(), FVector(0, 0, 0));
    UZVAppExportMeshesTool* Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    // Asks the tool again on every call, since the enabled sets change with the format.
    const auto EnabledSets = [&] { return Tool->GetToolProperties(true); };
    const auto IsEnabled = [&](UObject* Set) {
        const std::vector<UObject*> Sets = EnabledSets();
        return std::find(Sets.begin(), Sets.end(), Set) != Sets.end();
    };
    EXPECT_TRUE(IsEnabled(Tool->OBJSettings.Get()));
    EXPECT_FALSE(IsEnabled(Tool->GLBSettings.Get()));

    Tool->Settings->Format = EZVAppExportMeshesToolFormat::GLB;
    // The format was written straight into the settings, so a frame has to pass before the
    // expected changes are checked.
    Frame();
    EXPECT_EQ(Tool->Settings->UpTransform, EExportMeshToolUpMode::ZUpToYUp);
    EXPECT_EQ(Tool->Settings->HandedTransform, EExportMeshHandedMode::LHStoRHS);
    EXPECT_EQ(Tool->Settings->Units, EExportMeshDestUnits::Meters);
    EXPECT_TRUE(IsEnabled(Tool->GLBSettings.Get()));
    EXPECT_FALSE(IsEnabled(Tool->OBJSettings.Get()));
    Tool->Settings->Format = EZVAppExportMeshesToolFormat::STL;
    Frame();
    // STL has no settings of its own here, so both other sets must be off.
    EXPECT_FALSE(IsEnabled(Tool->GLBSettings.Get()) || IsEnabled(Tool->OBJSettings.Get()));
    Tool->Settings->Format = EZVAppExportMeshesToolFormat::OBJ;
    Frame();
    EXPECT_EQ(Tool->Settings->Units, EExportMeshDestUnits::Meters) << "only GLB changes the transform";

    struct FPreset
    {
        const char* Command;
        EExportMeshToolUpMode Up;
        EExportMeshHandedMode Handed;
    };
    // The mixed upper and lower case checks that preset names are matched without regard to case.
    const FPreset Presets[] = {
        {"zbrush", EExportMeshToolUpMode::ZUpToYUp, EExportMeshHandedMode::Unmodified},
        {"Max", EExportMeshToolUpMode::Unmodified, EExportMeshHandedMode::LHStoRHS},
        {"MAYA", EExportMeshToolUpMode::ZUpToYUp, EExportMeshHandedMode::LHStoRHS},
    };
    ASSERT_EQ(Tool->Settings->TransformPresets.Actions.size(), 3u);
    for (const FPreset& Preset : Presets)
    {
        Tool->Settings->TransformPresets.Target->OnAction(Preset.Command);
        EXPECT_EQ(Tool->Settings->UpTransform, Preset.Up) << Preset.Command;
        EXPECT_EQ(Tool->Settings->HandedTransform, Preset.Handed) << Preset.Command;
    }
    // The last preset in the loop set ZUpToYUp, so finding that value again shows the unknown name
    // had no effect.
    Tool->OnPresetButton("Blender");
    EXPECT_EQ(Tool->Settings->UpTransform, EExportMeshToolUpMode::ZUpToYUp) << "unknown presets change nothing";

    // Changes one value in the general settings and one in the GLB settings, so the next run shows
    // that both sets are kept.
    Tool->Settings->BaseName = "Kept";
    Tool->GLBSettings->ImageType = EZVGLBImageType::PNG;
    End();
    Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    EXPECT_EQ(Tool->Settings->BaseName, "Kept");
    EXPECT_EQ(Tool->Settings->Units, EExportMeshDestUnits::Meters);
    EXPECT_EQ(Tool->GLBSettings->ImageType, EZVGLBImageType::PNG);
    // Three buttons existed before the restart; if restoring added to them instead of replacing
    // them, there would be six.
    EXPECT_EQ(Tool->Settings->TransformPresets.Actions.size(), 3u) << "restored buttons are not doubled";
    ASSERT_EQ(Tool->ToolActions->ExportButtons.Actions.size(), 2u);
    EXPECT_EQ(Tool->ToolActions->ExportButtons.Actions[1].Command, "ExportToFile");
    End();
}

// The capture spans two complete runs, so the search at the end covers the log lines of both
// starts and both shutdowns.
TEST_F(FExportToolFixture, SettingsCarryOverToTheNextRunAndAStartWarnsOfNothing)
{
    AddObject(MakeBox(), FVector(0, 0, 0));
    FToolMessageCapture Log;
    UZVAppExportMeshesTool* First = Begin();
    ASSERT_NE(First, nullptr);
    First->Settings->Format = EZVAppExportMeshesToolFormat::GLB;
    End();
    UZVAppExportMeshesTool* Second = Begin();
    ASSERT_NE(Second, nullptr);
    EXPECT_EQ(Second->Settings->Format, EZVAppExportMeshesToolFormat::GLB) << "the last run's settings";
    End();
    // Looks through Other, which holds the lines without the tool message prefix, and prints the
    // offending line when one matches.
    for (const std::string& Line : Log.Other)
        EXPECT_EQ(Line.find("Keepalive"), std::string::npos) << Line;
}
