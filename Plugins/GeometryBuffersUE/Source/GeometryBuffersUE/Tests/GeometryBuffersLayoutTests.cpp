// The byte layout that the scene file and the mesh-repair runtime rely on.

#include "GeometryBuffers.h"
#include "GeometryBuffersConversion.h"
#include "GeometryBuffersTestMeshes.h"

#include <gtest/gtest.h>

using namespace GeometryBuffersTest;

namespace
{
// Drops the compaction flag; the test that needs it calls the converter directly.
std::vector<uint8> BlobOf(const FDynamicMesh3& Mesh)
{
    std::vector<uint8> Bytes;
    bool bCompacted = false;
    EXPECT_TRUE(MeshToGeometryBuffers(Mesh, Bytes, bCompacted));
    return Bytes;
}

// Nine u64 fields of 8 bytes make the 72 bytes. The trailing zeros show that absent parts still
// cost their count or flag.
TEST(GeometryBufferLayout, EmptyMeshIsNineCountsAndReadsBackAsFailure)
{
    const std::vector<uint8> Bytes = BlobOf(FDynamicMesh3());
    ASSERT_EQ(Bytes.size(), 72u);
    const uint64 Expected[9] = {1, 0, 0, 0, 0, 0, 0, 0, 0};  // format, V, T, L, material, colour, N, U, X
    for (size_t Field = 0; Field < 9; ++Field)
    {
        EXPECT_EQ(ReadU64(Bytes, Field * 8), Expected[Field]) << "field " << Field;
    }
    FDynamicMesh3 Target = MakeTriangle();
    // False here means no vertices, not a malformed blob, so the target is emptied instead of
    // being left as it was.
    EXPECT_FALSE(GeometryBuffersToMesh(Bytes, Target));
    EXPECT_EQ(Target.VertexCount(), 0);
    EXPECT_EQ(Target.TriangleCount(), 0);
}

// The size is the 72 bytes of counts and flags, 3 x 24 of positions and 12 of indices. Positions
// therefore start at 16, the triangle count is at 88 and the indices start at 96.
TEST(GeometryBufferLayout, SingleTriangleHasPositionsAndIndicesInPlace)
{
    const std::vector<uint8> Bytes = BlobOf(MakeTriangle());
    ASSERT_EQ(Bytes.size(), 156u);
    EXPECT_EQ(ReadU64(Bytes, 8), 3u);
    double Positions[9];
    std::memcpy(Positions, Bytes.data() + 16, sizeof(Positions));
    // Index 3 is the x of vertex 1 and index 7 the y of vertex 2, so together they show that the
    // order is xyz per vertex and not one axis after another.
    EXPECT_EQ(Positions[3], 1.0);
    EXPECT_EQ(Positions[7], 1.0);
    EXPECT_EQ(ReadU64(Bytes, 88), 1u);
    int32 Indices[3];
    std::memcpy(Indices, Bytes.data() + 96, sizeof(Indices));
    EXPECT_EQ(Indices[0], 0);
    EXPECT_EQ(Indices[1], 1);
    EXPECT_EQ(Indices[2], 2);
    // Six fields remain after the indices. They start at 108, which is not a multiple of 8,
    // because the format adds no padding.
    for (size_t Offset = 108; Offset < 156; Offset += 8)
    {
        EXPECT_EQ(ReadU64(Bytes, Offset), 0u) << "offset " << Offset;  // L, flags and section counts
    }
}

TEST(GeometryBufferLayout, FullMeshHasEverySectionWithItsDescriptorAndTheFormulaSize)
{
    const FDynamicMesh3 Mesh = MakeRichStrip();
    const std::vector<uint8> Bytes = BlobOf(Mesh);
    FGeometryBuffers Buffers;
    ASSERT_TRUE(UnpackGeometryBuffers(Bytes.data(), int64(Bytes.size()), Buffers));
    EXPECT_EQ(Buffers.NumVertices, 6u);
    EXPECT_EQ(Buffers.NumTriangles, 4u);
    EXPECT_EQ(Buffers.NumLayers, 1u);
    EXPECT_NE(Buffers.MaterialIDs, nullptr);
    // Shifting out the element count leaves kind, index mode and components: 0x01000504 is colour
    // (1), corner ids (5) and four components.
    EXPECT_EQ(Buffers.Colors.Descriptor >> 32, 0x01000504u);
    ASSERT_EQ(Buffers.NumNormalSections, 1u);
    EXPECT_EQ(Buffers.Normals[0].Descriptor >> 32, 0x02000503u);
    ASSERT_EQ(Buffers.NumUVSections, 2u);
    EXPECT_EQ(Buffers.UVs[0].Descriptor >> 32, 0x03000502u);
    EXPECT_EQ(Buffers.UVs[0].GetElementCount(), 12u);  // one element per corner
    EXPECT_EQ(Buffers.UVs[1].GetElementCount(), 6u);   // one per vertex
    EXPECT_EQ(Buffers.NumExtraSections, 0u);

    const uint64 V = 6, T = 4;
    // A corner-indexed section is its 8-byte descriptor, 4 bytes per value and three 4-byte ids
    // per triangle. Section(6, 4) is 8 + 96 + 48 = 152.
    const auto Section = [T](uint64 C, uint64 K) { return 8 + 4 * C * K + 12 * T; };
    // The leading 32 bytes are the format and the V, T and L counts; the single 8s are the
    // material flag, the colour flag and the N, U and X counts. The total is 832 bytes.
    const uint64 Expected = 32 + 24 * V + 12 * T + 4 * T + 8 + 4 * T + 8 + Section(6, 4) + 8 + Section(6, 3) + 8 + Section(12, 2) +
                            Section(6, 2) + 8;
    EXPECT_EQ(Bytes.size(), Expected);
    // Feeding the unpacked description back in shows that the size function and the bytes actually
    // written agree.
    EXPECT_EQ(ComputePackedGeometrySize(Buffers), int64(Expected));
}

TEST(GeometryBufferLayout, MeshWithFreeIdsIsWrittenAsItsCompactedCopy)
{
    FDynamicMesh3 Mesh = MakeRichStrip();
    // Frees id 1 between ids that stay in use, which makes the mesh non-compact.
    ASSERT_EQ(Mesh.RemoveTriangle(1, false), EMeshResult::Ok);
    FDynamicMesh3 Compacted;
    Compacted.CompactCopy(Mesh);

    std::vector<uint8> Bytes;
    bool bCompacted = false;
    ASSERT_TRUE(MeshToGeometryBuffers(Mesh, Bytes, bCompacted));
    EXPECT_TRUE(bCompacted);
    EXPECT_FALSE(Mesh.IsTriangle(1));  // the caller's mesh is left as it was
    // Comparing whole blobs covers ids, groups, materials and overlays at once.
    EXPECT_EQ(Bytes, BlobOf(Compacted));

    // bCompacted is still true from the call before, so this also checks that the converter writes
    // the flag when no copy is needed.
    ASSERT_TRUE(MeshToGeometryBuffers(Compacted, Bytes, bCompacted));
    EXPECT_FALSE(bCompacted);
}

// Which UV layers of the source hold elements, and how many sections should come out of them.
struct FUVLayerCase
{
    const char* Name;
    std::vector<bool> Filled;  // per UV layer of the source mesh
    // The number of true entries among the first four of Filled.
    uint64 ExpectedSections;
};

// Gives gtest a readable parameter in failure messages; it is found by argument-dependent lookup,
// so it belongs beside the type.
void PrintTo(const FUVLayerCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class GeometryBufferUVLayers : public ::testing::TestWithParam<FUVLayerCase>
{
};

TEST_P(GeometryBufferUVLayers, EmptyLayersAreLeftOutAndAtMostFourWritten)
{
    const FUVLayerCase& Case = GetParam();
    FDynamicMesh3 Mesh = MakeStrip();
    Mesh.EnableAttributes();
    Mesh.Attributes()->SetNumUVLayers(int32(Case.Filled.size()));
    // Maps each output slot to its source layer: for filled, empty, filled it holds 0 and 2, so
    // slot 1 is compared with source layer 2.
    std::vector<int32> FilledLayers;
    for (int32 Layer = 0; Layer < int32(Case.Filled.size()); ++Layer)
    {
        if (Case.Filled[size_t(Layer)])
        {
            // The value encodes both layer and corner, so a swapped layer or a shifted corner
            // shows up as a mismatch. Layer 2, triangle 1, corner 2 gets (2, 5).
            FillPerCorner(Mesh, *Mesh.Attributes()->GetUVLayer(Layer), [Layer](int32 T, int32 C) { return FVector2f(float(Layer), float(T * 3 + C)); });
            FilledLayers.push_back(Layer);
        }
    }
    const std::vector<uint8> Bytes = BlobOf(Mesh);
    FGeometryBuffers Buffers;
    ASSERT_TRUE(UnpackGeometryBuffers(Bytes.data(), int64(Bytes.size()), Buffers));
    EXPECT_EQ(Buffers.NumUVSections, Case.ExpectedSections);

    FDynamicMesh3 Read;
    ASSERT_TRUE(GeometryBuffersToMesh(Bytes, Read));
    // With no section written the mesh may come back without an attribute set, which counts as
    // zero layers here.
    ASSERT_EQ(Read.HasAttributes() ? Read.Attributes()->NumUVLayers() : 0, int32(Case.ExpectedSections));
    // Bounded by the expected sections, not by FilledLayers: in the case of six filled layers the
    // last two have no slot to compare with.
    for (int32 Slot = 0; Slot < int32(Case.ExpectedSections); ++Slot)
    {
        EXPECT_TRUE(OverlaysMatch(Mesh, Mesh.Attributes()->GetUVLayer(FilledLayers[size_t(Slot)]), Read.Attributes()->GetUVLayer(Slot)))
            << "slot " << Slot;
    }
}

INSTANTIATE_TEST_SUITE_P(Layers, GeometryBufferUVLayers,
                         ::testing::Values(FUVLayerCase{"GapMovesLaterLayerDown", {true, false, true}, 2},
                                           FUVLayerCase{"OnlyFirstFourOfSix", {true, true, true, true, true, true}, 4},
                                           FUVLayerCase{"AllEmpty", {false, false}, 0}),
                         [](const auto& Info) { return Info.param.Name; });

// An unset triangle keeps its place in the id array. If it were dropped, triangle 3 would be read
// with the wrong ids, which is why that triangle is checked after reading.
TEST(GeometryBufferLayout, TrianglesWithoutNormalsAreWrittenWithNegativeIdsAndStayUnset)
{
    FDynamicMesh3 Mesh = MakeStrip();
    Mesh.EnableAttributes();
    FDynamicMeshNormalOverlay& Normals = *Mesh.Attributes()->PrimaryNormals();
    FillPerCorner(Mesh, Normals, [](int32, int32) { return FVector3f(0, 0, 1); });
    Normals.UnsetTriangle(2);

    const std::vector<uint8> Bytes = BlobOf(Mesh);
    FGeometryBuffers Buffers;
    ASSERT_TRUE(UnpackGeometryBuffers(Bytes.data(), int64(Bytes.size()), Buffers));
    int32 Ids[3];
    // Skips the ids of triangles 0 and 1, 24 bytes, and copies because pointers into a blob need
    // not be aligned.
    std::memcpy(Ids, static_cast<const uint8*>(Buffers.Normals[0].Ids) + 2 * sizeof(Ids), sizeof(Ids));
    EXPECT_EQ(Ids[0], -1);
    EXPECT_EQ(Ids[2], -1);

    FDynamicMesh3 Read;
    ASSERT_TRUE(GeometryBuffersToMesh(Bytes, Read));
    EXPECT_FALSE(Read.Attributes()->PrimaryNormals()->IsSetTriangle(2));
    EXPECT_TRUE(Read.Attributes()->PrimaryNormals()->IsSetTriangle(3));
}

// Builds the blob of one triangle with the given UV sections (one f32 pair per element).
std::vector<uint8> TriangleBlobWithUVSections(const std::vector<FGeometryBufferSection>& Sections)
{
    const double Positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const int32 Triangle[3] = {0, 1, 2};
    FGeometryBuffers Buffers;
    Buffers.NumVertices = 3;
    Buffers.Positions = Positions;
    Buffers.NumTriangles = 1;
    Buffers.Triangles = Triangle;
    // Callers pass at most four sections: UVs has four slots, and the loop below fills them before
    // the packer checks the count.
    Buffers.NumUVSections = Sections.size();
    for (size_t Index = 0; Index < Sections.size(); ++Index)
    {
        Buffers.UVs[Index] = Sections[Index];
    }
    // Packing copies the local arrays, so the returned bytes do not depend on them.
    std::vector<uint8> Bytes;
    EXPECT_TRUE(PackGeometryBuffersToArray(Buffers, Bytes));
    return Bytes;
}

// Vertex-id and triangle-id sections are valid in the format but are not applied to the mesh. The
// reader must still step over their ids by the right amount, or the corner section behind them
// would be misread.
TEST(GeometryBufferLayout, SectionsOfUnappliedModesAreSkippedWithTheirIds)
{
    const float Values[6] = {0.5f, 0.5f, 0.25f, 0.75f, 1, 1};
    const int32 VertexIds[3] = {0, 1, 2};
    const int32 TriangleIds[1] = {0};
    // Reversed so that corner order and element order differ: corner 0 must get element 2, (1, 1),
    // and corner 2 element 0, (0.5, 0.5).
    const int32 CornerIds[3] = {2, 1, 0};
    const FGeometryBufferSection PerVertexIds{FGeometryBufferSection::MakeDescriptor(3, 2, 3, 3), Values, VertexIds};
    const FGeometryBufferSection PerTriangle{FGeometryBufferSection::MakeDescriptor(3, 2, 4, 1), Values, TriangleIds};
    const FGeometryBufferSection PerCorner{FGeometryBufferSection::MakeDescriptor(3, 2, 5, 3), Values, CornerIds};

    const std::vector<uint8> Bytes = TriangleBlobWithUVSections({PerVertexIds, PerTriangle, PerCorner});
    // The 108 bytes run up to the end of the indices. Each bracket is descriptor, values and ids:
    // three ids for vertex mode with V = 3, one for triangle mode with T = 1, three for corner
    // mode. The total is 264.
    EXPECT_EQ(Bytes.size(), 108u + 5 * 8 + (8 + 24 + 12) + (8 + 8 + 4) + (8 + 24 + 12) + 8);  // L, flags, N, U, ..., X
    FDynamicMesh3 Read;
    ASSERT_TRUE(GeometryBuffersToMesh(Bytes, Read));
    // Skipped sections still get a layer, so the third section stays layer 2. Reading keeps
    // positions, whereas writing a mesh closes the gaps left by empty layers.
    ASSERT_EQ(Read.Attributes()->NumUVLayers(), 3);
    EXPECT_EQ(Read.Attributes()->GetUVLayer(0)->ElementCount(), 0);
    EXPECT_EQ(Read.Attributes()->GetUVLayer(1)->ElementCount(), 0);
    const FDynamicMeshUVOverlay& Applied = *Read.Attributes()->GetUVLayer(2);
    ASSERT_TRUE(Applied.IsSetTriangle(0));
    EXPECT_EQ(Applied.GetElementAtVertex(0, 0), FVector2f(1, 1));
    EXPECT_EQ(Applied.GetElementAtVertex(0, 2), FVector2f(0.5f, 0.5f));
}

TEST(GeometryBufferLayout, PerVertexSectionGivesEveryCornerItsVertexElement)
{
    const float Values[6] = {0, 0, 1, 0, 0, 1};
    // The ids may be null because mode 0 stores none: the element for a corner is found by its
    // vertex id.
    const FGeometryBufferSection PerVertex{FGeometryBufferSection::MakeDescriptor(3, 2, 0, 3), Values, nullptr};
    FDynamicMesh3 Read;
    ASSERT_TRUE(GeometryBuffersToMesh(TriangleBlobWithUVSections({PerVertex}), Read));
    const FDynamicMeshUVOverlay& UVs = *Read.Attributes()->GetUVLayer(0);
    ASSERT_TRUE(UVs.IsSetTriangle(0));
    // Vertex 1 takes the second pair of Values and vertex 2 the third.
    EXPECT_EQ(UVs.GetElementAtVertex(0, 1), FVector2f(1, 0));
    EXPECT_EQ(UVs.GetElementAtVertex(0, 2), FVector2f(0, 1));
}

// No elements at all is accepted and gives an empty layer, although a per-vertex section with some
// elements but fewer than vertices is refused.
TEST(GeometryBufferLayout, APerVertexSectionWithoutElementsLeavesItsLayerEmpty)
{
    // Null arrays are allowed because zero elements and mode 0 leave no values and no ids to copy.
    const FGeometryBufferSection Empty{FGeometryBufferSection::MakeDescriptor(3, 2, 0, 0), nullptr, nullptr};
    FDynamicMesh3 Read;
    ASSERT_TRUE(GeometryBuffersToMesh(TriangleBlobWithUVSections({Empty}), Read));
    ASSERT_EQ(Read.TriangleCount(), 1);
    EXPECT_FALSE(Read.Attributes()->GetUVLayer(0)->IsSetTriangle(0));
    EXPECT_EQ(Read.Attributes()->GetUVLayer(0)->ElementCount(), 0);
}
}
