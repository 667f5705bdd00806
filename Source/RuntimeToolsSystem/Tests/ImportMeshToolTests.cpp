// The "Import Mesh" tool end to end on the headless application: unattended and interactive imports
// of OBJ (with materials and a texture, also when named relative to the current folder), binary STL
// and GLB files, refused files, and an accept right after an option change.

#include "ImportMeshTestFixture.h"

#include "MeshOpPreviewWithBackgroundCompute.h"
#include "MeshScene/ZVMaterial.h"
#include "ZVPersistentUEToolSettings.h"

#include <fstream>
#include <functional>

using ImportMeshToolTest = FImportMeshFixture;

TEST_F(ImportMeshToolTest, UnattendedOBJImportMakesOneSelectedObjectWithItsMaterialsInOneUndoStep)
{
    const FString File = DataFile("crate/crate.obj");
    // Kept for the check near the end: importing a given path must leave the remembered dialog
    // folder as it was.
    const FString FolderBefore = UZVPersistentUEToolSettings::GetLastMeshImportFolder();
    const int32 TransactionsBefore = NumTransactions();
    UDynamicMeshSO* Object = ImportUnattended(File);
    ASSERT_NE(Object, nullptr);
    EXPECT_EQ(Dialog->OpenCalls, 0);
    EXPECT_EQ(Object->GetName().BaseName, "crate");
    EXPECT_EQ(Scene->GetSelection(), std::vector<UZVSceneObject*>{Object});
    // Creating the object, selecting it and giving it materials share one transaction, which is
    // why the single Undo at the end empties the scene.
    ASSERT_EQ(NumTransactions(), TransactionsBefore + 1);
    EXPECT_EQ(Tools->GetSceneHistory()->GetTransactions().back().Description.ToString(), "Import Mesh");

    const UE::Geometry::FDynamicMesh3 Mesh = MeshOf(Object);
    EXPECT_EQ(Mesh.TriangleCount(), 12);
    // The top of a 100-unit crate around the origin lies at 50. Had the file been taken as metres,
    // it would lie at 5000.
    EXPECT_NEAR(Mesh.GetBounds().Max.Z, 50.0, 1e-9) << "a 100-unit file stays in centimetres";

    UZVMaterialSet* Set = Object->GetMaterialSet();
    ASSERT_NE(Set, nullptr);
    ASSERT_EQ(Set->Materials.size(), 2u);
    EXPECT_EQ(Set->Materials[0]->Name, "Metal");
    EXPECT_EQ(Set->Materials[0]->BaseColorImage.SizeX, 0);
    UZVMaterial* Wood = Set->Materials[1];
    EXPECT_EQ(Wood->Name, "Wood");
    EXPECT_FLOAT_EQ(Wood->Roughness, 0.2f);
    EXPECT_FLOAT_EQ(Wood->Metallic, 1.0f);
    EXPECT_EQ(Wood->BaseColorImage.SizeX, 4) << "map_Kd is read from the folder beside the library";

    EXPECT_EQ(UZVPersistentUEToolSettings::GetRecentImportedMeshFiles().front(), File);
    // Saved with the import of a given path, so it survives a restart.
    UZVPersistentUEToolSettings* Settings = GetMutableDefault<UZVPersistentUEToolSettings>();
    // Emptying the list in memory first means that the entry found after LoadConfig can only come
    // from the saved configuration.
    Settings->RecentImportedMeshFiles.clear();
    Settings->LoadConfig();
    EXPECT_EQ(UZVPersistentUEToolSettings::GetRecentImportedMeshFiles().front(), File);
    EXPECT_EQ(UZVPersistentUEToolSettings::GetLastMeshImportFolder(), FolderBefore);
    Actor->Undo();
    EXPECT_EQ(Scene->GetNumObjects(), 0);
}

TEST_F(ImportMeshToolTest, BinarySTLIsWeldedIntoOneClosedObjectWithoutMaterials)
{
    UDynamicMeshSO* Object = ImportUnattended(DataFile("block.stl"));
    ASSERT_NE(Object, nullptr);
    const UE::Geometry::FDynamicMesh3 Mesh = MeshOf(Object);
    EXPECT_EQ(Mesh.TriangleCount(), 12);
    // The file stores three corners for each of its 12 facets, 36 in all; the weld brings them
    // down to the 8 corners of the block.
    EXPECT_EQ(Mesh.VertexCount(), 8);
    EXPECT_TRUE(Mesh.IsClosed());
    EXPECT_EQ(Object->GetMaterialSet(), nullptr);
}

TEST_F(ImportMeshToolTest, GLBIsTurnedZUpAndLeftHandedInCentimetresWithItsEmbeddedTexture)
{
    UDynamicMeshSO* Object = ImportUnattended(DataFile("box.glb"));
    ASSERT_NE(Object, nullptr);
    const UE::Geometry::FAxisAlignedBox3d Bounds = MeshOf(Object).GetBounds();
    // A half-metre cube whose node stands 1 m up the file's Y axis.
    EXPECT_NEAR(Bounds.Min.Z, 50.0, 1e-4);
    EXPECT_NEAR(Bounds.Max.Z, 150.0, 1e-4);
    EXPECT_NEAR(Bounds.Max.X, 50.0, 1e-4);
    EXPECT_EQ(MeshOf(Object).VertexCount(), 8);

    UZVMaterialSet* Set = Object->GetMaterialSet();
    ASSERT_NE(Set, nullptr);
    ASSERT_EQ(Set->Materials.size(), 1u);
    EXPECT_EQ(Set->Materials[0]->Name, "Green");
    // glTF defines both factors as 1 when they are left out.
    EXPECT_FLOAT_EQ(Set->Materials[0]->Metallic, 1.0f) << "pbrMetallicRoughness without factors";
    EXPECT_FLOAT_EQ(Set->Materials[0]->Roughness, 1.0f);
    EXPECT_EQ(Set->Materials[0]->BaseColorImage.SizeX, 2);

    // The values a glTF file forces are kept for the next run of the tool.
    ASSERT_NE(StartImport("", true), nullptr);
    // Tool can still be read after the tool has ended, since the fixture keeps its pointer until
    // TearDown. No file was loaded in this run, so the options checked below were carried over
    // from the GLB import.
    ASSERT_TRUE(FramesUntilToolEnds()) << "the dialog is cancelled";
    const UZVAppImportMeshTool_TransformOptions* Options = Tool->TransformOptions;
    EXPECT_EQ(Options->UpTransform, EZVAppImportMeshUpMode::YUpToZUp);
    EXPECT_EQ(Options->SourceUnits, EZVAppImportMeshSourceUnits::Meters);
}

TEST_F(ImportMeshToolTest, InteractiveImportAsksForAFileAndWaitsForTheUser)
{
    const FString File = DataFile("block.stl");
    Dialog->NextFile = File;
    ASSERT_NE(StartImport("", true), nullptr);
    // Before the first preview there is nothing to accept, and asking returns at once.
    EXPECT_FALSE(Tool->CanAccept());
    // No frame has run since the start, so no preview exists yet; the accept has to fail at once
    // rather than wait for one.
    EXPECT_FALSE(Tools->AcceptActiveTool());
    EXPECT_EQ(Dialog->OpenCalls, 1);
    EXPECT_EQ(Dialog->LastTitle, "Select File to Import");
    EXPECT_NE(Dialog->LastFileTypes.find("*.obj;*.stl;*.gltf;*.glb"), FString::npos);
    ASSERT_TRUE(FramesUntilAcceptable());
    // A few more frames give a wrongly unattended import the chance to accept itself.
    for (int32 I = 0; I < 5; ++I) Frame();
    EXPECT_TRUE(Tools->HaveActiveTool()) << "no accept without the user";
    // rfind with position 0 tests for a prefix, so a trailing separator on the stored folder does
    // not matter.
    EXPECT_EQ(UZVPersistentUEToolSettings::GetLastMeshImportFolder().rfind(FString(QELMARK_TEST_DATA_DIR) + "/Import", 0), 0u);
    ASSERT_TRUE(Tools->AcceptActiveTool());
    EXPECT_EQ(Scene->GetNumObjects(), 1);
}

TEST_F(ImportMeshToolTest, AFolderLeftForTheToolIsNoFileAndTheRequestIsDropped)
{
    // A folder with a mesh extension passes a plain existence check and a check of the extension;
    // only a test for a regular file turns it down.
    std::filesystem::create_directories(TempDir / "meshes.obj");
    ASSERT_NE(StartImport((TempDir / "meshes.obj").string(), true), nullptr);
    EXPECT_EQ(Dialog->OpenCalls, 1) << "the tool asks for a file instead";
    // The pending path is a global, so a value left behind would be picked up by the next start of
    // the tool.
    EXPECT_TRUE(PendingImportFilePath.empty());
}

TEST_F(ImportMeshToolTest, CancellingTheDialogCancelsTheToolAndCreatesNothing)
{
    ASSERT_NE(StartImport("", true), nullptr);
    // The tool still starts after a cancelled dialog and ends during the following frames, hence
    // the non-null start above.
    EXPECT_TRUE(FramesUntilToolEnds());
    EXPECT_EQ(Scene->GetNumObjects(), 0);
    EXPECT_FALSE(Tool->CanAccept());
}

TEST_F(ImportMeshToolTest, SmallCentimetreFilesComeInAsMetresAndThePanelShowsIt)
{
    const std::filesystem::path File = TempDir / "Chair.OBJ";
    // A tetrahedron only 3 units wide, small enough to be taken as metres. The upper-case
    // extension must be recognised as well.
    std::ofstream(File) << "v 0 0 0\nv 3 0 0\nv 0 3 0\nv 0 0 3\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n";
    ASSERT_NE(StartImport(File.string(), true), nullptr);
    ASSERT_TRUE(FramesUntilAcceptable());
    // The detected unit is written back into the option, so the panel shows what is applied: 3 m
    // become 300 cm.
    EXPECT_EQ(Tool->TransformOptions->SourceUnits, EZVAppImportMeshSourceUnits::Meters);
    ASSERT_TRUE(Tools->AcceptActiveTool());
    ASSERT_EQ(Scene->GetNumObjects(), 1);
    UDynamicMeshSO* Object = Cast<UDynamicMeshSO>(Scene->GetAllObjects()[0]);
    EXPECT_EQ(Object->GetName().BaseName, "Chair");
    EXPECT_NEAR(MeshOf(Object).GetBounds().Max.Y, 300.0, 1e-9);
}

TEST_F(ImportMeshToolTest, BrokenFilesAreRefusedWithAMessageAndLeaveNoTrace)
{
    struct FCase
    {
        const char* Name;
        std::string Bytes;
    };
    // A binary STL has an 80-byte header, a little-endian facet count and 50 bytes per facet. The
    // count here is 0x64 = 100, but the data of only one facet follows. The explicit length of 4
    // keeps the zero bytes of the count in the string.
    std::string TruncatedSTL(80, ' ');
    TruncatedSTL += std::string("\x64\x00\x00\x00", 4) + std::string(50, '\0');
    // Some cases parse and fail only later: nomesh.gltf has a scene and a node but no mesh, and
    // lines.obj has no faces. In allbad.obj both faces point outside the three vertices, 99 past
    // the end and -5 before the start.
    const FCase Cases[] = {
        {"truncated.stl", TruncatedSTL},
        {"badmagic.glb", "glTX\x02\x00\x00\x00garbage"},
        {"notjson.gltf", "{ \"asset\": "},
        {"nomesh.gltf", "{\"asset\":{\"version\":\"2.0\"},\"nodes\":[{}],\"scenes\":[{\"nodes\":[0]}]}"},
        {"lines.obj", "v 0 0 0\nv 1 0 0\nl 1 2\n"},
        {"allbad.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 99\nf -5 1 2\n"},
        {"mesh.fbx", "Kaydara FBX Binary"},
    };
    for (const FCase& Case : Cases)
    {
        const std::filesystem::path File = TempDir / Case.Name;
        std::ofstream(File, std::ios::binary) << Case.Bytes;
        // The cases share one scene and one history, so the count is taken anew for each file.
        const int32 TransactionsBefore = NumTransactions();
        EXPECT_EQ(ImportUnattended(File.string()), nullptr) << Case.Name;
        EXPECT_EQ(Scene->GetNumObjects(), 0) << Case.Name;
        EXPECT_EQ(NumTransactions(), TransactionsBefore) << Case.Name;
        ASSERT_NE(Tool, nullptr);
        // The message must name the file, and it is read from the tool after the tool has ended.
        EXPECT_NE(Tool->GetLastErrorMessage().ToString().find(Case.Name), FString::npos)
            << Case.Name << ": " << Tool->GetLastErrorMessage().ToString();
    }
}

TEST_F(ImportMeshToolTest, AFileNamedRelativeToTheCurrentFolderKeepsItsMaterialsAndTexture)
{
    const std::filesystem::path Before = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(DataFile("crate").c_str()));
    UDynamicMeshSO* Object = ImportUnattended("crate.obj");
    // ImportUnattended returns once the tool has ended, so the folder can be restored here. It is
    // done before the first ASSERT, because a failing one returns early and would leave later
    // tests in the crate folder.
    std::filesystem::current_path(Before);
    ASSERT_NE(Object, nullptr);
    UZVMaterialSet* Set = Object->GetMaterialSet();
    ASSERT_NE(Set, nullptr);
    ASSERT_EQ(Set->Materials.size(), 2u);
    EXPECT_EQ(Set->Materials[1]->Name, "Wood");
    EXPECT_EQ(Set->Materials[1]->BaseColorImage.SizeX, 4);
}

TEST_F(ImportMeshToolTest, AcceptRightAfterAnOptionChangeCreatesTheMeshOfTheNewOptions)
{
    struct FCase
    {
        const char* Option;
        // Change runs on the tool once its preview is ready. Check then compares the mesh shown
        // before the change with the one the accept created.
        std::function<void(UZVAppImportMeshTool&)> Change;
        std::function<void(const UE::Geometry::FDynamicMesh3& Shown, const UE::Geometry::FDynamicMesh3& Created)> Check;
    };
    // The two options take different routes to a new mesh: scale only recomputes from the content
    // already read, while welding reads the file again. Unwelded, the 12 facets keep 12 * 3 = 36
    // vertices.
    const FCase Cases[] = {
        {"Scale (a recompute)", [](UZVAppImportMeshTool& T) { T.TransformOptions->Scale *= 2.0; },
         [](const UE::Geometry::FDynamicMesh3& Shown, const UE::Geometry::FDynamicMesh3& Created) {
             EXPECT_NEAR(Created.GetBounds().Extents().X, 2.0 * Shown.GetBounds().Extents().X, 1e-6);
         }},
        {"Weld Vertices (a new read)", [](UZVAppImportMeshTool& T) { T.STLFormatOptions->bWeldVertices = false; },
         [](const UE::Geometry::FDynamicMesh3& Shown, const UE::Geometry::FDynamicMesh3& Created) {
             EXPECT_EQ(Shown.VertexCount(), 8);
             EXPECT_EQ(Created.VertexCount(), 36);
         }},
    };
    for (const FCase& Case : Cases)
    {
        // Removes the object of the previous case, so that the count of one below holds for each
        // case.
        Scene->DeleteAllSceneObjects(false);
        ASSERT_NE(StartImport(DataFile("block.stl"), true), nullptr) << Case.Option;
        ASSERT_TRUE(FramesUntilAcceptable()) << Case.Option;
        UE::Geometry::FDynamicMesh3 Shown;
        // The mesh is copied out here because the accept below ends the tool.
        Tool->EditCompute->ProcessCurrentMesh([&Shown](const UE::Geometry::FDynamicMesh3& Mesh) { Shown = Mesh; });
        Case.Change(*Tool);
        // No frame runs between the change and the accept, so the accept itself has to bring the
        // pending result in. Taking the mesh on display would give the old size or the 8 welded
        // vertices.
        ASSERT_TRUE(Tools->AcceptActiveTool()) << Case.Option;
        ASSERT_EQ(Scene->GetNumObjects(), 1) << Case.Option;
        // Check reports failures from inside a lambda shared by no other case; the trace adds the
        // option's name to them.
        SCOPED_TRACE(Case.Option);
        Case.Check(Shown, MeshOf(Cast<UDynamicMeshSO>(Scene->GetAllObjects()[0])));
    }
}
