// The tool core's import tool on the headless application: choosing and reading files, the
// persistent folder and recent files, accept in one undo step; and the preview mesh built from OBJ
// records under the import options.
#include "ToolCoreImportFixture.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "MeshOpPreviewWithBackgroundCompute.h"
#include "Tools/ImportMesh/ImportMeshOp.h"
#include "UObject/Reflection.h"
#include "ZorvaneIO/OBJReader.h"

#include <set>

BEGIN_OBJECT_CLASS(UToolCoreImportWithPathBuilder, "ZorvaneUEToolCoreTests")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

using UE::Geometry::FDynamicMesh3;

namespace
{
// A quad of side 100 whose one face becomes two triangles. The mtllib line means the material text
// has to be written as chair.mtl beside it.
const char* const TexturedQuadOBJ = "mtllib chair.mtl\n"
                                    "v 0 0 0\nv 100 0 0\nv 100 100 0\nv 0 100 0\n"
                                    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                                    "usemtl Wood\n"
                                    "f 1/1 2/2 3/3 4/4\n";
const char* const WoodMTL = "newmtl Wood\nKd 0.8 0.6 0.4\nmap_Kd wood.png\n";

// A file that cannot be opened reads as empty, so the answer is then false for a non-empty Text.
bool FileContains(const std::filesystem::path& Path, const std::string& Text)
{
    std::ifstream Stream(Path);
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration.
    const std::string Content((std::istreambuf_iterator<char>(Stream)), std::istreambuf_iterator<char>());
    return Content.find(Text) != std::string::npos;
}
} // namespace

TEST_F(FToolCoreImportFixture, OBJWithMaterialsChosenInTheDialogBecomesOneSelectedObjectInOneUndoStep)
{
    WriteFile("chair.mtl", WoodMTL);
    const FString Path = WriteFile("Chair.OBJ", TexturedQuadOBJ);
    // The answer must be in place before Begin, because the dialog is asked while the tool starts.
    Dialog->NextFile = Path;
    UImportMeshTool* Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    EXPECT_EQ(Dialog->LastTitle, "Select File to Import");
    EXPECT_EQ(Dialog->LastFileTypes, "OBJ File (*.obj)|*.obj");
    EXPECT_EQ(Tool->ImportFunctions->CurFileName, "Chair.OBJ") << "the extension test ignores case";
    EXPECT_EQ(Tool->OutputTypeProperties->ActorName, "Chair");
    EXPECT_EQ(Tool->OutputTypeProperties->AssetName, "SM_Chair");
    EXPECT_EQ(UZVPersistentUEToolSettings::GetLastMeshImportFolder(), Folder.string());
    EXPECT_EQ(UZVPersistentUEToolSettings::GetRecentImportedMeshFiles(), std::vector<FString>{Path});

    Tool->TransformOptions->SourceUnits = EImportMeshToolSourceUnits::Meters;
    Tool->TransformOptions->Scale = 2.0;
    ASSERT_TRUE(FramesUntilPreview(Tool));
    // Counted after the options are set and the preview is ready, so the difference below belongs
    // to the accept alone.
    const int32 StepsBefore = NumTransactions();
    ASSERT_TRUE(Tools->AcceptActiveTool());
    EXPECT_EQ(NumTransactions(), StepsBefore + 1);
    EXPECT_EQ(History()->GetTransactions().back().Description.ToString(), "Import Mesh");
    const std::vector<UZVSceneObject*> Objects = Scene->GetAllObjects();
    ASSERT_EQ(Objects.size(), 1u);
    EXPECT_EQ(Scene->GetSelection(), Objects);
    EXPECT_EQ(Objects[0]->GetName().BaseName, "Chair");
    const FDynamicMesh3 Mesh = MeshOf(Cast<UDynamicMeshSO>(Objects[0]));
    EXPECT_EQ(Mesh.TriangleCount(), 2);
    // The quad reaches Y = 100; metres multiply by 100 and the scale by 2, which gives 20000. Y is
    // untouched by the op's default mirror, which negates X.
    EXPECT_DOUBLE_EQ(Mesh.GetBounds().Max.Y, 20000.0) << "metres times a scale of 2";
    EXPECT_TRUE(Mesh.Attributes()->PrimaryUV()->IsSetTriangle(0));
}

TEST_F(FToolCoreImportFixture, AGivenPathIsReadWithoutADialogAndItsRecentEntryIsSaved)
{
    const FString Path = WriteFile("given.obj", TexturedQuadOBJ);
    UImportMeshTool* Tool = BeginWithPath(Path);
    ASSERT_NE(Tool, nullptr);
    EXPECT_EQ(Dialog->OpenCalls, 0);
    EXPECT_TRUE(Tool->CanAccept());
    EXPECT_EQ(GetMutableDefault<UZVPersistentUEToolSettings>()->LastMeshImportFolder, "C:\\") << "a given path leaves the folder";
    EXPECT_EQ(UZVPersistentUEToolSettings::GetRecentImportedMeshFiles(), std::vector<FString>{Path});
    // Checked while the tool is still active, so the entry must be on disk before any accept or
    // cancel.
    EXPECT_TRUE(FileContains(TempDir / "config" / "Qelmark2" / "ZorvaneToolCore.ini", Path)) << "the recent file survives a restart";
    // The tool could be accepted at this point, so the empty scene below comes from the cancel and
    // not from a lack of content.
    Tools->CancelOrCompleteActiveTool(true);
    EXPECT_TRUE(Scene->GetAllObjects().empty()) << "cancel creates nothing";
}

// Runs the three refusals through the same steps: the tool still starts, but it has no file, shows
// no OBJ options, adds no recent entry and creates no object.
TEST_F(FToolCoreImportFixture, FilesThatCannotBeTakenUpLeaveTheToolAsItWas)
{
    struct FCase
    {
        const char* Name;
        const char* Text;
    };
    const FCase Cases[] = {
        {"", ""},                         // the dialog is cancelled
        {"chair.txt", TexturedQuadOBJ},   // not an OBJ file by its extension
        {"missing.obj", nullptr},         // chosen but gone
    };
    for (const FCase& Case : Cases)
    {
        // An empty name gives an empty path, a null Text gives a path in Folder that is never
        // written, and the remaining case writes its file. The name is tested first, so the
        // cancelled case never reaches WriteFile.
        Dialog->NextFile = !*Case.Name ? FString() : Case.Text ? WriteFile(Case.Name, Case.Text) : (Folder / Case.Name).string();
        UImportMeshTool* Tool = Begin();
        ASSERT_NE(Tool, nullptr) << Case.Name;
        // Flipped relative to its present value, so that the watcher sees a real change whatever
        // mode the options start with.
        EImportMeshToolGroupLayerType& GroupMode = Tool->OBJFormatOptions->GroupMode;
        GroupMode = GroupMode == EImportMeshToolGroupLayerType::PerPolygon ? EImportMeshToolGroupLayerType::FromFile
                                                                          : EImportMeshToolGroupLayerType::PerPolygon;
        Tool->OBJFormatOptions->CheckAndUpdateWatched();
        EXPECT_FALSE(Tool->CanAccept()) << Case.Name << ": an option change reads nothing either";
        EXPECT_TRUE(Tool->ImportFunctions->CurFileName.empty()) << Case.Name;
        // Asks for the enabled property sets only, so a count of 0 means the OBJ options are not
        // on show.
        const std::vector<UObject*> Shown = Tool->GetToolProperties(true);
        EXPECT_EQ(std::count(Shown.begin(), Shown.end(), Tool->OBJFormatOptions.Get()), 0) << Case.Name;
        EXPECT_TRUE(UZVPersistentUEToolSettings::GetRecentImportedMeshFiles().empty()) << Case.Name;
        Tools->AcceptActiveTool();
        // Ends the tool that the accept left without a result, before the next case begins
        // another.
        Tools->CancelOrCompleteActiveTool(true);
        EXPECT_TRUE(Scene->GetAllObjects().empty()) << Case.Name;
    }
}

TEST_F(FToolCoreImportFixture, AcceptWithAnEmptyNameCreatesAMeshNamedMesh)
{
    UImportMeshTool* Tool = BeginWithPath(WriteFile("named.obj", TexturedQuadOBJ));
    ASSERT_NE(Tool, nullptr);
    Tool->OutputTypeProperties->ActorName.clear();
    // Unlike the dialog test, no frames are run first, so the accept itself has to see the
    // computation through.
    ASSERT_TRUE(Tools->AcceptActiveTool()) << "the accept waits for the preview";
    ASSERT_EQ(Scene->GetAllObjects().size(), 1u);
    EXPECT_EQ(Scene->GetAllObjects()[0]->GetName().BaseName, "Mesh");
}

// ---- The preview mesh -------------------------------------------------------------------------

class ImportMeshOpTest : public ::testing::Test
{
protected:
    // Takes OBJ text through a real file, the reader and the op, so the tests cover the records as
    // the reader makes them. Configure runs last before the mesh is generated and may override any
    // default of the op; when empty, the defaults stand.
    FDynamicMesh3 Build(const std::string& Text, const std::function<void(FImportMeshOp&)>& Configure = {})
    {
        // The process id keeps test processes that run at the same time off each other's file;
        // calls within one process reuse the path in turn.
        const std::filesystem::path Path = std::filesystem::temp_directory_path() / ("toolcore_import_op_" + std::to_string(::getpid()) + ".obj");
        // The temporary stream closes at the end of this statement, so the text is flushed before
        // the reader opens the file.
        std::ofstream(Path) << Text;
        auto Content = std::make_shared<FImportMeshContent>();
        // EXPECT and not ASSERT, since a fatal assertion returns without a value and cannot be
        // used in a function that returns a mesh.
        EXPECT_TRUE(ZV::ReadOBJFile(Path.string(), Content->OBJData, ZV::OBJReadOptions{true, true, true, true}));
        std::filesystem::remove(Path);
        FImportMeshOp Op;
        Op.Content = Content;
        if (Configure) Configure(Op);
        FDynamicMesh3 Mesh;
        EXPECT_TRUE(Op.GenerateMesh(Mesh, nullptr));
        return Mesh;
    }
    static std::set<int32> GroupsOf(const FDynamicMesh3& Mesh)
    {
        std::set<int32> Groups;
        for (int32 Tid : Mesh.TriangleIndicesItr()) Groups.insert(Mesh.GetTriangleGroup(Tid));
        return Groups;
    }
};

TEST_F(ImportMeshOpTest, TransformOptionsMoveTheVerticesAsAsked)
{
    const std::string Triangle = "v 1 2 3\nv 0 1 0\nv 4 2 3\nf 1 2 3\n";
    struct FCase
    {
        const char* Label;
        std::function<void(FImportMeshOp&)> Configure;
        FVector3d Vertex0, Vertex1;
    };
    // Every row but the first switches off the default mirror and invert, so that one option acts
    // alone. The bounds run over X 0..4, Y 1..2 and Z 0..3: the base pivot subtracts (2, 1.5, 0)
    // and the centre pivot (2, 1.5, 1.5), so vertex (1, 2, 3) goes to (-1, 0.5, 3) or (-1, 0.5,
    // 1.5). Y up to Z up maps (x, y, z) to (x, -z, y).
    const FCase Cases[] = {
        {"defaults mirror X", {}, {-1, 2, 3}, {0, 1, 0}},
        {"unit scale", [](FImportMeshOp& Op) { Op.UnitScale = 200.0; Op.HandedMode = 0; Op.bInvert = false; }, {200, 400, 600}, {0, 200, 0}},
        {"Y up to Z up", [](FImportMeshOp& Op) { Op.UpMode = 1; Op.HandedMode = 0; Op.bInvert = false; }, {1, -3, 2}, {0, 0, 1}},
        {"pivot at the base", [](FImportMeshOp& Op) { Op.PivotMode = 2; Op.HandedMode = 0; Op.bInvert = false; }, {-1, 0.5, 3}, {-2, -0.5, 0}},
        {"pivot at the centre", [](FImportMeshOp& Op) { Op.PivotMode = 1; Op.HandedMode = 0; Op.bInvert = false; }, {-1, 0.5, 1.5}, {-2, -0.5, -1.5}},
    };
    for (const FCase& Case : Cases)
    {
        const FDynamicMesh3 Mesh = Build(Triangle, Case.Configure);
        EXPECT_TRUE(Mesh.GetVertex(0).Equals(Case.Vertex0, 1e-9)) << Case.Label;
        EXPECT_TRUE(Mesh.GetVertex(1).Equals(Case.Vertex1, 1e-9)) << Case.Label;
    }
}

// Mirroring and inverting each reverse the winding once. Both on (the defaults) or both off keep
// the file's order; just one of them reverses it.
TEST_F(ImportMeshOpTest, OrientationReversesOnlyWhenInvertAndMirrorDisagree)
{
    const std::string Triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    // OBJ indices start at 1 and mesh ids at 0, so "f 1 2 3" is (0, 1, 2).
    const UE::Geometry::FIndex3i FileOrder(0, 1, 2);
    EXPECT_TRUE(FileOrder == Build(Triangle).GetTriangle(0)) << "defaults: invert and mirror cancel";
    EXPECT_FALSE(FileOrder == Build(Triangle, [](FImportMeshOp& Op) { Op.bInvert = false; }).GetTriangle(0));
    EXPECT_FALSE(FileOrder == Build(Triangle, [](FImportMeshOp& Op) { Op.HandedMode = 0; }).GetTriangle(0));
    EXPECT_TRUE(FileOrder == Build(Triangle, [](FImportMeshOp& Op) { Op.HandedMode = 0; Op.bInvert = false; }).GetTriangle(0));
}

TEST_F(ImportMeshOpTest, FileAttributesAreTakenOnlyWhenUsable)
{
    // 3 positions and 2 colours: no colours at all.
    const FDynamicMesh3 FewColours = Build("v 0 0 0 1 0 0\nv 1 0 0 0 1 0\nv 0 1 0\nf 1 2 3\n");
    // Colours need one per position; the two given here are not applied even to the vertices that
    // have them.
    EXPECT_FALSE(FewColours.Attributes()->HasPrimaryColors());

    // A file without normals gets computed ones, facing +Z for this triangle (after the mirror, whose
    // winding the default invert restores).
    const FDynamicMesh3 NoNormals = Build("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    ASSERT_TRUE(NoNormals.HasVertexNormals());
    EXPECT_NEAR(std::abs(NoNormals.GetVertexNormal(0).Z), 1.0, 1e-6);

    // The quad's second triangle (0, 2, 3) repeats the file's first face, so the mesh refuses it; the
    // quad's first triangle keeps its normals and UVs.
    const FDynamicMesh3 Quad = Build("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                                     "vn 0 0 1\nvt 0 0\nvt 1 0\nvt 1 1\n"
                                     "f 1/1/1 3/3/1 4/1/1\n"
                                     "f 1/1/1 2/2/1 3/3/1 4/1/1\n");
    // One triangle from the first face, plus (0, 1, 2) from the quad.
    EXPECT_EQ(Quad.TriangleCount(), 2);
    for (int32 Tid : Quad.TriangleIndicesItr())
    {
        // A refused triangle must not shift the attributes of those around it, so both survivors
        // are checked for normals and UVs.
        EXPECT_TRUE(Quad.Attributes()->PrimaryNormals()->IsSetTriangle(Tid));
        EXPECT_TRUE(Quad.Attributes()->PrimaryUV()->IsSetTriangle(Tid));
    }
}

TEST_F(ImportMeshOpTest, GroupModesNumberFacesAndRegions)
{
    // Seven positions in one file group: the first triangle stands alone, the last two share the
    // edge 5-6, and the face naming position 99 is skipped. Since the file has a single group, two
    // groups can only come from connectivity.
    const std::string TwoIslands = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 5 0 0\nv 6 0 0\nv 5 1 0\nv 6 1 0\n"
                                   "g A\nf 1 2 3\nf 1 2 99\nf 4 5 6\nf 5 7 6\n";
    // Counting the skipped face would give 0, 2, 3 instead.
    EXPECT_EQ(GroupsOf(Build(TwoIslands, [](FImportMeshOp& Op) { Op.GroupMode = 1; })), (std::set<int32>{0, 1, 2}))
        << "per polygon numbers on without a gap after the skipped face";
    const FDynamicMesh3 Components = Build(TwoIslands, [](FImportMeshOp& Op) { Op.GroupMode = 2; });
    const FDynamicMesh3 Islands = Build(TwoIslands, [](FImportMeshOp& Op) { Op.GroupMode = 3; });
    EXPECT_EQ(GroupsOf(Components).size(), 2u);
    for (int32 Tid : Components.TriangleIndicesItr())
    {
        // Compares the group numbers themselves, so both modes must also number the regions in the
        // same order.
        EXPECT_EQ(Components.GetTriangleGroup(Tid), Islands.GetTriangleGroup(Tid)) << "without UVs, islands are components";
    }
}
