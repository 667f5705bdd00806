// The dynamic-mesh chunk builder's bulk batch append against the one-by-one calls it must match.

#include "ZVDynamicMeshChunkBuilder.h"
#include "ZVTaskParallelForBackend.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "ZorvaneGrid/ModelGrid.h"
#include "ZorvaneGrid/ModelGridMesher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

using namespace UE::Geometry;

namespace
{
// Replays every batch through the one-by-one calls: the reference the bulk append must equal.
class FOneByOneChunkBuilder : public FZVDynamicMeshChunkBuilder
{
public:
    using FZVDynamicMeshChunkBuilder::FZVDynamicMeshChunkBuilder;
    // The qualified call goes straight to the interface's own implementation, past the bulk
    // override in the parent class. The element calls it makes still land in the parent's methods,
    // so both builders differ only in how a batch is taken apart.
    void AppendBatch(const ZV::ModelGridChunkMeshBatch& Batch) override { ZV::IModelGridChunkMeshBuilder::AppendBatch(Batch); }
};

class FOneByOneChunkBuilderFactory : public ZV::IModelGridChunkMeshBuilderFactory
{
public:
    // Both parts are switched on here, so a bulk factory compared with this one must be made with
    // (true, true) as well.
    std::unique_ptr<ZV::IModelGridChunkMeshBuilder> CreateBuilder() override { return std::make_unique<FOneByOneChunkBuilder>(true, true); }
};

class FFixedMaterialMap : public ZV::IModelGridMaterialMap
{
public:
    // The id (0 to 4) depends on the colour word alone, so two separate map objects give the same
    // cell the same material.
    int32_t GetMaterialIndex(ZV::EModelGridCellMaterialType, uint32_t ColorWord) const override { return int32_t(ColorWord % 5); }
};

// Compares ids as well as values: equal colours stored under different element ids count as a
// difference. A failed ASSERT leaves only this helper; the caller goes on with its next check.
template <typename OverlayType> void ExpectSameOverlay(const OverlayType* A, const OverlayType* B, int32_t MaxTriangleID, const char* Name)
{
    // Either both overlays exist or neither does, which is why testing A alone is enough below.
    ASSERT_EQ(A == nullptr, B == nullptr) << Name;
    if (!A)
    {
        return;
    }
    // Fatal, because the loop uses A's id range to index both overlays.
    ASSERT_EQ(A->MaxElementID(), B->MaxElementID()) << Name;
    for (int32_t E = 0; E < A->MaxElementID(); ++E)
    {
        ASSERT_EQ(A->IsElement(E), B->IsElement(E)) << Name << " element " << E;
        if (A->IsElement(E))
        {
            EXPECT_EQ(A->GetElement(E), B->GetElement(E)) << Name << " element " << E;
            EXPECT_EQ(A->GetParentVertex(E), B->GetParentVertex(E)) << Name << " element " << E;
        }
    }
    // Runs over the triangle ids of the mesh, so triangles whose elements were left unset or
    // refused are compared too.
    for (int32_t T = 0; T < MaxTriangleID; ++T)
    {
        EXPECT_EQ(A->GetTriangle(T), B->GetTriangle(T)) << Name << " triangle " << T;
    }
}

// Exact equality throughout, with no tolerance: both meshes must have taken the same input in the
// same order. Both need an attribute set, since it is dereferenced unchecked.
void ExpectSameMesh(const FDynamicMesh3& A, const FDynamicMesh3& B)
{
    ASSERT_EQ(A.MaxVertexID(), B.MaxVertexID());
    for (int32_t V = 0; V < A.MaxVertexID(); ++V)
    {
        ASSERT_EQ(A.IsVertex(V), B.IsVertex(V)) << "vertex " << V;
        EXPECT_EQ(A.GetVertex(V), B.GetVertex(V)) << "vertex " << V;
    }
    ASSERT_EQ(A.MaxTriangleID(), B.MaxTriangleID());
    // Catches a builder that allocates a different number of groups even when no triangle uses the
    // extra ones.
    EXPECT_EQ(A.MaxGroupID(), B.MaxGroupID());
    for (int32_t T = 0; T < A.MaxTriangleID(); ++T)
    {
        ASSERT_EQ(A.IsTriangle(T), B.IsTriangle(T)) << "triangle " << T;
        // Corner order counts, so a triangle with the same vertices in flipped or rotated order
        // fails.
        EXPECT_EQ(A.GetTriangle(T), B.GetTriangle(T)) << "triangle " << T;
        EXPECT_EQ(A.GetTriangleGroup(T), B.GetTriangleGroup(T)) << "triangle " << T;
    }
    const FDynamicMeshAttributeSet& AttrA = *A.Attributes();
    const FDynamicMeshAttributeSet& AttrB = *B.Attributes();
    ExpectSameOverlay(AttrA.PrimaryColors(), AttrB.PrimaryColors(), A.MaxTriangleID(), "colours");
    ExpectSameOverlay(AttrA.PrimaryNormals(), AttrB.PrimaryNormals(), A.MaxTriangleID(), "normals");
    ExpectSameOverlay(AttrA.PrimaryUV(), AttrB.PrimaryUV(), A.MaxTriangleID(), "UVs");
    ASSERT_EQ(AttrA.HasMaterialID(), AttrB.HasMaterialID());
    if (AttrA.HasMaterialID())
    {
        for (int32_t T = 0; T < A.MaxTriangleID(); ++T)
        {
            EXPECT_EQ(AttrA.GetMaterialID()->GetValue(T), AttrB.GetMaterialID()->GetValue(T)) << "material of triangle " << T;
        }
    }
    // Two meshes can agree and still be broken in the same way, so A's internal consistency is
    // checked separately.
    EXPECT_TRUE(A.CheckValidity());
}

// One element triple serves normals, colours and UVs alike, which works because FBatchData holds
// four of each. The material id follows the first vertex (vertex 0 gives 3, vertex 2 gives 5), so
// a material written to the wrong triangle can show up.
ZV::ModelGridChunkTriangle MakeTriangle(ZV::Index3i Vertices, int32_t Group, ZV::Index3i Elements, bool bHasUVs = true)
{
    ZV::ModelGridChunkTriangle T;
    T.Vertices = Vertices;
    T.Group = Group;
    T.MaterialId = Vertices.a + 3;
    T.Normals = T.Colors = T.UVs = Elements;
    T.bHasUVs = bHasUVs;
    return T;
}

// Two quads over five vertices plus every way a triangle or its elements can be refused.
struct FBatchData
{
    std::vector<ZV::Vector3d> Positions{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}};
    std::vector<ZV::Vector4f> Colors{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
    std::vector<ZV::Vector3f> Normals{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    std::vector<ZV::Vector2f> UVs{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // All indices are local to the batch. The order matters, because a refusal depends on what is
    // already in the mesh: {1, 0, 4} becomes the second triangle on edge 0-1, and only then is {0,
    // 4, 1} one too many. Moving entries changes which ones survive, and with them the triangle
    // count the test expects.
    std::vector<ZV::ModelGridChunkTriangle> Triangles{
        MakeTriangle({0, 1, 2}, 0, {0, 1, 2}),
        MakeTriangle({0, 2, 3}, 1, {0, 2, 3}, false),  // UVs left unset
        MakeTriangle({0, 1, 2}, 0, {0, 1, 2}),          // duplicate: refused
        MakeTriangle({1, 1, 4}, 0, {0, 1, 2}),          // degenerate: refused
        MakeTriangle({0, 1, 9}, 0, {0, 1, 2}),          // vertex outside the batch: refused
        MakeTriangle({1, 0, 4}, -1, {3, 0, 1}),         // group outside the batch; elements already serve other vertices
        MakeTriangle({0, 4, 1}, 0, {0, 1, 2}),          // a third triangle on edge 0-1: refused
        MakeTriangle({2, 4, 1}, 1, {2, 7, 1}),          // an element outside the batch: attributes refused
    };

    // The batch only points into this object's vectors, so the object must outlive it. Two groups
    // cover the group numbers 0 and 1 used above; passing 1 puts group 1 outside the batch.
    ZV::ModelGridChunkMeshBatch View(int32_t NumGroups = 2) const
    {
        ZV::ModelGridChunkMeshBatch Batch;
        Batch.Positions = Positions.data();
        Batch.NumPositions = int32_t(Positions.size());
        Batch.Colors = Colors.data();
        Batch.NumColors = int32_t(Colors.size());
        Batch.Normals = Normals.data();
        Batch.NumNormals = int32_t(Normals.size());
        Batch.UVs = UVs.data();
        Batch.NumUVs = int32_t(UVs.size());
        Batch.NumGroups = NumGroups;
        Batch.Triangles = Triangles.data();
        Batch.NumTriangles = int32_t(Triangles.size());
        return Batch;
    }
};

TEST(ZVDynamicMeshChunkBuilderTest, BatchesGiveTheSameMeshAsTheOneByOneCalls)
{
    const FBatchData Data;
    for (const auto& [bWithUVs, bWithMaterialIDs] : {std::pair{true, true}, std::pair{false, false}, std::pair{true, false}})
    {
        SCOPED_TRACE(testing::Message() << "UVs " << bWithUVs << ", material ids " << bWithMaterialIDs);
        FZVDynamicMeshChunkBuilder Bulk(bWithUVs, bWithMaterialIDs);
        FOneByOneChunkBuilder OneByOne(bWithUVs, bWithMaterialIDs);
        // Both builders get the same call sequence through the base pointer; virtual dispatch
        // selects the bulk or the replayed append.
        for (FZVDynamicMeshChunkBuilder* Builder : {static_cast<FZVDynamicMeshChunkBuilder*>(&Bulk), static_cast<FZVDynamicMeshChunkBuilder*>(&OneByOne)})
        {
            // Direct appends before and between the batches shift every id the batches get.
            Builder->AppendVertex(ZV::Vector3d(5, 5, 5));
            Builder->AllocateGroupID();
            Builder->AppendBatch(Data.View());
            // Shifts the colour ids but not those of normals and UVs, so the next batch needs a
            // separate offset for each kind of element.
            Builder->AppendColor(ZV::Vector4f(0.5f, 0.5f, 0.5f, 1), true);
            // With one group, the triangles of group 1 now fall outside the range too, a case the
            // first batch has only as -1.
            Builder->AppendBatch(Data.View(1));
            Builder->AppendBatch(ZV::ModelGridChunkMeshBatch{});
        }
        ExpectSameMesh(Bulk.GetMesh(), OneByOne.GetMesh());
        // An absolute count, since the comparison above would also pass if both builders dropped
        // the same triangles.
        EXPECT_EQ(Bulk.GetTriangleCount(), 2 * 4);  // per batch: the two quad halves, the re-grouped one and the last
    }
}

TEST(ZVDynamicMeshChunkBuilderTest, AResetBuilderAppendsBatchesFromEmpty)
{
    const FBatchData Data;
    // The reused builder keeps its id buffer from the first batch. Anything that survived Reset,
    // such as old ids or overlay pointers, would show as a difference from the fresh builder.
    FZVDynamicMeshChunkBuilder Reused(true, true);
    Reused.AppendBatch(Data.View());
    Reused.Reset();
    Reused.AppendBatch(Data.View());
    FOneByOneChunkBuilder Fresh(true, true);
    Fresh.AppendBatch(Data.View());
    ExpectSameMesh(Reused.GetMesh(), Fresh.GetMesh());
}

// Collects the chunk meshes of a mesher, ordered by their bounds so that two meshers' chunks pair up.
class FChunkCollector : public ZV::IModelGridChunkMeshVisitor
{
public:
    // Borrowed: each mesh belongs to its chunk builder and must not be used after that builder is
    // gone.
    std::vector<const FDynamicMesh3*> Meshes;

    void VisitChunkMesh(ZV::IModelGridChunkMeshBuilder& Builder) override
    {
        // Unchecked cast, valid because both factories in these tests make this class or one
        // derived from it.
        Meshes.push_back(&static_cast<FZVDynamicMeshChunkBuilder&>(Builder).GetMesh());
    }
    void Sort()
    {
        const auto Key = [](const FDynamicMesh3* Mesh) {
            const FVector3d Min = Mesh->GetBounds().Min;
            // The triangle count only breaks ties between chunks with the same minimum corner.
            return std::tuple(Min.X, Min.Y, Min.Z, Mesh->TriangleCount());
        };
        std::sort(Meshes.begin(), Meshes.end(), [&](const FDynamicMesh3* A, const FDynamicMesh3* B) { return Key(A) < Key(B); });
    }
};

// Every cell type in each material kind, in rows that cross block borders (x 15/16, negative y) and
// touch each other, so that hidden faces, shapes, colour seams and chunk borders all occur.
void FillVariedGrid(ZV::ModelGrid& Grid)
{
    const ZV::EModelGridCellType Types[] = {
        ZV::EModelGridCellType::Filled,  ZV::EModelGridCellType::Slab,      ZV::EModelGridCellType::Ramp,
        ZV::EModelGridCellType::Corner,  ZV::EModelGridCellType::Pyramid,   ZV::EModelGridCellType::Peak,
        ZV::EModelGridCellType::Cylinder, ZV::EModelGridCellType::CutCorner, ZV::EModelGridCellType::ParametricCornerCut,
        ZV::EModelGridCellType::ParametricEdgeChamfer};
    const ZV::EModelGridCellMaterialType Materials[] = {ZV::EModelGridCellMaterialType::RGBAColor, ZV::EModelGridCellMaterialType::RGBColorPlusIndex,
                                                        ZV::EModelGridCellMaterialType::PerFaceColors};
    // Advances with Row and is not reset per material, so each material gets two rows: -2 and -1,
    // then 0 and 1, then 2 and 3.
    int32_t Y = -2;
    for (ZV::EModelGridCellMaterialType Material : Materials)
    {
        for (int32_t Row = 0; Row < 2; ++Row, ++Y)
        {
            for (int32_t I = 0; I < 14; ++I)
            {
                const int32_t X = 10 + I;
                // Fourteen columns over ten types put every type in every row. The shift by three
                // gives rows different neighbours: column 0 is Filled in the first row and Corner
                // in the second.
                ZV::ModelGridCell Cell = ZV::ModelGridCell::MakeDefault(Types[(I + Row * 3) % std::size(Types)]);
                Cell.MaterialType = Material;
                if (Material == ZV::EModelGridCellMaterialType::PerFaceColors)
                {
                    Cell.Color = {};
                    for (int32_t F = 0; F < ZV::ModelGridNumFaceColors; ++F)
                    {
                        Cell.FaceColors[F] = ZV::ModelGridColor{uint8_t(F * 40), uint8_t(I * 10), 50, 255};
                    }
                }
                else
                {
                    // The casts wrap modulo 256, so row -2 gives 196 (-60 + 256) and negative rows
                    // still get distinct colours. The fourth component cycles through 0, 1 and 2.
                    Cell.Color = ZV::ModelGridColor{uint8_t(I * 17), uint8_t(Y * 30), 90, uint8_t(I % 3)};
                }
                // A failed ASSERT returns from this function only, so the caller wraps the call in
                // ASSERT_NO_FATAL_FAILURE to stop as well.
                ASSERT_TRUE(Grid.SetCell(ZV::Vector3i(X, Y, 0), Cell));
                // A Filled column under every other cell: hidden faces inside and across the border.
                if (I % 2 == 0)
                {
                    ASSERT_TRUE(Grid.SetCell(ZV::Vector3i(X, Y, -1), ZV::ModelGridCell::MakeDefault(ZV::EModelGridCellType::Filled)));
                }
            }
        }
    }
}

TEST(ZVDynamicMeshChunkBuilderTest, AVariedGridMeshesTheSameInBulkAsOneByOne)
{
    // Has the library's parallel loops run on engine tasks, as the module's start-up does.
    ZV::RegisterParallelForBackend(std::make_unique<FZVTaskParallelForBackend>(), 0);
    ZV::ModelGrid Grid;
    Grid.Initialize(ZV::Vector3d(10, 10, 10));
    ASSERT_NO_FATAL_FAILURE(FillVariedGrid(Grid));
    // With cells of 10 units the filled columns end near x = 240, so the box takes in the whole
    // grid with room to spare.
    const ZV::AxisBox3d Box(ZV::Vector3d(-1000, -1000, -1000), ZV::Vector3d(1000, 1000, 1000));

    FZVDynamicMeshChunkBuilderFactory BulkFactory(true, true);
    FOneByOneChunkBuilderFactory OneByOneFactory;
    // Declared outside the loop because the collectors keep pointers to the chunk meshes until the
    // final comparison.
    ZV::ModelGridMesher BulkMesher, OneByOneMesher;
    FChunkCollector Bulk, OneByOne;
    const std::pair<ZV::ModelGridMesher*, FChunkCollector*> Runs[] = {{&BulkMesher, &Bulk}, {&OneByOneMesher, &OneByOne}};
    for (const auto& [Mesher, Collector] : Runs)
    {
        // The two factories are unrelated classes, so the cast to their interface gives the
        // conditional expression a common type.
        ASSERT_TRUE(Mesher->Initialize(Grid.CellDimensions, Mesher == &BulkMesher ? static_cast<ZV::IModelGridChunkMeshBuilderFactory&>(BulkFactory)
                                                                                 : OneByOneFactory));
        Mesher->SetMaterialSet(std::make_shared<FFixedMaterialMap>());
        ASSERT_TRUE(Mesher->AppendMeshForBox(Grid, Box, [](uint64_t) {}));
        Mesher->ForEachChunkMesh(*Collector);
        Collector->Sort();
    }
    ASSERT_GE(Bulk.Meshes.size(), 4u);  // the rows span two blocks in x and two in y
    // Fatal, because the loop below indexes both lists by the size of the first.
    ASSERT_EQ(Bulk.Meshes.size(), OneByOne.Meshes.size());
    for (size_t I = 0; I < Bulk.Meshes.size(); ++I)
    {
        SCOPED_TRACE(testing::Message() << "chunk " << I);
        // Two empty chunks would compare equal and prove nothing.
        EXPECT_GT(Bulk.Meshes[I]->TriangleCount(), 0);
        ExpectSameMesh(*Bulk.Meshes[I], *OneByOne.Meshes[I]);
    }
}
} // namespace
