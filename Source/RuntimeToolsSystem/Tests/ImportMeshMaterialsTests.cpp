// Imported materials: the set follows the triangles' material IDs, glTF material values and images,
// and file names from model files stay inside the model's folder.

#include "ImportMeshTestFixture.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "MeshScene/ZVMaterial.h"
#include "Tools/ZVMeshImportUtils.h"

#include <fstream>

using namespace UE::Geometry;
using ImportMeshMaterialsTest = FImportMeshFixture;

namespace
{
/** Triangles whose material IDs are given in triangle order. */
FDynamicMesh3 MeshWithMaterialIDs(const std::vector<int32>& IDs)
{
    // The set and its material ID layer must both exist before any triangle is added, because the
    // loop writes an ID through Attributes() right after each append.
    FDynamicMesh3 Mesh;
    Mesh.EnableAttributes();
    Mesh.Attributes()->EnableMaterialID();
    for (size_t I = 0; I < IDs.size(); ++I)
    {
        // Each triangle gets three vertices of its own, so no two share an edge that could make
        // AppendTriangle refuse one, and triangle IDs follow the order of IDs. For I = 2 the
        // corners are (20,0,0), (21,0,0) and (20,1,0).
        const int32 A = Mesh.AppendVertex(FVector3d(double(I) * 10, 0, 0));
        const int32 B = Mesh.AppendVertex(FVector3d(double(I) * 10 + 1, 0, 0));
        const int32 C = Mesh.AppendVertex(FVector3d(double(I) * 10, 1, 0));
        Mesh.Attributes()->GetMaterialID()->SetValue(Mesh.AppendTriangle(A, B, C), IDs[I]);
    }
    return Mesh;
}

ZV::OBJMaterial NamedMaterial(const char* Name)
{
    // Only the name is set; everything else keeps its default, which the roughness check for a
    // material without a Pr line relies on.
    ZV::OBJMaterial Material;
    Material.Name = Name;
    return Material;
}
} // namespace

TEST_F(ImportMeshMaterialsTest, TheSetIsIndexedByMaterialIDSoEveryTriangleKeepsItsOwnMaterial)
{
    // IDs first used in the order 2, 0; ID 1 ("Missing") has no library material.
    FZVAppImportMeshContent Content;
    // The position in MaterialNames is the material ID: Oak is 0, Missing is 1, Steel is 2. The
    // library below lists its materials in another order and holds Oak twice, so a lookup by
    // position would hand Steel to ID 0; only a lookup by name passes.
    Content.OBJData.MaterialNames.push_back("Oak");
    Content.OBJData.MaterialNames.push_back("Missing");
    Content.OBJData.MaterialNames.push_back("Steel");
    Content.OBJMaterials = {NamedMaterial("Steel"), NamedMaterial("Oak"), NamedMaterial("Oak")};
    const FDynamicMesh3 Mesh = MeshWithMaterialIDs({2, 0, 2, 1});
    std::vector<UMaterialInterface*> PreviewList;
    UZVMaterialSet* Set = ZVMeshImportUtils::BuildOBJMaterialSet(Content, Mesh, Scene, PreviewList);
    ASSERT_NE(Set, nullptr);
    ASSERT_EQ(Set->Materials.size(), 3u);
    EXPECT_EQ(Set->Materials[0]->Name, "Oak");
    // The unmatched ID keeps an empty slot. Dropping it would shift Steel to index 1 and leave the
    // triangles with ID 2 without a material.
    EXPECT_EQ(Set->Materials[1], nullptr);
    EXPECT_EQ(Set->Materials[2]->Name, "Steel");
    ASSERT_EQ(PreviewList.size(), 3u);
    // The preview list runs parallel to the set, and a slot without a material shows the scene's
    // selected material instead of a null.
    EXPECT_EQ(PreviewList[0], Scene->FindOrCreateMaterialInstance(Set->Materials[0]));
    EXPECT_EQ(PreviewList[1], ZV::GetSceneSelectedMaterial());
    EXPECT_FLOAT_EQ(Set->Materials[2]->Roughness, 0.5f) << "no Pr line";

    // No name used by the mesh is in the library now, so there is no set at all rather than one of
    // three null slots. PreviewList still holds three entries from the first call, so the function
    // has to clear it.
    Content.OBJMaterials = {NamedMaterial("Unused")};
    EXPECT_EQ(ZVMeshImportUtils::BuildOBJMaterialSet(Content, Mesh, Scene, PreviewList), nullptr);
    EXPECT_TRUE(PreviewList.empty());
}

TEST_F(ImportMeshMaterialsTest, GLTFMaterialsTakeTheirFactorsAndImagesFromTheDocument)
{
    ZV::GLTF::Document Document;
    Document.baseFolder = TempDir.string();
    std::filesystem::create_directories(TempDir / "tex");
    // The temporary stream closes at the end of the statement, so the 16 characters are on disk
    // before the image is read.
    std::ofstream(TempDir / "tex" / "a.png", std::ios::binary) << "not really a png";
    Document.images.resize(3);
    Document.images[0].uri = "tex/a.png";
    Document.images[1].uri = "data:image/png;base64,AAAA";
    // The document has no buffer views, so index 5 must be caught by a range check.
    Document.images[2].bufferView = 5;
    std::vector<std::vector<uint8_t>> Buffers;
    std::vector<uint8_t> Bytes;
    // Fetching does not decode: a text file named .png passes, and its 16 bytes come back as they
    // are.
    EXPECT_TRUE(ZVMeshImportUtils::GetGLTFImageBytes(Document, Buffers, Document.images[0], Bytes));
    EXPECT_EQ(Bytes.size(), 16u);
    EXPECT_FALSE(ZVMeshImportUtils::GetGLTFImageBytes(Document, Buffers, Document.images[1], Bytes));
    EXPECT_FALSE(ZVMeshImportUtils::GetGLTFImageBytes(Document, Buffers, Document.images[2], Bytes)) << "no such buffer view";

    Document.materials.resize(2);
    Document.materials[0].name = "Plain";
    // Material 0 stays without this block while material 1 gets one with default factors, so the
    // checks below tell a missing block from a missing factor.
    Document.materials[1].pbrMetallicRoughness.emplace();
    Document.materials[1].pbrMetallicRoughness->roughnessFactor = 0.25;
    Document.textures.resize(1);
    Document.textures[0].source = 0;
    // Material 1 leads to texture 0, which leads to image 0 and so to tex/a.png.
    Document.materials[1].pbrMetallicRoughness->baseColorTexture = ZV::GLTF::TextureInfo{0, 0};
    std::vector<UMaterialInterface*> PreviewList;
    // The triangles use ID 1 before ID 0, so a set filled in order of first use would put Plain in
    // slot 1.
    UZVMaterialSet* Set = ZVMeshImportUtils::BuildGLTFMaterialSet(Document, Buffers, MeshWithMaterialIDs({1, 0}), Scene, PreviewList);
    ASSERT_NE(Set, nullptr);
    ASSERT_EQ(Set->Materials.size(), 2u);
    EXPECT_EQ(Set->Materials[0]->Name, "Plain");
    // Without the block the values are 0 and 0.5, not the factor default of 1 that material 1
    // shows for its metallic value.
    EXPECT_FLOAT_EQ(Set->Materials[0]->Metallic, 0.0f);
    EXPECT_FLOAT_EQ(Set->Materials[0]->Roughness, 0.5f);
    EXPECT_FLOAT_EQ(Set->Materials[1]->Metallic, 1.0f);
    EXPECT_FLOAT_EQ(Set->Materials[1]->Roughness, 0.25f);
    EXPECT_EQ(Set->Materials[1]->BaseColorImage.SizeX, 0) << "bytes that do not decode leave no image";
}

TEST(ImportMeshPaths, NamesFromModelFilesResolveOnlyToRegularFilesInsideTheModelFolder)
{
    namespace fs = std::filesystem;
    // The process ID keeps test runs going on at the same time out of each other's folders.
    const fs::path Root = fs::temp_directory_path() / ("qelmark_import_paths_" + std::to_string(::getpid()));
    const fs::path Model = Root / "model";
    fs::create_directories(Model / "textures");
    fs::create_directories(Root / "elsewhere");
    std::ofstream(Model / "textures" / "wood.png") << "x";
    // secret.png exists both inside and outside the model folder, so the returned path shows which
    // one was picked. only_outside.png has no namesake inside, so its case must come back empty.
    std::ofstream(Model / "secret.png") << "x";
    std::ofstream(Root / "secret.png") << "x";
    std::ofstream(Root / "elsewhere" / "only_outside.png") << "x";
    fs::create_symlink(Root / "elsewhere" / "only_outside.png", Model / "link.png");
    const FString M = Model.string();
    struct FCase
    {
        FString Written;
        FString Expected;
    };
    const FCase Cases[] = {
        {"textures/wood.png", (Model / "textures" / "wood.png").string()},
        {"textures\\wood.png", (Model / "textures" / "wood.png").string()},
        {"../secret.png", (Model / "secret.png").string()},           // outside: the bare name in the model folder
        {(Root / "secret.png").string(), (Model / "secret.png").string()},
        {"../elsewhere/only_outside.png", ""},
        {"link.png", ""},                                              // a link that leaves the tree
        {"textures", ""},                                              // a folder
        {"", ""},
    };
    for (const FCase& Case : Cases)
    {
        // The model folder is passed both as the limit and as the folder of the referring file. An
        // empty result means the name was refused.
        EXPECT_EQ(ZVMeshImportUtils::ResolveReferencedFile(M, M, Case.Written), Case.Expected) << Case.Written;
    }
    // A library in a subfolder resolves its maps from its own folder first.
    EXPECT_EQ(ZVMeshImportUtils::ResolveReferencedFile(M, (Model / "textures").string(), "wood.png"), (Model / "textures" / "wood.png").string());
    fs::remove_all(Root);
}
