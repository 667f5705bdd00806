// The tool core's export tool on the headless application: per-object naming, combined files,
// presets, STL refusal, missing folders, polygroup faults and the hook's events.
#include "ToolCoreExportFixture.h"

#include "Tools/ExportMeshFiles.h"
#include "ZVPersistentUEToolSettings.h"
#include "ZorvaneIO/OBJReader.h"

#include <algorithm>

using namespace ExportMeshTest;

namespace
{
// Most tests here start the export tool on scene objects, script the answers of the file dialogs,
// trigger an export and read the written files back, so they check the geometry on disk as well as
// the messages. A run goes BeginOn, settings, dialog answer, export, checks, End. The dialogs
// record what they were asked and the hook records the events, which lets a test prove that
// something did not happen. ReadOBJ reports a failed read as a test failure but still returns its
// data, so callers go on with whatever was read.
ZV::OBJFormatData ReadOBJ(const FString& Path)
{
    ZV::OBJFormatData Data;
    EXPECT_TRUE(ZV::ReadOBJFile(Path, Data, ZV::OBJReadOptions())) << Path;
    return Data;
}

// Compares whole strings, so a message counts only when its text matches exactly; its place in the
// list does not matter.
int32 CountOf(const std::vector<std::string>& Texts, const std::string& Text)
{
    return int32(std::count(Texts.begin(), Texts.end(), Text));
}

// Has to match the exporter's message word for word, because CountOf finds no partial matches.
const std::string FacesWarning = "Some faces in the source mesh may be modified or missing in the output";
} // namespace

TEST(ExportMeshFilesTest, UniquePathsNumberClashesIgnoringCaseAndSkipFreeSlots)
{
    struct FCase
    {
        std::vector<FString> Taken;
        const char* Name;
        const char* Expected;
    };
    // Numbering starts at 1 and goes up until a path is free, so with Cube.obj and Cube_1.obj
    // taken the result is Cube_2.obj. A clash is found regardless of case, but the result keeps
    // the case of the requested name. Empty entries clash with nothing.
    const FCase Cases[] = {
        {{}, "Cube", "/out/Cube.obj"},
        {{"/out/Cube.obj"}, "Cube", "/out/Cube_1.obj"},
        {{"/out/Cube.obj", "/out/Cube_1.obj"}, "Cube", "/out/Cube_2.obj"},
        {{"/out/Cube.obj"}, "cube", "/out/cube_1.obj"},
        {{"", "/out/Part.obj", ""}, "Part", "/out/Part_1.obj"},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(MakeUniqueExportPath(Case.Taken, "/out", Case.Name, ".obj"), Case.Expected) << Case.Name;
    }
}

TEST_F(FToolCoreExportFixture, ExportToFolderNamesOneFilePerObject)
{
    UDynamicMeshSO* First = AddObject(MakeBox(), FVector(0, 0, 0));
    UDynamicMeshSO* Second = AddObject(MakeBox(), FVector(300, 0, 0));
    const std::string Component = First->GetMeshComponent()->GetName();
    struct FCase
    {
        bool bNameFromActor;
        bool bAddComponentName;
        const char* BaseName;
        std::vector<std::string> Expected;
    };
    // The last two rows give both objects the same base name, so the second file gets the suffix
    // _1; an empty base name falls back to "Mesh".
    const FCase Cases[] = {
        {true, false, "", {ActorName(First) + ".obj", ActorName(Second) + ".obj"}},
        {true, true, "", {ActorName(First) + "_" + Component + ".obj", ActorName(Second) + "_" + Second->GetMeshComponent()->GetName() + ".obj"}},
        {false, false, "Part", {"Part.obj", "Part_1.obj"}},
        {false, false, "", {"Mesh.obj", "Mesh_1.obj"}},
    };
    // One tool serves all the cases, so each case has to set all three naming options again.
    UZVExportMeshesTool* Tool = BeginOn({First, Second});
    ASSERT_NE(Tool, nullptr);
    EXPECT_EQ(Tool->Settings->NumTargetObjects, 2);
    EXPECT_EQ(Hook->Setups, 1);
    // The trailing slash is deliberate: the stored folder is compared without it at the end.
    Dialogs->Folder = ExportDir.string() + "/";
    for (const FCase& Case : Cases)
    {
        // The folder is emptied for each case, or files of the previous case would show up in
        // ExportedFiles.
        std::filesystem::remove_all(ExportDir);
        std::filesystem::create_directories(ExportDir);
        Tool->Settings->bNameFromActor = Case.bNameFromActor;
        Tool->Settings->bAddComponentName = Case.bAddComponentName;
        Tool->Settings->BaseName = Case.BaseName;
        // The lower-case command still starts the export; the combined test sends its command in
        // mixed case.
        Tool->OnExportButton("exporttofolder");
        std::vector<std::string> Expected = Case.Expected;
        // Only the copy is sorted for the comparison. Case.Expected keeps the object order, so its
        // entry 0 is still the first object's file.
        std::sort(Expected.begin(), Expected.end());
        EXPECT_EQ(ExportedFiles(), Expected) << Case.BaseName;
        // A box has six faces of two triangles each, hence 12.
        EXPECT_EQ(int32(ReadOBJ(ExportPath(Case.Expected[0])).Triangles.size()), 12);
    }
    EXPECT_EQ(Dialogs->Asked.back().Title, "Select Output Folder...");
    EXPECT_EQ(UZVPersistentUEToolSettings::GetLastMeshExportFolder(), ExportDir.string()) << "stored without the trailing slash";
    End();
    EXPECT_EQ(Hook->Shutdowns, 1);
}

TEST_F(FToolCoreExportFixture, CombinedExportsAreInWorldSpaceAndOneObjectKeepsItsFrame)
{
    UDynamicMeshSO* Far = AddObject(MakeBareSquare(10.0), FVector(1000, 0, 0));
    UDynamicMeshSO* Near = AddObject(MakeBareSquare(10.0), FVector(0, 0, 0));
    // Starts below any real coordinate, so a file without vertices yields -1e30 and fails the
    // comparison.
    const auto MaxX = [](const FString& Path) {
        double Max = -1e30;
        for (const auto& Position : ReadOBJ(Path).Positions) Max = std::max(Max, Position.x);
        return Max;
    };
    UZVExportMeshesTool* Tool = BeginOn({Far, Near});
    ASSERT_NE(Tool, nullptr);
    // Changing the handedness would negate x, and the largest x would no longer show where the far
    // square lies.
    Tool->Settings->HandedTransform = EExportMeshHandedMode::Unmodified;
    FToolMessageCapture Capture;

    Dialogs->File = ExportPath("both.obj");
    Tool->OnExportButton("ExportToFile");
    EXPECT_EQ(Dialogs->Asked.back().DefaultFile, "mesh.obj");
    EXPECT_EQ(Dialogs->Asked.back().FileTypes, "OBJ File (*.obj)|*.obj");
    // The far square reaches x = 10 in its own frame and stands at 1000, so 1010 proves that its
    // transform was applied, although the test has not set bWorldSpace.
    EXPECT_DOUBLE_EQ(MaxX(ExportPath("both.obj")), 1010.0);
    EXPECT_EQ(ReadOBJ(ExportPath("both.obj")).Triangles.size(), 4u);
    EXPECT_EQ(Capture.Messages.back(), "Exported 2 meshes combined into " + ExportPath("both.obj"));

    Tool->Settings->bCombineInputs = true;
    Dialogs->Folder = ExportDir.string();
    Tool->ExportToFolder();
    // The combined folder export adds a single file; both.obj is left over from the export before.
    // Capitals sort ahead of small letters.
    EXPECT_EQ(ExportedFiles(), (std::vector<std::string>{"CombinedMesh.obj", "both.obj"}));
    End();

    UZVExportMeshesTool* Single = BeginOn({Far});
    ASSERT_NE(Single, nullptr);
    // Set again for the new tool, so that the x checks do not rest on settings carried over from
    // the earlier run.
    Single->Settings->HandedTransform = EExportMeshHandedMode::Unmodified;
    Dialogs->File = ExportPath("far.obj");
    Single->ExportToFile();
    EXPECT_DOUBLE_EQ(MaxX(ExportPath("far.obj")), 10.0) << "one object keeps its local frame";
    Single->Settings->bWorldSpace = true;
    Single->ExportToFile();
    // The second export replaces far.obj, so this reads the new file: 1000 + 10.
    EXPECT_DOUBLE_EQ(MaxX(ExportPath("far.obj")), 1010.0);
    End();
}

TEST_F(FToolCoreExportFixture, PresetsSetTheAxesAndTheFileFollowsThem)
{
    UE::Geometry::FDynamicMesh3 Triangle;
    // Three different coordinates make a swapped axis or a changed sign visible in the written
    // vertex.
    Triangle.AppendVertex(FVector3d(1, 2, 3));
    Triangle.AppendVertex(FVector3d(5, 2, 3));
    Triangle.AppendVertex(FVector3d(1, 6, 3));
    Triangle.AppendTriangle(0, 1, 2);
    UZVExportMeshesTool* Tool = BeginOn({AddObject(Triangle, FVector(0, 0, 0))});
    ASSERT_NE(Tool, nullptr);
    struct FCase
    {
        const char* Command;
        EExportMeshToolUpMode Up;
        EExportMeshHandedMode Handed;
        ZV::Vector3d FirstVertex;
    };
    // The up-axis change takes (1, 2, 3) to (1, 3, -2), and the handedness change negates x. The
    // first row does both and gives (-1, 3, -2); each of the others does one. The commands vary in
    // letter case because the match ignores it.
    const FCase Cases[] = {
        {"Maya", EExportMeshToolUpMode::ZUpToYUp, EExportMeshHandedMode::LHStoRHS, {-1, 3, -2}},
        {"max", EExportMeshToolUpMode::Unmodified, EExportMeshHandedMode::LHStoRHS, {-1, 2, 3}},
        {"ZBRUSH", EExportMeshToolUpMode::ZUpToYUp, EExportMeshHandedMode::Unmodified, {1, 3, -2}},
    };
    Tool->Settings->Units = EExportMeshDestUnits::Meters;
    // Cancels the unit change: 1 centimetre becomes 0.01 metres, and times 100 is 1 again, so the
    // expected vertices keep their size.
    Tool->Settings->Scale = 100.0;
    for (const FCase& Case : Cases)
    {
        Tool->PresetButtonsTarget->OnAction(Case.Command);
        EXPECT_EQ(Tool->Settings->UpTransform, Case.Up) << Case.Command;
        EXPECT_EQ(Tool->Settings->HandedTransform, Case.Handed) << Case.Command;
        EXPECT_EQ(Tool->Settings->Units, EExportMeshDestUnits::Meters) << "presets leave the units";
        Dialogs->File = ExportPath("tri.obj");
        Tool->ExportToFile();
        const ZV::OBJFormatData Written = ReadOBJ(ExportPath("tri.obj"));
        ASSERT_EQ(Written.Positions.size(), 3u) << Case.Command;
        const ZV::Vector3d P = Written.Positions[0];
        // The tolerance absorbs rounding from the scaling and from the text format.
        EXPECT_NEAR(P.x, Case.FirstVertex.x, 1e-5) << Case.Command;
        EXPECT_NEAR(P.y, Case.FirstVertex.y, 1e-5) << Case.Command;
        EXPECT_NEAR(P.z, Case.FirstVertex.z, 1e-5) << Case.Command;
    }
    End();
}

TEST_F(FToolCoreExportFixture, STLIsRefusedWithTwoErrorsAndWritesNothing)
{
    UDynamicMeshSO* Box = AddObject(MakeBox(), FVector(0, 0, 0));
    UZVExportMeshesTool* Tool = BeginOn({Box});
    ASSERT_NE(Tool, nullptr);
    Tool->Settings->Format = EZVExportMeshesToolFormat::STL;
    // Assigning Format in code notifies nobody; this call makes the property watchers compare
    // values and run, which hides the OBJ options.
    Tool->Settings->CheckAndUpdateWatched();
    // Passing true asks for the enabled property sets only, so a hidden set is missing from the
    // list.
    const std::vector<UObject*> Shown = Tool->GetToolProperties(true);
    EXPECT_EQ(std::count(Shown.begin(), Shown.end(), Tool->OBJSettings.Get()), 0) << "no OBJ options for STL";
    FToolMessageCapture Capture;

    Dialogs->File = ExportPath("mesh.stl");
    Tool->ExportToFile();
    EXPECT_EQ(Dialogs->Asked.back().DefaultFile, "mesh.stl");
    EXPECT_EQ(Dialogs->Asked.back().FileTypes, "STL File (*.stl)|*.stl");
    // The cause comes first, then the failure with its path. The folder export below names the
    // actor and component in place of "Mesh".
    EXPECT_EQ(LastExportTexts(), (std::vector<std::string>{"STL format not yet supported",
                                                           "Failed to write Mesh to Path " + ExportPath("mesh.stl")}));

    Dialogs->Folder = ExportDir.string();
    Tool->ExportToFolder();
    const std::string Path = ExportPath(ActorName(Box) + ".stl");
    EXPECT_EQ(LastExportTexts(), (std::vector<std::string>{"STL format not yet supported",
                                                           "Failed to write Actor " + ActorName(Box) + " Component " +
                                                               Box->GetMeshComponent()->GetName() + " to Path " + Path}));
    EXPECT_TRUE(ExportedFiles().empty());
    // rfind with position 0 tests only the start of the text, so this looks for success messages,
    // which begin with "Exported".
    EXPECT_TRUE(std::none_of(Capture.Messages.begin(), Capture.Messages.end(),
                             [](const std::string& Text) { return Text.rfind("Exported", 0) == 0; }));
    End();
}

TEST_F(FToolCoreExportFixture, CancelledDialogsAndMissingFoldersExportNothing)
{
    UZVExportMeshesTool* Tool = BeginOn({AddObject(MakeBox(), FVector(0, 0, 0))});
    ASSERT_NE(Tool, nullptr);
    FToolMessageCapture Capture;
    const FString FolderBefore = UZVPersistentUEToolSettings::GetLastMeshExportFolder();
    // The test has given the dialogs no folder or file yet, so both calls count as cancelled: each
    // dialog is asked once and no export event follows.
    Tool->ExportToFolder();
    Tool->ExportToFile();
    EXPECT_EQ(Dialogs->Asked.size(), 2u);
    EXPECT_TRUE(Hook->Exports.empty());
    // A cancelled dialog must not overwrite the remembered folder.
    EXPECT_EQ(UZVPersistentUEToolSettings::GetLastMeshExportFolder(), FolderBefore);

    Tool->Settings->bSelectFolderOnExport = false;
    Tool->Settings->PathStruct.Path = ExportPath("nowhere");
    Tool->ExportToFolder();
    EXPECT_EQ(Dialogs->Asked.size(), 2u) << "no dialog when the folder comes from the settings";
    EXPECT_TRUE(Hook->Exports.empty());
    // The missing folder is reported twice in different words, once among the captured messages
    // and once in the other output.
    EXPECT_EQ(CountOf(Capture.Messages, "Folder " + ExportPath("nowhere") + " does not exist"), 1);
    EXPECT_EQ(CountOf(Capture.Other, "ZVExportMeshesTool:: Tried to export to path " + ExportPath("nowhere") + " which does not exist"), 1);
    EXPECT_TRUE(ExportedFiles().empty());

    // The same tool then exports to an existing folder, so the failed attempt leaves it usable.
    Tool->Settings->PathStruct.Path = ExportDir.string();
    Tool->ExportToFolder();
    EXPECT_EQ(Hook->Exports.size(), 1u);
    EXPECT_EQ(ExportedFiles().size(), 1u);
    End();
}

TEST_F(FToolCoreExportFixture, APolygroupFaceWithAHoleFailsOnlyItsOwnFile)
{
    UDynamicMeshSO* Ring = AddObject(MakeRingInOneGroup(), FVector(0, 0, 0));
    UDynamicMeshSO* Box = AddObject(MakeBox(), FVector(300, 0, 0));
    UZVExportMeshesTool* Tool = BeginOn({Ring, Box});
    ASSERT_NE(Tool, nullptr);
    // Each polygroup is written as one polygon. The ring's single group has a hole, which one
    // outline cannot describe, while each box face is a plain loop.
    Tool->OBJSettings->Faces = EZVExportMeshesToolTopologyMode::GroupsAsPolygons;
    Dialogs->Folder = ExportDir.string();
    Tool->ExportToFolder();
    EXPECT_EQ(ExportedFiles(), std::vector<std::string>{ActorName(Box) + ".obj"}) << "no file without geometry";
    // The two triangles of a box face merge into one quad, so 12 triangles become 6 quads.
    EXPECT_EQ(ReadOBJ(ExportPath(ActorName(Box) + ".obj")).Quads.size(), 6u) << "one polygon per box face";
    const std::vector<std::string> Texts = LastExportTexts();
    // One event covers both objects, so a count of 1 means that only the ring raised the warning.
    EXPECT_EQ(CountOf(Texts, FacesWarning), 1) << "the box's faces were all kept";
    EXPECT_EQ(CountOf(Texts, "Failed to write Actor " + ActorName(Ring) + " Component " + Ring->GetMeshComponent()->GetName() +
                                 " to Path " + ExportPath(ActorName(Ring) + ".obj")),
              1);
    // Stops the test here if the list is empty, because front() needs at least one element.
    ASSERT_FALSE(Hook->Exports.back().empty());
    EXPECT_EQ(Hook->Exports.back().front().Severity, ZV::ResultMessage::Error) << "sorted by severity";
    End();
}
