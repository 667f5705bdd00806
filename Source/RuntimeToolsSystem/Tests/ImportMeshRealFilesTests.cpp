// Files that no one here wrote: the OBJ, STL and glTF models of Debian's assimp-testmodels package,
// broken ones among them. Every valid file imports as one object with triangles; every broken file is
// refused with a message that names it and leaves the scene and the undo history unchanged.

#include "ImportMeshTestFixture.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace
{
const char* const ModelsFolder = "/usr/share/assimp/models";

/** Files (relative to the package's models folder) that hold no importable triangle mesh. */
const std::set<std::string> RefusedFiles = {
    // Points and lines only, no faces at all, or UTF-16 text.
    "OBJ/box_UTF16BE.obj", "OBJ/point_cloud.obj", "OBJ/testline.obj", "OBJ/testpoints.obj", "invalid/empty.obj",
    "glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_00.gltf",
    "glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_01.gltf",
    "glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_02.gltf",
    "glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_03.gltf",
    "glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_07.gltf",
    "glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_08.gltf",
    "glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_09.gltf",
    "glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_10.gltf",
    // glTF 1.0 documents.
    "glTF/BoxTextured-glTF/BoxTextured.gltf", "glTF/BoxTextured-glTF-Binary/BoxTextured.glb",
    "glTF/BoxTextured-glTF-Embedded/BoxTextured.gltf", "glTF/BoxTextured-glTF-MaterialsCommon/BoxTextured.gltf",
    "glTF/CesiumMilkTruck/CesiumMilkTruck.gltf", "glTF/IncorrectVertexArrays/Cube_v1.gltf", "glTF/TwoBoxes/TwoBoxes.gltf",
    // Broken on purpose: infinite positions, indices out of range, a missing buffer, no meshes,
    // cyclic nodes without meshes, schema violations, and Draco-compressed data (not supported).
    "glTF2/BoxWithInfinites-glTF-Binary/BoxWithInfinites.glb", "glTF2/IndexOutOfRange/AllIndicesOutOfRange.gltf",
    "glTF2/MissingBin/BoxTextured.gltf", "glTF2/RecursiveNodes/RecursiveNodes.gltf",
    "glTF2/TestNoRootNode/NoScene.gltf", "glTF2/TestNoRootNode/SceneWithoutNodes.gltf", "glTF2/wrongTypes/badArray.gltf",
    "glTF2/SchemaFailures/sceneWrongType.gltf", "glTF2/draco/2CylinderEngine.gltf",
};

std::vector<std::filesystem::path> FindModelFiles()
{
    std::vector<std::filesystem::path> Files;
    std::error_code Error;
    for (auto It = std::filesystem::recursive_directory_iterator(ModelsFolder, Error); !Error && It != std::filesystem::recursive_directory_iterator();
         It.increment(Error))
    {
        std::string Extension = It->path().extension().string();
        std::transform(Extension.begin(), Extension.end(), Extension.begin(), [](unsigned char C) { return char(std::tolower(C)); });
        if (It->is_regular_file() && (Extension == ".obj" || Extension == ".stl" || Extension == ".gltf" || Extension == ".glb"))
        {
            Files.push_back(It->path());
        }
    }
    std::sort(Files.begin(), Files.end());
    return Files;
}
} // namespace

using ImportMeshRealFilesTest = FImportMeshFixture;

TEST_F(ImportMeshRealFilesTest, EveryValidPackageModelImportsAndEveryBrokenOneIsRefused)
{
    const std::vector<std::filesystem::path> Files = FindModelFiles();
    if (Files.empty()) GTEST_SKIP() << "assimp-testmodels is not installed";
    for (const std::filesystem::path& File : Files)
    {
        const std::string Name = std::filesystem::relative(File, ModelsFolder).string();
        const bool bRefused = RefusedFiles.count(Name) > 0;
        const int32 TransactionsBefore = NumTransactions();
        UDynamicMeshSO* Object = ImportUnattended(File.string());
        ASSERT_FALSE(Tools->HaveActiveTool()) << Name;
        if (bRefused)
        {
            EXPECT_EQ(Scene->GetNumObjects(), 0) << Name;
            EXPECT_EQ(NumTransactions(), TransactionsBefore) << Name;
            EXPECT_NE(Tool->GetLastErrorMessage().ToString().find(File.filename().string()), FString::npos) << Name;
        }
        else
        {
            EXPECT_NE(Object, nullptr) << Name << ": " << Tool->GetLastErrorMessage().ToString();
            if (!Object) continue;
            const UE::Geometry::FDynamicMesh3 Mesh = MeshOf(Object);
            EXPECT_GT(Mesh.TriangleCount(), 0) << Name;
            EXPECT_TRUE(Mesh.CheckValidity()) << Name;
            EXPECT_FALSE(Mesh.GetBounds().IsEmpty()) << Name;
        }
        Scene->DeleteAllSceneObjects(false);
    }
}
