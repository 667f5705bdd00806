// The GLB export document: vertex welding, the document's layout, materials and textures.
#include "ExportMeshTestMeshes.h"

#include "ImageWrapper/IImageWrapperModule.h"
#include "Modules/ModuleManager.h"
#include "Tools/GLBExportDocument.h"
#include "ZorvaneCore/ResultMessages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace ExportMeshTest;
using UE::Geometry::FDynamicMesh3;

namespace
{
// One mesh and the buffer sizes it must weld to. Make is a function, so a mesh is built only when
// its case runs.
struct FWeldCase
{
    const char* Name;
    std::function<FDynamicMesh3()> Make;
    // Vertices counts what is left after welding. Indices is three per triangle and does not
    // change with welding.
    size_t Vertices;
    size_t Indices;
};

// A square whose two triangles share one normal and one UV element per vertex.
FDynamicMesh3 MakeSharedElementSquare()
{
    FDynamicMesh3 Mesh = MakeBareSquare();
    Mesh.EnableAttributes();
    auto* Normals = Mesh.Attributes()->PrimaryNormals();
    auto* UVs = Mesh.Attributes()->PrimaryUV();
    // Elements are appended in vertex order, so element IDs equal vertex IDs. That is what lets
    // the loop below use a triangle's vertex indices as its element indices.
    for (int32 Vertex = 0; Vertex < 4; ++Vertex)
    {
        Normals->AppendElement(FVector3f(0, 0, 1));
        // U is the vertex number, so a UV that ends up at the wrong vertex shows: vertex 2 must
        // come out with U = 2.
        UVs->AppendElement(FVector2f(float(Vertex), 0.5f));
    }
    for (int32 Triangle : Mesh.TriangleIndicesItr())
    {
        Normals->SetTriangle(Triangle, Mesh.GetTriangle(Triangle));
        UVs->SetTriangle(Triangle, Mesh.GetTriangle(Triangle));
    }
    return Mesh;
}

// A fan of 100 triangles whose apex has 50 normal elements, each shared by two neighbouring
// triangles, while every rim vertex has one: far more distinct corners at one vertex than usual.
FDynamicMesh3 MakeFacetedFan()
{
    constexpr int32 Count = 100;
    FDynamicMesh3 Mesh;
    // The apex is vertex 0, so rim vertex number Rim has the index 1 + Rim in the triangles below.
    Mesh.AppendVertex(FVector3d(0, 0, 10));
    for (int32 Rim = 0; Rim < Count; ++Rim)
    {
        const double Angle = 2.0 * 3.14159265358979 * Rim / Count;
        Mesh.AppendVertex(FVector3d(100 * std::cos(Angle), 100 * std::sin(Angle), 0));
    }
    Mesh.EnableAttributes();
    auto* Normals = Mesh.Attributes()->PrimaryNormals();
    std::vector<int32> RimElements;
    for (int32 Rim = 0; Rim < Count; ++Rim)
    {
        RimElements.push_back(Normals->AppendElement(FVector3f(0, 0, 1)));
    }
    std::vector<int32> ApexElements;
    for (int32 Pair = 0; Pair < Count / 2; ++Pair)
    {
        // All normals in this mesh have the same value, at the apex as well as on the rim. Only
        // their element IDs differ, so the expected split shows that corners are told apart by
        // element and not by value.
        ApexElements.push_back(Normals->AppendElement(FVector3f(0, 0, 1)));
    }
    for (int32 Rim = 0; Rim < Count; ++Rim)
    {
        // The last triangle wraps round: for Rim = 99, Next is 0, which closes the fan.
        const int32 Next = (Rim + 1) % Count;
        const int32 Triangle = Mesh.AppendTriangle(0, 1 + Rim, 1 + Next);
        // Integer division gives neighbouring triangles the same apex element: triangles 0 and 1
        // use element 0, triangles 98 and 99 use element 49.
        Normals->SetTriangle(Triangle, UE::Geometry::FIndex3i(ApexElements[size_t(Rim / 2)], RimElements[size_t(Rim)],
                                                              RimElements[size_t(Next)]));
    }
    return Mesh;
}

// Puts the outputs last but one and gives JPEG a default, so that only the image test has to
// choose an encoding.
bool Build(const FDynamicMesh3& Mesh, const UZVMaterialSet* Set, bool bMaterials, ZV::GLTF::Document& Document,
           std::vector<uint8>& Binary, ZV::ResultMessages& Messages, bool bJPEG = true)
{
    return BuildGLBExportDocument(Mesh, Set, bMaterials, bJPEG, Document, Binary, Messages);
}

// Decodes one image straight from the binary block, using the image's buffer view to find its
// bytes. The image must have a buffer view. If the data is not accepted in Format, the result is
// empty and Width keeps the caller's value.
std::vector<uint8> DecodeImage(const ZV::GLTF::Document& Document, const std::vector<uint8>& Binary, int ImageIndex,
                               EImageFormat Format, int32& Width)
{
    const ZV::GLTF::BufferView& View = Document.bufferViews[size_t(*Document.images[size_t(ImageIndex)].bufferView)];
    auto& Module = FModuleManager::Get().LoadModuleChecked<IImageWrapperModule>(FName("ImageWrapper"));
    std::shared_ptr<IImageWrapper> Wrapper = Module.CreateImageWrapper(Format);
    std::vector<uint8> Pixels;
    if (Wrapper->SetCompressed(Binary.data() + View.byteOffset, View.byteLength))
    {
        // BGRA with 8 bits per channel is requested so that the result can be compared byte for
        // byte with a material's RawData.
        Wrapper->GetRaw(ERGBFormat::BGRA, 8, Pixels);
        Width = Wrapper->GetWidth();
    }
    return Pixels;
}
} // namespace

TEST(ExportMeshDocument, VerticesSplitExactlyWhereTheOverlaysSplit)
{
    // The counts follow from the corners that differ. The bare square shares nothing, 2 x 3 = 6;
    // the box has 4 corners on each of 6 faces, 24; the fan has 50 apex elements and 100 rim
    // vertices, 150. Each mesh keeps 3 indices per triangle, so the box has 12 x 3 = 36.
    const FWeldCase Cases[] = {
        {"no attributes: flat, one vertex per corner", [] { return MakeBareSquare(); }, 6, 6},
        {"shared normal and UV elements", MakeSharedElementSquare, 4, 6},
        {"box with split normals and one UV island per face", [] { return MakeBox(); }, 24, 36},
        {"fan apex with fifty normals", MakeFacetedFan, 150, 300},
    };
    for (const FWeldCase& Case : Cases)
    {
        FGLBExportVertexBuffers Buffers;
        BuildExportVertexBuffers(Case.Make(), Buffers);
        EXPECT_EQ(Buffers.Vertices.size(), Case.Vertices) << Case.Name;
        EXPECT_EQ(Buffers.TriangleIndices.size(), Case.Indices) << Case.Name;
        EXPECT_EQ(Buffers.TriangleMaterialIDs.size(), Case.Indices / 3) << Case.Name;
    }

    // A mesh without attributes still yields complete vertices: UVs are filled with zero and
    // triangles get material ID 0. Colours are the exception; their list stays empty, which later
    // decides whether COLOR_0 is written.
    FGLBExportVertexBuffers Flat;
    BuildExportVertexBuffers(MakeBareSquare(), Flat);
    for (const FGLBExportVertex& Vertex : Flat.Vertices)
    {
        EXPECT_EQ(Vertex.UV[0], 0.0f);
        EXPECT_EQ(Vertex.UV[1], 0.0f);
    }
    EXPECT_EQ(Flat.TriangleMaterialIDs[0], 0) << "drawn with the first material, so exported with it";
    EXPECT_TRUE(Flat.Colors.empty());

    FGLBExportVertexBuffers Shared;
    BuildExportVertexBuffers(MakeSharedElementSquare(), Shared);
    EXPECT_EQ(Shared.Vertices[2].UV[0], 2.0f) << "vertex 2 keeps its own UV element";
}

// Checks the computed normals twice: on a flat square, where the expected sign is known exactly,
// and on a closed box, where outward can be read from the position.
TEST(ExportMeshDocument, FaceNormalsFollowTheEngineFacingAndTheMirror)
{
    // The engine's front of a triangle is (C - A) x (B - A): the square, counter-clockwise seen from
    // +Z, faces -Z; mirrored positions keep the triangle order, so the same formula turns around.
    const struct
    {
        // The same square goes in for both cases, so the change of sign comes from this flag
        // alone. With A = (0, 0), B = (1, 0) and C = (1, 1), the Z of (C - A) x (B - A) is 1 x 0 -
        // 1 x 1 = -1; with X negated it is +1.
        bool bMirrored;
        float ExpectedZ;
    } Cases[] = {{false, -1.0f}, {true, 1.0f}};
    for (const auto& Case : Cases)
    {
        FGLBExportVertexBuffers Buffers;
        BuildExportVertexBuffers(MakeBareSquare(), Buffers, Case.bMirrored);
        ASSERT_EQ(Buffers.Vertices.size(), 6u);
        for (const FGLBExportVertex& Vertex : Buffers.Vertices)
        {
            EXPECT_FLOAT_EQ(Vertex.Normal[2], Case.ExpectedZ) << "mirrored " << Case.bMirrored;
        }
    }
    // A closed box without normals points every face normal away from its centre.
    FDynamicMesh3 Box = MakeBox();
    Box.DiscardAttributes();
    FGLBExportVertexBuffers Buffers;
    BuildExportVertexBuffers(Box, Buffers);
    for (size_t Corner = 0; Corner < Buffers.TriangleIndices.size(); ++Corner)
    {
        // Vertices are reached through the index list, so the check covers each corner the
        // triangles really use.
        const FGLBExportVertex& Vertex = Buffers.Vertices[Buffers.TriangleIndices[Corner]];
        const float Outward = Vertex.Normal[0] * Vertex.Position[0] + Vertex.Normal[1] * Vertex.Position[1] +
                              Vertex.Normal[2] * Vertex.Position[2];
        EXPECT_GT(Outward, 0.0f) << "corner " << Corner;
    }
}

TEST(ExportMeshDocument, VertexColorsSplitVerticesAndBecomeColor0)
{
    // The shared-element square with a colour per vertex, and vertex 2 split into two colours.
    FDynamicMesh3 Mesh = MakeSharedElementSquare();
    Mesh.Attributes()->EnablePrimaryColors();
    auto* Colors = Mesh.Attributes()->PrimaryColors();
    // Five colours for four vertices. They are appended in order, so the element ID is the
    // position in this array.
    const FVector4f Palette[5] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 0.5f}, {0.2f, 0.4f, 0.6f, 1}};
    for (const FVector4f& Color : Palette)
    {
        Colors->AppendElement(Color);
    }
    Colors->SetTriangle(0, UE::Geometry::FIndex3i(0, 1, 2));
    // The middle corner is vertex 2. It uses element 4 here and element 2 in triangle 0, while
    // vertex 0 keeps element 0 in both.
    Colors->SetTriangle(1, UE::Geometry::FIndex3i(0, 4, 3));

    FGLBExportVertexBuffers Buffers;
    BuildExportVertexBuffers(Mesh, Buffers);
    // Normals and UVs are shared at every vertex, so the colour alone causes the split: 4 + 1 = 5.
    ASSERT_EQ(Buffers.Vertices.size(), 5u) << "vertex 2 has two colours";
    ASSERT_EQ(Buffers.Colors.size(), Buffers.Vertices.size());
    EXPECT_EQ(Buffers.Colors[Buffers.TriangleIndices[2]], Palette[2]);
    // Index 4 is the second corner of triangle 1 (3 + 1), which is vertex 2 with its second
    // colour. Index 2 above is the same vertex seen from triangle 0.
    EXPECT_EQ(Buffers.Colors[Buffers.TriangleIndices[4]], Palette[4]);

    ZV::GLTF::Document Document;
    std::vector<uint8> Binary;
    ZV::ResultMessages Messages;
    ASSERT_TRUE(Build(Mesh, nullptr, false, Document, Binary, Messages));
    ASSERT_EQ(Document.meshes[0].primitives.size(), 1u);
    const auto& Attributes = Document.meshes[0].primitives[0].attributes;
    ASSERT_EQ(Attributes.count("COLOR_0"), 1u);
    const ZV::GLTF::Accessor& Accessor = Document.accessors[size_t(Attributes.at("COLOR_0"))];
    EXPECT_EQ(Accessor.componentType, 5126);
    EXPECT_EQ(Accessor.type, "VEC4");
    EXPECT_EQ(Accessor.count, 5);

    // The same document and binary are passed in again, so the build has to replace their old
    // contents; otherwise the first mesh would still show the colours of the previous call.
    ASSERT_TRUE(Build(MakeSharedElementSquare(), nullptr, false, Document, Binary, Messages));
    EXPECT_EQ(Document.meshes[0].primitives[0].attributes.count("COLOR_0"), 0u) << "no colours, no COLOR_0";
}

// Pins the order of accessors and buffer views, which refer to each other by index. A change in
// the order in which the exporter writes its blocks shows up here first.
TEST(ExportMeshDocument, TwoTexturedMaterialsLayOutOneSceneWithSharedSamplerAndAlignedViews)
{
    UZVMaterialSet* Set = MakeMaterialSet({MakeMaterial("Red", 8, 4), MakeMaterial("Blue", 4, 4)});
    ZV::GLTF::Document Document;
    std::vector<uint8> Binary;
    ZV::ResultMessages Messages;
    // The second argument spreads the box over two material IDs, which gives two primitives with
    // half of the 12 triangles each.
    ASSERT_TRUE(Build(MakeBox(50.0, 2), Set, true, Document, Binary, Messages));
    EXPECT_TRUE(Messages.empty());

    EXPECT_EQ(Document.asset.version, "2.0");
    EXPECT_EQ(Document.asset.generator, "ZVAppExportMeshesTool");
    ASSERT_EQ(Document.buffers.size(), 1u);
    EXPECT_EQ(size_t(Document.buffers[0].byteLength), Binary.size());
    // In a GLB file the first buffer has no uri, because its bytes are in the binary chunk that
    // follows the JSON.
    EXPECT_FALSE(Document.buffers[0].uri.has_value());
    for (const ZV::GLTF::BufferView& View : Document.bufferViews)
    {
        // Accessor data must start at a multiple of its component size, which is 4 bytes for
        // floats. Image sizes are arbitrary, so padding is needed for the blocks behind them.
        EXPECT_EQ(View.byteOffset % 4, 0);
        EXPECT_LE(size_t(View.byteOffset + View.byteLength), Binary.size());
    }

    // Both primitives share accessors 0 to 2 and differ only in their index lists, accessors 3 and
    // 4.
    ASSERT_EQ(Document.accessors.size(), 5u) << "positions, normals, UVs and two index lists";
    EXPECT_EQ(Document.accessors[0].type, "VEC3");
    EXPECT_EQ(Document.accessors[2].type, "VEC2");
    EXPECT_EQ(Document.accessors[0].count, 24);
    // glTF requires min and max on the POSITION accessor; the normals, checked below, go without.
    EXPECT_EQ(*Document.accessors[0].min, (std::vector<float>{-50, -50, -50}));
    EXPECT_EQ(*Document.accessors[0].max, (std::vector<float>{50, 50, 50}));
    EXPECT_FALSE(Document.accessors[1].min.has_value());

    ASSERT_EQ(Document.images.size(), 2u);
    ASSERT_EQ(Document.textures.size(), 2u);
    // Two textures, one sampler: it is shared and not written once per texture.
    ASSERT_EQ(Document.samplers.size(), 1u);
    EXPECT_EQ(Document.samplers[0].minFilter, 9987);
    EXPECT_EQ(Document.images[0].mimeType, "image/jpeg");
    EXPECT_EQ(Document.images[0].name, "Red");
    // The images sit after the three attribute blocks and before the index blocks.
    EXPECT_EQ(*Document.images[0].bufferView, 3);
    EXPECT_EQ(*Document.images[1].bufferView, 4);
    EXPECT_FALSE(Document.bufferViews[3].target.has_value());
    // Accessor and view numbers part here. Views 0 to 2 hold attributes, 3 and 4 the images, which
    // have no accessor, so the first index list is accessor 3 in view 5.
    EXPECT_EQ(Document.accessors[3].bufferView, 5);
    EXPECT_EQ(Document.bufferViews[5].target, 34963);

    ASSERT_EQ(Document.materials.size(), 2u);
    ASSERT_EQ(Document.meshes.size(), 1u);
    ASSERT_EQ(Document.meshes[0].primitives.size(), 2u);
    for (const ZV::GLTF::Primitive& Primitive : Document.meshes[0].primitives)
    {
        ASSERT_TRUE(Primitive.material.has_value());
        const ZV::GLTF::Material& Material = Document.materials[size_t(*Primitive.material)];
        EXPECT_DOUBLE_EQ(*Material.pbrMetallicRoughness->metallicFactor, 0.25);
        EXPECT_DOUBLE_EQ(*Material.pbrMetallicRoughness->roughnessFactor, 0.75);
        EXPECT_EQ(Primitive.mode, 4);
        EXPECT_EQ(Primitive.attributes.at("TEXCOORD_0"), 2);
        // An index accessor counts indices, so it is divided by three. Each half of the box has 18
        // indices, or 6 triangles.
        const int32 Triangles = Document.accessors[size_t(*Primitive.indices)].count / 3;
        EXPECT_EQ(Triangles, 6);
    }
    ASSERT_EQ(Document.nodes.size(), 1u);
    EXPECT_EQ(Document.nodes[0].mesh, 0);
    EXPECT_EQ(Document.scenes[0].nodes, std::vector<int>{0});
    EXPECT_EQ(Document.scene, 0);
}

// Takes a gradient through both encodings and back, which checks the stored bytes, the buffer view
// that points at them and the channel order together.
TEST(ExportMeshDocument, StoredImagesDecodeToTheMaterialsPixels)
{
    for (const bool bJPEG : {false, true})
    {
        UZVMaterialSet* Set = MakeMaterialSet({MakeMaterial("Gradient", 16, 8)});
        ZV::GLTF::Document Document;
        std::vector<uint8> Binary;
        ZV::ResultMessages Messages;
        ASSERT_TRUE(Build(MakeBox(50.0, 1), Set, true, Document, Binary, Messages, bJPEG));
        ASSERT_EQ(Document.images.size(), 1u);
        EXPECT_EQ(Document.images[0].mimeType, GetImageMimeType(bJPEG));
        int32 Width = 0;
        const std::vector<uint8> Pixels =
            DecodeImage(Document, Binary, 0, bJPEG ? EImageFormat::JPEG : EImageFormat::PNG, Width);
        const std::vector<uint8>& Source = Set->Materials[0]->BaseColorImage.RawData;
        // At four bytes per pixel the 16 x 8 image has 512 bytes. An empty result from a failed
        // decode stops the test here, before the loop would compare nothing.
        ASSERT_EQ(Pixels.size(), Source.size()) << (bJPEG ? "JPEG" : "PNG");
        // An image with its sides swapped would have the same number of bytes, so the width is
        // checked as well.
        EXPECT_EQ(Width, 16);
        int MaxDifference = 0;
        for (size_t Index = 0; Index < Pixels.size(); ++Index)
        {
            // The bytes are widened to int before subtracting so that the difference can be
            // negative. The largest one over all channels is kept.
            MaxDifference = std::max(MaxDifference, std::abs(int(Pixels[Index]) - int(Source[Index])));
        }
        EXPECT_LE(MaxDifference, bJPEG ? 40 : 0) << (bJPEG ? "JPEG is lossy" : "PNG is exact");
    }
}

TEST(ExportMeshDocument, MaterialsAreLeftOutUnlessAskedForAndAvailable)
{
    struct FCase
    {
        const char* Name;
        bool bMaterials;
        bool bNullSet;
        bool bEmptySet;
    };
    const FCase Cases[] = {
        {"materials off", false, false, false},
        {"no material set", true, true, false},
        {"empty material set", true, false, true},
    };
    for (const FCase& Case : Cases)
    {
        // With materials off the set is still a full one with two materials, so the flag alone
        // must keep them out. The other two cases ask for materials and have none to give.
        UZVMaterialSet* Set = Case.bNullSet ? nullptr
                              : Case.bEmptySet ? MakeMaterialSet({})
                                               : MakeMaterialSet({MakeMaterial("A", 4, 4), MakeMaterial("B", 4, 4)});
        ZV::GLTF::Document Document;
        std::vector<uint8> Binary;
        ZV::ResultMessages Messages;
        ASSERT_TRUE(Build(MakeBox(50.0, 2), Set, Case.bMaterials, Document, Binary, Messages)) << Case.Name;
        // The box has two material IDs, but without materials there is no split by ID: all 12
        // triangles go into one primitive with 36 indices.
        ASSERT_EQ(Document.meshes[0].primitives.size(), 1u) << Case.Name;
        EXPECT_FALSE(Document.meshes[0].primitives[0].material.has_value()) << Case.Name;
        EXPECT_EQ(Document.accessors[3].count, 36) << Case.Name;
        EXPECT_TRUE(Document.materials.empty() && Document.images.empty() && Document.textures.empty() &&
                    Document.samplers.empty())
            << Case.Name;
    }
}

// Problems with single materials must not fail the export. The build succeeds each time, and the
// geometry stays complete even where a material or texture is dropped.
TEST(ExportMeshDocument, MissingMaterialsAndUnusableImagesKeepTheRestOfTheDocument)
{
    // ID 1 names a null entry; a second set has no entry for ID 1 at all.
    UZVMaterial* WithoutImage = MakeMaterial("Plain", 0, 0);
    for (UZVMaterialSet* Set : {MakeMaterialSet({WithoutImage, nullptr}), MakeMaterialSet({WithoutImage})})
    {
        ZV::GLTF::Document Document;
        std::vector<uint8> Binary;
        ZV::ResultMessages Messages;
        ASSERT_TRUE(Build(MakeBox(50.0, 2), Set, true, Document, Binary, Messages));
        EXPECT_TRUE(Messages.empty()) << "an image of width 0 is no texture and no fault";
        // Only the material that exists is written; the null or absent entry gets no placeholder.
        ASSERT_EQ(Document.materials.size(), 1u);
        EXPECT_FALSE(Document.materials[0].pbrMetallicRoughness->baseColorTexture.has_value());
        // The triangles with ID 1 still form a primitive of their own, only without a material, so
        // no geometry is lost.
        ASSERT_EQ(Document.meshes[0].primitives.size(), 2u);
        int32 WithMaterial = 0;
        for (const ZV::GLTF::Primitive& Primitive : Document.meshes[0].primitives)
        {
            WithMaterial += Primitive.material.has_value() ? 1 : 0;
        }
        EXPECT_EQ(WithMaterial, 1);
    }

    // Pixels that do not fill the image's size cannot be encoded: a warning, the material stays.
    UZVMaterial* Broken = MakeMaterial("Broken", 4, 4);
    // A 4 x 4 image needs 4 x 4 x 4 = 64 bytes. With 8 left, the stated size and the data disagree
    // and encoding fails.
    Broken->BaseColorImage.RawData.resize(8);
    ZV::GLTF::Document Document;
    std::vector<uint8> Binary;
    ZV::ResultMessages Messages;
    ASSERT_TRUE(Build(MakeBox(50.0, 1), MakeMaterialSet({Broken}), true, Document, Binary, Messages));
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Severity, ZV::ResultMessage::Warning);
    EXPECT_EQ(Messages[0].Text, "Failed to encode base-color texture for material Broken");
    // The material is kept without its texture, and the image list stays empty, so no texture can
    // point to an image that was never stored.
    ASSERT_EQ(Document.materials.size(), 1u);
    EXPECT_TRUE(Document.images.empty());
}

TEST(ExportMeshDocument, EmptyMeshIsRefusedWithNothingInTheDocument)
{
    ZV::GLTF::Document Document;
    // The outputs are filled beforehand on purpose. Passing in empty ones would not show whether a
    // refused build clears them or merely leaves them alone.
    Document.meshes.emplace_back();
    std::vector<uint8> Binary{1, 2, 3};
    ZV::ResultMessages Messages;
    // Refusal is reported twice, as the return value and as one error message, and the caller is
    // left with an empty document and no bytes.
    EXPECT_FALSE(Build(FDynamicMesh3(), nullptr, false, Document, Binary, Messages));
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Severity, ZV::ResultMessage::Error);
    EXPECT_EQ(Messages[0].Text, "Mesh is empty, nothing to export");
    EXPECT_TRUE(Document.meshes.empty() && Document.accessors.empty());
    EXPECT_TRUE(Binary.empty());
}
