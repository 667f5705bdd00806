/*
 * Checks how a mesh of triangles, quads and polygons stores its faces and their attributes. Faces
 * lists the faces in the order of appending, each ID pointing into the storage of its own kind.
 * Normal, UV and colour channels are set up before the first face, because an appended face then
 * gets elements for each channel; SetFaceAttributeElements can fill these in later. Reset and
 * Clear both empty the mesh, but Clear keeps the channels and FaceOption, while Reset forgets them
 * and keeps the memory blocks.
 */
#include "ZorvaneCore/PolyMesh.h"

#include "CountingAllocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

using ZV::Index3i;
using ZV::Index4i;
using ZV::PolyMesh;

// Vertex i lies at (i, 2i, 3i), so a position tells which vertex it came from.
PolyMesh MeshWithVertices(int count)
{
    PolyMesh mesh;
    for (int i = 0; i < count; ++i)
        mesh.AppendVertex({double(i), double(i * 2), double(i * 3)});
    return mesh;
}

// NumCorners is stored apart from the vertex list, so both are filled from the same input to make
// them agree.
PolyMesh::Polygon MakePolygon(std::vector<int> corners)
{
    PolyMesh::Polygon polygon;
    polygon.NumCorners = static_cast<int>(corners.size());
    for (int v : corners)
        polygon.Vertices.push_back(v);
    return polygon;
}

// Tells by address whether the elements lie within the bytes of the list object itself or in a
// separate block.
template <typename T>
bool UsesInlineStorage(const ZV::small_vector<T>& list)
{
    const auto* begin = reinterpret_cast<const char*>(&list);
    const auto* data = reinterpret_cast<const char*>(list.data());
    return data >= begin && data < begin + sizeof(list);
}

TEST(PolyMeshTest, FaceIdsPackKindAndIndexForReaders)
{
    PolyMesh mesh = MeshWithVertices(6);
    const auto t0 = mesh.AppendTriangle({0, 1, 2}, 0);
    const auto q0 = mesh.AppendQuad({0, 1, 2, 3}, 0);
    const auto p0 = mesh.AppendPolygon(MakePolygon({0, 1, 2, 3, 4}), 0);
    const auto t1 = mesh.AppendTriangle({3, 4, 5}, 0);

    struct Expected
    {
        PolyMesh::AppendedFace Face;
        std::uint32_t Kind;
        std::uint32_t Index;
        int Position;
    };
    // Index counts within a kind and Position counts over all faces: the second triangle is
    // triangle 1 but face 3.
    const Expected cases[] = {{t0, 0, 0, 0}, {q0, 1, 0, 1}, {p0, 2, 0, 2}, {t1, 0, 1, 3}};
    ASSERT_EQ(mesh.Faces.size(), 4u);
    for (const Expected& e : cases)
    {
        EXPECT_EQ(e.Face.Position, e.Position);
        const PolyMesh::FaceID stored = mesh.Faces[static_cast<std::size_t>(e.Position)];
        // The ID is copied as raw bytes to check its layout as well as its fields. The mask and
        // shift below assume that the low byte comes first in memory.
        std::uint64_t word = 0;
        std::memcpy(&word, &stored, sizeof(word));
        EXPECT_EQ(word & 0xFu, e.Kind) << "kind in the low four bits of the first byte";
        EXPECT_EQ(word >> 32, e.Index) << "index in the upper half";
        EXPECT_EQ(stored.Kind, e.Kind);
        EXPECT_EQ(stored.Index, e.Index);
    }
}

TEST(PolyMeshTest, ChannelsAreOnlyAddedToAnEmptyFaceListAndAtMostFourPerKind)
{
    PolyMesh mesh = MeshWithVertices(3);
    EXPECT_EQ(mesh.AddNormalChannel(8), 0);
    EXPECT_EQ(mesh.AddNormalChannel(4), 1);
    // The channels share one element array: the first has 8 normals, so the second starts at 8 and
    // the array grows to 8 + 4 = 12.
    EXPECT_EQ(mesh.Normals.FirstElement[1], 8);
    EXPECT_EQ(mesh.Normals.ElementCount[1], 4);
    EXPECT_EQ(mesh.Normals.Elements.size(), 12u);
    EXPECT_EQ(mesh.AddNormalChannel(1), 2);
    EXPECT_EQ(mesh.AddNormalChannel(1), 3);
    EXPECT_EQ(mesh.AddNormalChannel(1), -1) << "a fifth channel";
    EXPECT_EQ(mesh.Normals.ChannelCount, 4);
    EXPECT_EQ(mesh.Normals.Elements.size(), 14u);

    EXPECT_EQ(mesh.AddUVChannel(-1), -1);
    // One face is enough to close the mesh to new channels and to a new FaceOption, since both
    // decide what is stored for a face when it is appended.
    mesh.AppendTriangle({0, 1, 2}, 0);
    EXPECT_EQ(mesh.AddUVChannel(4), -1) << "faces exist";
    EXPECT_EQ(mesh.UVs.ChannelCount, 0);
    EXPECT_TRUE(mesh.UVs.Elements.empty());
    EXPECT_FALSE(mesh.SetFaceOption(1));
    EXPECT_EQ(mesh.FaceOption, 0);
}

TEST(PolyMeshTest, AppendedFacesAddOneEntryPerChannelOfEachKind)
{
    enum class Source { None, Given, KeepUninitialised };
    struct Case
    {
        Source NormalSource;
        Index3i ExpectedNormal;
        Index3i ExpectedUV;
    };
    const Index3i given[1] = {{5, 6, 7}};
    const Case cases[] = {
        {Source::None, Index3i::Invalid(), Index3i::Invalid()},
        {Source::Given, {5, 6, 7}, Index3i::Invalid()},
        {Source::KeepUninitialised, {1, 2, 3}, {3, 2, 1}},
    };
    for (const Case& c : cases)
    {
        PolyMesh mesh = MeshWithVertices(3);
        ASSERT_EQ(mesh.AddNormalChannel(8), 0);
        ASSERT_EQ(mesh.AddUVChannel(4), 0);
        ASSERT_EQ(mesh.AddColorChannel(2), 0);
        ASSERT_EQ(mesh.AddColorChannel(2), 1);
        const bool keep = c.NormalSource == Source::KeepUninitialised;
        mesh.AppendTriangle({0, 1, 2}, 0, c.NormalSource == Source::Given ? given : nullptr, nullptr, keep);
        ASSERT_EQ(mesh.Normals.TriangleEntries.size(), 1u);
        ASSERT_EQ(mesh.UVs.TriangleEntries.size(), 1u);
        // One triangle with two colour channels gives two entries.
        ASSERT_EQ(mesh.Colors.TriangleEntries.size(), 2u);
        EXPECT_TRUE(mesh.Normals.QuadEntries.empty());
        // With keep set, the entries are added but their values cannot be relied on, so they are
        // filled in here before they are compared.
        if (keep)
        {
            mesh.Normals.TriangleEntries[0] = {1, 2, 3};
            mesh.UVs.TriangleEntries[0] = {3, 2, 1};
        }
        else
        {
            EXPECT_EQ(mesh.Colors.TriangleEntries[1], Index3i::Invalid());
        }
        EXPECT_EQ(mesh.Normals.TriangleEntries[0], c.ExpectedNormal);
        EXPECT_EQ(mesh.UVs.TriangleEntries[0], c.ExpectedUV);
    }
}

TEST(PolyMeshTest, FaceOptionDecidesHowManyGroupIntegersEachFaceKeeps)
{
    struct Case
    {
        int FaceOption;
        std::vector<int> ExpectedGroups;
    };
    // Option 0 stores no groups, option 1 stores the group of each face, and option 2 stores it
    // followed by a 0, so groups 7 and 9 become 7, 0, 9, 0.
    const Case cases[] = {{0, {}}, {1, {7, 9}}, {2, {7, 0, 9, 0}}};
    for (const Case& c : cases)
    {
        PolyMesh mesh = MeshWithVertices(4);
        ASSERT_TRUE(mesh.SetFaceOption(c.FaceOption));
        mesh.AppendTriangle({0, 1, 2}, 7);
        mesh.AppendQuad({0, 1, 2, 3}, 9);
        EXPECT_EQ(std::vector<int>(mesh.FaceGroups.begin(), mesh.FaceGroups.end()), c.ExpectedGroups) << "FaceOption " << c.FaceOption;
    }
}

TEST(PolyMeshTest, SetFaceAttributeElementsWritesTriangleAndQuadEntries)
{
    PolyMesh mesh = MeshWithVertices(4);
    mesh.AddUVChannel(4);
    mesh.AddUVChannel(4);
    mesh.AppendTriangle({0, 1, 2}, 0);
    mesh.AppendQuad({0, 1, 2, 3}, 0);

    const int one[] = {1, 2, 3};
    EXPECT_TRUE(mesh.SetFaceAttributeElements(0, PolyMesh::UVAttribute, one, 1));
    // A triangle's entry is its index times the channel count plus the channel, here 0 * 2 + 1 =
    // 1, so entry 0 stays invalid.
    EXPECT_EQ(mesh.UVs.TriangleEntries[0], Index3i::Invalid());
    EXPECT_EQ(mesh.UVs.TriangleEntries[1], Index3i(1, 2, 3));

    // Channel -1 writes all channels, and the array must then hold channels times corners values,
    // here 2 * 4 = 8, one channel after the other.
    const int all[] = {0, 1, 2, 3, 3, 2, 1, 0};
    EXPECT_TRUE(mesh.SetFaceAttributeElements(1, PolyMesh::UVAttribute, all, -1));
    EXPECT_EQ(mesh.UVs.QuadEntries[0], Index4i(0, 1, 2, 3));
    EXPECT_EQ(mesh.UVs.QuadEntries[1], Index4i(3, 2, 1, 0));
}

TEST(PolyMeshTest, SetFaceAttributeElementsRefusesBadArgumentsWithoutWriting)
{
    PolyMesh mesh = MeshWithVertices(3);
    mesh.AddNormalChannel(3);
    mesh.AppendTriangle({0, 1, 2}, 0);
    const int elements[] = {0, 1, 2, 0, 1, 2};
    struct Case
    {
        const char* Name;
        int Face;
        int Kind;
        const int* Elements;
        int Channel;
        bool Expected;
    };
    // The unknown kind is the one case that returns true, yet it writes nothing either, which the
    // check for an invalid entry after each call confirms.
    const Case cases[] = {
        {"face index equal to the face count", 1, PolyMesh::NormalAttribute, elements, 0, false},
        {"negative face index", -1, PolyMesh::NormalAttribute, elements, 0, false},
        {"null elements", 0, PolyMesh::NormalAttribute, nullptr, 0, false},
        {"channel beyond the channel count", 0, PolyMesh::NormalAttribute, elements, 1, false},
        {"channel of a kind without channels", 0, PolyMesh::UVAttribute, elements, 0, false},
        {"channel below -1", 0, PolyMesh::NormalAttribute, elements, -2, false},
        {"unknown attribute kind", 0, 3, elements, 0, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(mesh.SetFaceAttributeElements(c.Face, c.Kind, c.Elements, c.Channel), c.Expected) << c.Name;
        EXPECT_EQ(mesh.Normals.TriangleEntries.size(), 1u) << c.Name;
        EXPECT_EQ(mesh.Normals.TriangleEntries[0], Index3i::Invalid()) << c.Name;
    }
}

TEST(PolyMeshTest, PolygonChannelElementsAreLaidOutPerChannel)
{
    PolyMesh mesh = MeshWithVertices(5);
    mesh.AddUVChannel(5);
    mesh.AddUVChannel(5);
    mesh.AppendPolygon(MakePolygon({0, 1, 2, 3, 4}), 0);

    // A polygon keeps its elements in its own list, channel by channel: with 5 corners, channel 1
    // starts at 1 * 5 = 5. The first five stay -1 until all channels are written below.
    const int channelOne[] = {4, 3, 2, 1, 0};
    ASSERT_TRUE(mesh.SetFaceAttributeElements(0, PolyMesh::UVAttribute, channelOne, 1));
    const auto& uvs = mesh.Polygons[0].UVs;
    EXPECT_EQ(std::vector<int>(uvs.begin(), uvs.end()), (std::vector<int>{-1, -1, -1, -1, -1, 4, 3, 2, 1, 0}));

    const int both[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_TRUE(mesh.SetFaceAttributeElements(0, PolyMesh::UVAttribute, both, -1));
    EXPECT_EQ(std::vector<int>(uvs.begin(), uvs.end()), std::vector<int>(both, both + 10));
    EXPECT_TRUE(mesh.Polygons[0].Normals.empty());
}

TEST(PolyMeshTest, AppendPolygonTakesOverTheListsAndTheirAllocator)
{
    // Declared outside the block so that it outlives the mesh, which frees memory through it.
    CountingAllocator allocator;
    {
        PolyMesh mesh = MeshWithVertices(4);
        PolyMesh::Polygon polygon;
        polygon.Vertices = ZV::unsafe_vector<int>(&allocator);
        polygon.NumCorners = 4;
        for (int v = 0; v < 4; ++v)
            polygon.Vertices.push_back(v);
        const int* block = polygon.Vertices.data();

        mesh.AppendPolygon(std::move(polygon), 0);
        // The list that was moved from is left empty and without capacity but keeps its allocator,
        // and the one live block now belongs to the mesh.
        EXPECT_TRUE(polygon.Vertices.empty());
        EXPECT_EQ(polygon.Vertices.capacity(), 0u);
        EXPECT_EQ(polygon.Vertices.allocator(), &allocator);
        EXPECT_EQ(mesh.Polygons[0].Vertices.data(), block) << "taken over, not copied";
        EXPECT_EQ(mesh.Polygons[0].NumCorners, 4);
        EXPECT_EQ(allocator.Live.size(), 1u);
    }
    EXPECT_TRUE(allocator.Live.empty()) << "the mesh releases the block through its allocator";
    EXPECT_EQ(allocator.ForeignFrees, 0);
}

TEST(PolyMeshTest, FaceVerticesAndPositionsFollowCornerOrder)
{
    PolyMesh mesh = MeshWithVertices(9);
    mesh.AppendQuad({3, 2, 1, 0}, 0);
    mesh.AppendPolygon(MakePolygon({8, 7, 6, 5, 4, 3, 2, 1, 0}), 0);

    ZV::small_vector<ZV::Vector3d> positions;
    ASSERT_TRUE(mesh.GetFacePositions(mesh.Faces[0], positions));
    ASSERT_EQ(positions.size(), 4u);
    // Four positions fit inside the list object and nine do not. The same list is passed to both
    // calls, so the second has to replace the first result, not add to it.
    EXPECT_TRUE(UsesInlineStorage(positions));
    EXPECT_EQ(positions[0], ZV::Vector3d(3, 6, 9));

    ASSERT_TRUE(mesh.GetFacePositions(mesh.Faces[1], positions));
    ASSERT_EQ(positions.size(), 9u);
    EXPECT_FALSE(UsesInlineStorage(positions));
    for (std::uint32_t k = 0; k < 9; ++k)
        EXPECT_EQ(positions[k], mesh.Vertices[8 - k]);

    ZV::small_vector<int> vertices;
    ASSERT_TRUE(mesh.GetFaceVertices(mesh.Faces[0], vertices));
    EXPECT_EQ(std::vector<int>(vertices.begin(), vertices.end()), (std::vector<int>{3, 2, 1, 0}));
    // Kind 3 is none of the three kinds that faces are stored under, so the lookup fails.
    EXPECT_FALSE(mesh.GetFaceVertices(PolyMesh::FaceID::Make(3, 0), vertices));
}

TEST(PolyMeshTest, ResetForgetsLayoutButKeepsBlocks)
{
    PolyMesh mesh = MeshWithVertices(5);
    mesh.SetFaceOption(1);
    mesh.AddNormalChannel(2);
    mesh.AppendTriangle({0, 1, 2}, 4);
    mesh.AppendPolygon(MakePolygon({0, 1, 2, 3, 4}), 5);
    const std::size_t vertexCapacity = mesh.Vertices.capacity();
    const std::size_t polygonListCapacity = mesh.Polygons[0].Vertices.capacity();

    mesh.Reset();
    EXPECT_TRUE(mesh.Vertices.empty());
    EXPECT_TRUE(mesh.Faces.empty());
    EXPECT_TRUE(mesh.FaceGroups.empty());
    EXPECT_TRUE(mesh.Normals.TriangleEntries.empty());
    EXPECT_EQ(mesh.FaceOption, 0);
    EXPECT_EQ(mesh.Normals.ChannelCount, 0);
    EXPECT_EQ(mesh.Vertices.capacity(), vertexCapacity);
    // The list now has size 0, but its first slot is still constructed and can be reached through
    // data(). Keeping the slot keeps its inner block for later use.
    EXPECT_TRUE(mesh.Polygons.data()[0].Vertices.empty()) << "constructed polygon slots are emptied too";
    EXPECT_EQ(mesh.Polygons.data()[0].Vertices.capacity(), polygonListCapacity);
    EXPECT_EQ(mesh.AddUVChannel(3), 0) << "channels may be added again";
}

TEST(PolyMeshTest, ClearKeepsTheChannelLayoutWithoutElements)
{
    PolyMesh mesh = MeshWithVertices(3);
    mesh.SetFaceOption(1);
    mesh.AddUVChannel(3);
    mesh.AddUVChannel(3);
    mesh.AppendTriangle({0, 1, 2}, 4);

    mesh.Clear();
    EXPECT_TRUE(mesh.Vertices.empty());
    EXPECT_TRUE(mesh.UVs.Elements.empty());
    EXPECT_EQ(mesh.UVs.ChannelCount, 2);
    EXPECT_EQ(mesh.UVs.ElementCount[0], 0);
    EXPECT_EQ(mesh.FaceOption, 1);

    // The layout still applies after clearing: two UV channels give the new triangle two entries,
    // and FaceOption 1 stores its group.
    mesh.AppendVertex({});
    mesh.AppendTriangle({0, 0, 0}, 8);
    EXPECT_EQ(mesh.UVs.TriangleEntries.size(), 2u);
    EXPECT_EQ(mesh.FaceGroups.size(), 1u);
}

TEST(PolyMeshTest, ScaleAndTranslateMoveEveryVertex)
{
    PolyMesh mesh = MeshWithVertices(3);
    mesh.ScaleVertices({2, -1, 0.5});
    mesh.TranslateVertices({1, 1, 1});
    // Vertex 2 starts at (2, 4, 6), is scaled to (4, -4, 3) and then moved to (5, -3, 4). Vertex 0
    // lies at the origin, so scaling leaves it there and it shows the move alone.
    EXPECT_EQ(mesh.Vertices[2], ZV::Vector3d(5, -3, 4));
    EXPECT_EQ(mesh.Vertices[0], ZV::Vector3d(1, 1, 1));
}

} // namespace
