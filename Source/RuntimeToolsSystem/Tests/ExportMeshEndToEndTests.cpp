// From files to files: import an OBJ with a texture, a binary STL and a GLB, save and reopen the
// scene, then export every object to GLB and to OBJ.
#include "ExportMeshGLBReaders.h"
#include "ExportMeshToolFixture.h"
#include "ImportMeshTestFixture.h"

#include "MeshScene/SceneFileOperations.h"
#include "MeshScene/SceneMessageBox.h"
#include "ZorvaneIO/OBJReader.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#include <tiny_gltf.h>
#pragma GCC diagnostic pop

namespace
{
// Carries meshes from source files through import, scene save and reload, and two export passes,
// then compares the written files with triangle counts taken from the reloaded scene. The fixture
// adds the export tool to the import setup of its base, answers file dialogs from a script and
// collects message box texts in SceneMessages. ExportAll starts, runs and ends the tool once per
// format. The test gathers actor names and counts only after the reload, since the exported files
// are looked up by those names.
class FImportExportFixture : public FImportMeshFixture
{
protected:
    void SetUp() override
    {
        FImportMeshFixture::SetUp();
        // ExportAll begins the tool by this same name, so the two strings must stay equal.
        Tools->GetToolManager()->RegisterToolTypeWithInfo(GetMutableDefault<UZVAppExportMeshesTool>(), "ExportMesh",
                                                          NewObject<UZVAppExportMeshesToolBuilder>(GetTransientPackage()));
        // The cache lives on the class default object and outlasts a single test, so settings
        // saved by an earlier test in this process could otherwise be restored here.
        GetMutableDefault<UZVAppExportMeshesToolProperties>()->CachedPropertiesMap.clear();
        ExportDialogs = std::make_shared<FScriptedExportDialogs>();
        PushPlatformAPI(ExportDialogs);
        // The handler captures this, so TearDown has to remove it while the fixture still exists.
        // Replying Yes lets a question go ahead without a user, and the recorded text lets the
        // test prove that nothing was reported.
        SetSceneMessageBoxHandler([this](EZVSceneMessageButtons, const FText& Message) {
            SceneMessages.push_back(Message.ToString());
            return EZVSceneMessageReply::Yes;
        });
    }
    void TearDown() override
    {
        SetSceneMessageBoxHandler({});
        PopPlatformAPI();
        FImportMeshFixture::TearDown();
    }

    bool Import(const FString& File)
    {
        // A failed start returns false at once, without running frames for a tool that never
        // began.
        return StartImport(File, false) && FramesUntilToolEnds();
    }

    /** Exports every scene object, one file each, into a fresh folder; returns the folder. */
    std::filesystem::path ExportAll(EZVAppExportMeshesToolFormat Format, const char* FolderName)
    {
        const std::filesystem::path Folder = TempDir / FolderName;
        std::filesystem::create_directories(Folder);
        // With nothing selected the tool takes the whole scene, which the test relies on when it
        // opens one file per actor.
        Scene->SetSelectedObjects({}, false, true);
        auto* ExportTool = Cast<UZVAppExportMeshesTool>(Tools->BeginToolByName("ExportMesh"));
        // ASSERT_NE returns without a value and cannot be used in a function that returns a path,
        // hence the separate null check below.
        EXPECT_NE(ExportTool, nullptr);
        if (ExportTool)
        {
            ExportTool->Settings->Format = Format;
            // The tool reacts to a changed format during a frame, setting the matching axes and
            // units, so this must come between the assignment and the export.
            Frame();
            ExportDialogs->Folder = Folder.string();
            ExportTool->ExportToFolder();
            Tools->CancelOrCompleteActiveTool(true);
        }
        return Folder;
    }

    std::shared_ptr<FScriptedExportDialogs> ExportDialogs;
    std::vector<FString> SceneMessages;
};

int32 TriangleCount(UDynamicMeshSO* Object)
{
    // Filled by reference from the callback, so the result is right only because the mesh is
    // processed before the return.
    int32 Count = 0;
    Object->ProcessMesh([&Count](const UE::Geometry::FDynamicMesh3& Mesh) { Count = Mesh.TriangleCount(); });
    return Count;
}
} // namespace

TEST_F(FImportExportFixture, ImportedObjectsSurviveTheSceneFileAndExportToGLBAndOBJ)
{
    ASSERT_TRUE(Import(DataFile("crate/crate.obj")));
    ASSERT_TRUE(Import(DataFile("block.stl")));
    // The STL has no material IDs; the user gives it a material, which it is then drawn with.
    UDynamicMeshSO* Block = Cast<UDynamicMeshSO>(Scene->GetAllObjects().back());
    ASSERT_NE(Block, nullptr);
    Block->SetMaterialSet(ExportMeshTest::MakeMaterialSet({ExportMeshTest::MakeMaterial("Stone", 4, 4)}));
    // The STL object was picked above as the last one in the scene, so this import has to come
    // after it.
    ASSERT_TRUE(Import(DataFile("box.glb")));
    ASSERT_EQ(Scene->GetNumObjects(), 3);

    const FString SceneFile = (TempDir / "imported.qmk").string();
    FZVSceneFileOperations::SaveCurrentSceneAs(*Scene, SceneFile);
    // Emptying the scene first means that the three objects counted after loading can only come
    // from the file. Block is not used past this point.
    ASSERT_TRUE(FZVSceneFileOperations::NewScene(*Scene, true));
    ASSERT_EQ(Scene->GetNumObjects(), 0);
    FZVSceneFileOperations::LoadScene(*Scene, SceneFile);
    ASSERT_TRUE(SceneMessages.empty()) << SceneMessages.front();
    ASSERT_EQ(Scene->GetNumObjects(), 3);

    std::map<FString, int32> TrianglesByActor;
    FString CrateActor;
    FString BlockActor;
    for (UZVSceneObject* Object : Scene->GetAllObjects())
    {
        auto* MeshObject = Cast<UDynamicMeshSO>(Object);
        ASSERT_NE(MeshObject, nullptr);
        TrianglesByActor[MeshObject->GetActor()->GetName()] = TriangleCount(MeshObject);
        const UZVMaterialSet* Materials = MeshObject->GetMaterialSet();
        // Objects are recognised by content after the reload: two materials mark the crate, while
        // the block was given one.
        if (Materials && Materials->Materials.size() == 2)
        {
            CrateActor = MeshObject->GetActor()->GetName();
        }
        MeshObject->ProcessMesh([&](const UE::Geometry::FDynamicMesh3& Mesh) {
            if (!Mesh.HasAttributes() || !Mesh.Attributes()->HasMaterialID())
            {
                BlockActor = MeshObject->GetActor()->GetName();
            }
        });
    }
    // An empty name would match no actor in the loops below, and the checks for that object would
    // be skipped without a failure.
    ASSERT_FALSE(CrateActor.empty()) << "the crate keeps its two materials";
    ASSERT_FALSE(BlockActor.empty()) << "the STL has no material IDs";

    const std::filesystem::path GLBFolder = ExportAll(EZVAppExportMeshesToolFormat::GLB, "glb");
    for (const auto& [Actor, Triangles] : TrianglesByActor)
    {
        const std::string Path = (GLBFolder / (Actor + ".glb")).string();
        tinygltf::Model Model;
        std::string Error;
        ASSERT_TRUE(ExportMeshTest::LoadWithTinyGLTF(Path, Model, Error)) << Path << ": " << Error;
        size_t Indices = 0;
        for (const tinygltf::Primitive& Primitive : Model.meshes[0].primitives)
        {
            // A mesh with several materials is split into one primitive each, so the counts are
            // added up first: 12 triangles split into 10 and 2 give 30 + 6 = 36 indices, which is
            // 12 * 3.
            Indices += Model.accessors[size_t(Primitive.indices)].count;
        }
        EXPECT_EQ(Indices, size_t(Triangles) * 3) << Actor;
        if (Actor == CrateActor)
        {
            EXPECT_EQ(Model.materials.size(), 2u);
            ASSERT_EQ(Model.images.size(), 1u) << "the wood texture";
            EXPECT_EQ(Model.images[0].mimeType, "image/jpeg");
            EXPECT_GT(Model.images[0].width, 0);
        }
        if (Actor == BlockActor)
        {
            // Drawn with the object's first material, so exported with it.
            ASSERT_EQ(Model.materials.size(), 1u);
            EXPECT_EQ(Model.materials[0].name, "Stone");
            for (const tinygltf::Primitive& Primitive : Model.meshes[0].primitives)
            {
                // tinygltf reports -1 for a primitive without a material, so 0 shows that the
                // material is really assigned and not just stored in the file.
                EXPECT_EQ(Primitive.material, 0);
            }
        }
        const ExportMeshTest::FValidatorReport Report = ExportMeshTest::ValidateWithKhronosValidator(Path);
        // A missing validator only drops this check; the loop goes on with the other files.
        if (Report.bAvailable)
        {
            EXPECT_TRUE(Report.bRan) << Report.Details;
            EXPECT_EQ(Report.Errors, 0) << Path << "\n" << Report.Details;
        }
    }

    const std::filesystem::path OBJFolder = ExportAll(EZVAppExportMeshesToolFormat::OBJ, "obj");
    for (const auto& [Actor, Triangles] : TrianglesByActor)
    {
        ZV::OBJFormatData Data;
        ASSERT_TRUE(ZV::ReadOBJFile((OBJFolder / (Actor + ".obj")).string(), Data, ZV::OBJReadOptions())) << Actor;
        EXPECT_EQ(int32(Data.Triangles.size()), Triangles) << Actor;
        EXPECT_FALSE(Data.Normals.empty()) << Actor;
    }
}
