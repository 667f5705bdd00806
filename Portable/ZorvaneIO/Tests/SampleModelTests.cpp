// Files that no one here wrote: the sample models of Debian's assimp-testmodels package.
#include "ZorvaneIO/GLTFBufferAccess.h"
#include "ZorvaneIO/GLTFFile.h"
#include "ZorvaneIO/MTLReader.h"
#include "ZorvaneIO/OBJReader.h"
#include "ZorvaneIO/STLReader.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ZV
{
namespace
{

// The path of a sample model, or an empty string (and the test skipped) when it is not installed.
#define SAMPLE_OR_SKIP(variable, relative)                                                         \
    const std::string variable = (Testing::SampleModelFolder() / (relative)).string();             \
    if (!std::filesystem::is_regular_file(variable))                                               \
    GTEST_SKIP() << variable << " is missing (Debian package assimp-testmodels)"

TEST(SampleModels, OBJBoxWithQuadsAndMaterial)
{
    // The macro declares the path and leaves the test at once when the file is absent, so it has
    // to come before anything that reads the file.
    SAMPLE_OR_SKIP(path, "OBJ/box.obj");
    OBJFormatData data;
    ASSERT_TRUE(ReadOBJFile(path, data, OBJReadOptions()));
    EXPECT_EQ(data.Positions.size(), 8u);
    EXPECT_EQ(data.Quads.size(), 6u);
    // A quad is a single entry in Faces and is not split on reading, so the box gives 6 faces, not
    // 12.
    ASSERT_EQ(data.Faces.size(), 6u);
    // The last face has the first material number, which together with the single name below shows
    // that one usemtl name serves the box.
    EXPECT_EQ(data.Faces[5].MaterialID, 0);
    ASSERT_EQ(data.MaterialNames.size(), 1u);
    EXPECT_EQ(data.MaterialNames[0], "Default");
    EXPECT_EQ(data.HeaderComments.size(), 5u);
    EXPECT_EQ(data.Positions[7], Vector3d(0.5, 0.5, 0.5));
}

TEST(SampleModels, OBJWithVertexColours)
{
    SAMPLE_OR_SKIP(path, "OBJ/cube_with_vertexcolors.obj");
    OBJFormatData data;
    ASSERT_TRUE(ReadOBJFile(path, data, OBJReadOptions()));
    ASSERT_EQ(data.Positions.size(), 8u);
    // As many colours as positions means that each vertex line carried one; a single line without
    // would have left this list empty.
    ASSERT_EQ(data.Colors.size(), 8u);
    EXPECT_EQ(data.Colors[0], Vector3f(0.48627f, 0.43137f, 0.47059f));
    EXPECT_EQ(data.Normals.size(), 6u);
    EXPECT_EQ(data.Triangles.size(), 12u);
    // The file's normal number 2 is stored as 1. All three corners share it, which fits six
    // normals for the twelve triangles of a cube.
    EXPECT_EQ(data.Triangles[0].NormalIndices, Index3i(1, 1, 1));
}

TEST(SampleModels, OBJSpiderIndicesStayInRangeAndItsLibraryReads)
{
    SAMPLE_OR_SKIP(path, "OBJ/spider.obj");
    OBJFormatData data;
    ASSERT_TRUE(ReadOBJFile(path, data, OBJReadOptions()));
    EXPECT_EQ(data.Positions.size(), 762u);
    EXPECT_EQ(data.Faces.size(), 1368u);
    EXPECT_EQ(data.MaterialNames.size(), 4u);
    // Real files show whether the shift to zero-based indices is right at both ends: a missing
    // shift would push the highest index past the list, and a double one would turn the lowest
    // into -1.
    for (const OBJTriangle& t : data.Triangles)
        for (int k = 0; k < 3; ++k)
            ASSERT_TRUE(t.PositionIndices[k] >= 0 && static_cast<std::size_t>(t.PositionIndices[k]) < data.Positions.size());
    ASSERT_EQ(data.MaterialLibraries, std::vector<std::string>{"spider.mtl"});

    MTLFormatData materials;
    // The OBJ names its library without a folder, so the name is joined to the folder of the OBJ
    // file itself.
    ASSERT_TRUE(ReadMTLFile((std::filesystem::path(path).parent_path() / "spider.mtl").string(), materials));
    ASSERT_FALSE(materials.Materials.empty());
    // One material with a texture is enough, as not each material has to have one.
    bool anyDiffuseTexture = false;
    for (const OBJMaterial& m : materials.Materials)
        anyDiffuseTexture = anyDiffuseTexture || !m.DiffuseTexture.empty();
    EXPECT_TRUE(anyDiffuseTexture);
}

TEST(SampleModels, STLSpiderReadsTheSameAsTextAndBinary)
{
    SAMPLE_OR_SKIP(text, "STL/Spider_ascii.stl");
    SAMPLE_OR_SKIP(binary, "STL/Spider_binary.stl");
    STLFormatData fromText, fromBinary;
    ASSERT_TRUE(ReadSTLFile(text, fromText));
    ASSERT_TRUE(ReadSTLFile(binary, fromBinary));
    // Both counts are asserted before the loop, because it uses one index for both lists.
    ASSERT_EQ(fromText.Triangles.size(), 1368u);
    ASSERT_EQ(fromBinary.Triangles.size(), 1368u);
    // The header tells which way each file was read: empty after text, 80 bytes after binary.
    EXPECT_TRUE(fromText.Header.empty());
    EXPECT_EQ(fromBinary.Header.size(), 80u);
    for (std::size_t i = 0; i < fromText.Triangles.size(); ++i)
    {
        // Triangles are paired by position, so the comparison relies on both files listing them in
        // the same order.
        const STLTriangle& a = fromText.Triangles[i];
        const STLTriangle& b = fromBinary.Triangles[i];
        for (int k = 0; k < 3; ++k)
        {
            // The text holds rounded decimals and the binary file holds raw floats, so the values
            // are compared with a small tolerance instead of for equality.
            ASSERT_NEAR(a.Vertex0[k], b.Vertex0[k], 1e-5f) << i;
            ASSERT_NEAR(a.Vertex2[k], b.Vertex2[k], 1e-5f) << i;
        }
    }
}

TEST(SampleModels, STLTextFilesOfOtherExporters)
{
    // All three files are asked for before any is read; if one is missing, the whole test is
    // skipped.
    SAMPLE_OR_SKIP(hole, "STL/sphereWithHole.stl");
    SAMPLE_OR_SKIP(twoSolids, "STL/triangle_with_two_solids.stl");
    SAMPLE_OR_SKIP(max, "STL/3DSMaxExport.STL");
    STLFormatData data;
    ASSERT_TRUE(ReadSTLFile(hole, data));
    EXPECT_GT(data.Triangles.size(), 100u);
    STLFormatData two;
    ASSERT_TRUE(ReadSTLFile(twoSolids, two));
    EXPECT_EQ(two.Triangles.size(), 1u) << "only the first solid is read";
    STLFormatData binary;
    ASSERT_TRUE(ReadSTLFile(max, binary));
    EXPECT_EQ(binary.Triangles.size(), 2000u);
}

// Every accessor of a sound sample file passes the range checks, and its positions lie within the
// bounds that the file states.
void ExpectSoundAccessors(const GLTF::Document& document, const std::vector<std::vector<uint8_t>>& buffers)
{
    // ASSERT returns from this helper alone, not from the calling test, which goes on to its next
    // line. The check for an empty list matters because the loop below would otherwise pass
    // without testing anything.
    ASSERT_FALSE(document.accessors.empty());
    for (int i = 0; i < static_cast<int>(document.accessors.size()); ++i)
    {
        GLTF::AccessorData data;
        // On success, data.first points at the first element, stride is the step in bytes to the
        // next one, and count is the number of elements.
        ASSERT_TRUE(GLTF::FindAccessorData(document, buffers, i, data)) << "accessor " << i;
        const GLTF::Accessor& accessor = document.accessors[static_cast<std::size_t>(i)];
        // 5126 is glTF's code for 32-bit floats. The bounds are optional in a glTF file, so both
        // are tested for presence before they are dereferenced below. Other accessors have passed
        // the range check above and need no more.
        if (accessor.type != "VEC3" || accessor.componentType != 5126 || !accessor.min || !accessor.max)
            continue;
        for (int e = 0; e < data.count; ++e)
        {
            float xyz[3];
            // The three floats are copied out, so the address needs no float alignment. Both
            // factors are widened before the multiplication, which keeps a large offset from
            // overflowing an int.
            std::memcpy(xyz, data.first + static_cast<std::size_t>(e) * static_cast<std::size_t>(data.stride), sizeof(xyz));
            for (int k = 0; k < 3; ++k)
            {
                // The bounds stand as decimal text in the JSON while the positions are binary
                // floats, so a little slack covers the rounding.
                ASSERT_GE(xyz[k], (*accessor.min)[static_cast<std::size_t>(k)] - 1e-4f);
                ASSERT_LE(xyz[k], (*accessor.max)[static_cast<std::size_t>(k)] + 1e-4f);
            }
        }
    }
}

TEST(SampleModels, GLTFWithBufferFileDataURIAndGLB)
{
    SAMPLE_OR_SKIP(separate, "glTF2/BoxTextured-glTF/BoxTextured.gltf");
    SAMPLE_OR_SKIP(embedded, "glTF2/BoxTextured-glTF-Embedded/BoxTextured.gltf");
    SAMPLE_OR_SKIP(binary, "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb");
    // The same model is read from three kinds of storage: a separate buffer file, a data URI
    // inside the JSON, and a GLB container. Each read fills a document and one byte vector per
    // buffer.
    GLTF::Document fromSeparate, fromEmbedded, fromBinary;
    std::vector<std::vector<uint8_t>> separateBytes, embeddedBytes, binaryBytes;
    ASSERT_TRUE(GLTF::ReadGLTFFile(separate, fromSeparate, separateBytes, GLTF::ReadOptions()));
    ASSERT_TRUE(GLTF::ReadGLTFFile(embedded, fromEmbedded, embeddedBytes, GLTF::ReadOptions()));
    ASSERT_TRUE(GLTF::ReadGLBFile(binary, fromBinary, binaryBytes, GLTF::ReadOptions()));
    ASSERT_EQ(separateBytes.size(), 1u);
    EXPECT_EQ(separateBytes[0].size(), 840u);
    // Decoding the data URI has to give the separate file's bytes exactly. That is why the
    // embedded version needs no accessor check of its own below.
    EXPECT_EQ(embeddedBytes, separateBytes);
    // The GLB is compared by its accessors, not by its raw bytes; those are checked through the
    // positions and their bounds at the end.
    EXPECT_EQ(fromBinary.accessors, fromSeparate.accessors);
    EXPECT_EQ(fromSeparate.meshes.at(0).primitives.at(0).attributes.count("POSITION"), 1u);
    EXPECT_EQ(fromSeparate.baseFolder, std::filesystem::path(separate).parent_path().string());
    ExpectSoundAccessors(fromSeparate, separateBytes);
    ExpectSoundAccessors(fromBinary, binaryBytes);
}

TEST(SampleModels, GLBEngine)
{
    SAMPLE_OR_SKIP(path, "glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb");
    GLTF::Document document;
    std::vector<std::vector<uint8_t>> buffers;
    ASSERT_TRUE(GLTF::ReadGLBFile(path, document, buffers, GLTF::ReadOptions()));
    // Lower limits are enough here: they show that a larger model arrives with its many meshes and
    // nodes, and the accessor check then goes through its data.
    EXPECT_GT(document.meshes.size(), 10u);
    EXPECT_GT(document.nodes.size(), 10u);
    ExpectSoundAccessors(document, buffers);
}

TEST(SampleModels, GLTFWithCyclicNodesAndMissingBuffer)
{
    SAMPLE_OR_SKIP(recursive, "glTF2/RecursiveNodes/RecursiveNodes.gltf");
    SAMPLE_OR_SKIP(missingBin, "glTF2/MissingBin/BoxTextured.gltf");
    GLTF::Document document;
    std::vector<std::vector<uint8_t>> buffers;
    ASSERT_TRUE(GLTF::ReadGLTFFile(recursive, document, buffers, GLTF::ReadOptions()));
    ASSERT_EQ(document.nodes.size(), 2u);
    // Node 0 has node 1 as its child and node 1 has node 0. The reader stores the child lists as
    // they stand and reports success, so code that walks down the nodes must guard against going
    // round in circles itself.
    EXPECT_EQ(document.nodes[0].children, std::vector<int>{1});
    EXPECT_EQ(document.nodes[1].children, std::vector<int>{0});

    GLTF::Document missing;
    std::vector<std::vector<uint8_t>> missingBytes;
    // A missing buffer file doesn't fail the read. Its place is kept by an empty vector, so that
    // buffer numbers in the document still match positions in the list. The absence shows later,
    // when FindAccessorData finds no bytes for the accessor and returns false; callers have to
    // test that result before they use the data.
    ASSERT_TRUE(GLTF::ReadGLTFFile(missingBin, missing, missingBytes, GLTF::ReadOptions()));
    ASSERT_EQ(missingBytes.size(), 1u);
    EXPECT_TRUE(missingBytes[0].empty());
    GLTF::AccessorData data;
    EXPECT_FALSE(GLTF::FindAccessorData(missing, missingBytes, 0, data)) << "accessors of an absent buffer are refused";
}

} // namespace
} // namespace ZV
