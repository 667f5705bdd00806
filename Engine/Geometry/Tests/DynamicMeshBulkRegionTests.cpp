// Taking a region of triangles out and putting it back in one call each gives what removing and
// inserting the triangles one by one gives, in everything a later edit can see: triangles, edges and
// their ids, each edge's triangles and each vertex's edges in order, reference counts, overlay
// elements, and the ids the free lists hand out next. A triangle set the mesh cannot take is refused
// whole. Restoring ids over and over keeps the free lists bounded without changing what they give.

#include "MeshTestUtil.h"

#include "Util/RefCountVector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <sstream>
#include <string>

namespace
{
using namespace UE::Geometry;

constexpr int32_t GridSize = 24;

FDynamicMesh3 MakeTestGrid(int32_t Size = GridSize)
{
    FDynamicMesh3 Mesh = MeshTestUtil::MakeGrid(Size, Size, true);
    MeshTestUtil::AddTestAttributes(Mesh);
    return Mesh;
}

/** Everything a later edit can read of the mesh's topology and overlays, as text to compare. */
std::string Dump(const FDynamicMesh3& Mesh)
{
    std::ostringstream Out;
    for (const auto* Counts : {&Mesh.GetVerticesRefCounts(), &Mesh.GetTrianglesRefCounts(), &Mesh.GetEdgesRefCounts()})
    {
        for (const uint32_t Count : Counts->GetRawRefCounts()) Out << Count << ' ';
        Out << '\n';
    }
    for (const int32_t T : Mesh.TriangleIndicesItr())
    {
        const FIndex3i V = Mesh.GetTriangle(T), E = Mesh.GetTriEdges(T);
        Out << 't' << T << ' ' << V.A << ',' << V.B << ',' << V.C << " e" << E.A << ',' << E.B << ',' << E.C << " g"
            << Mesh.GetTriangleGroup(T) << '\n';
    }
    for (const int32_t E : Mesh.EdgeIndicesItr())
    {
        const FDynamicMesh3::FEdge Edge = Mesh.GetEdge(E);
        Out << 'e' << E << ' ' << Edge.Vert.A << ',' << Edge.Vert.B << ' ' << Edge.Tri.A << ',' << Edge.Tri.B << '\n';
    }
    for (const int32_t V : Mesh.VertexIndicesItr())
    {
        Out << 'v' << V << ':';
        for (const int32_t E : Mesh.VtxEdgesItr(V)) Out << ' ' << E;
        Out << '\n';
    }
    const FDynamicMeshAttributeSet& Attributes = *Mesh.Attributes();
    const auto DumpOverlay = [&](const auto& Overlay) {
        for (const int32_t T : Mesh.TriangleIndicesItr())
        {
            const FIndex3i Elements = Overlay.GetTriangle(T);
            Out << Elements.A << ',' << Elements.B << ',' << Elements.C << ' ';
        }
        Out << '\n';
        for (int32_t Element = 0; Element < Overlay.MaxElementID(); ++Element)
            Out << (Overlay.IsElement(Element) ? Overlay.GetParentVertex(Element) : -2) << ' ';
        Out << '\n';
    };
    DumpOverlay(*Attributes.PrimaryUV());
    DumpOverlay(*Attributes.PrimaryNormals());
    DumpOverlay(*Attributes.PrimaryColors());
    return Out.str();
}

/** The ids the free lists hand out next: a few vertices, triangles (with their edges) appended. */
std::string NextIDs(FDynamicMesh3 Mesh)
{
    std::ostringstream Out;
    for (int32_t Round = 0; Round < 4; ++Round)
    {
        const int32_t A = Mesh.AppendVertex(FVector3d(100, Round, 0));
        const int32_t B = Mesh.AppendVertex(FVector3d(101, Round, 0));
        const int32_t C = Mesh.AppendVertex(FVector3d(100, Round, 1));
        const int32_t T = Mesh.AppendTriangle(A, B, C);
        const FIndex3i E = Mesh.GetTriEdges(T);
        Out << A << ' ' << B << ' ' << C << ' ' << T << ' ' << E.A << ' ' << E.B << ' ' << E.C << '\n';
    }
    return Out.str();
}

struct FRegionCase
{
    const char* Name;
    std::function<bool(const FDynamicMesh3&, int32_t)> Contains;
    int32_t Size = GridSize;
};

bool Near(const FDynamicMesh3& Mesh, int32_t T, const FVector3d& Centre, double Radius)
{
    return (Mesh.GetTriCentroid(T) - Centre).Length() < Radius;
}

/** The region's triangles in a shuffled order (so no pass can lean on id order), with their records. */
struct FRegion
{
    std::vector<int32_t> IDs;
    std::vector<FIndex3i> Triangles;
    std::vector<int32_t> Groups;
    std::vector<std::vector<FIndex3i>> Elements; // UV, normals, colours
};

FRegion RecordRegion(const FDynamicMesh3& Mesh, const FRegionCase& Case)
{
    FRegion Region;
    for (const int32_t T : Mesh.TriangleIndicesItr())
        if (Case.Contains(Mesh, T)) Region.IDs.push_back(T);
    std::mt19937 Random(7);
    std::shuffle(Region.IDs.begin(), Region.IDs.end(), Random);
    const FDynamicMeshAttributeSet& Attributes = *Mesh.Attributes();
    Region.Elements.resize(3);
    for (const int32_t T : Region.IDs)
    {
        Region.Triangles.push_back(Mesh.GetTriangle(T));
        Region.Groups.push_back(Mesh.GetTriangleGroup(T));
        Region.Elements[0].push_back(Attributes.PrimaryUV()->GetTriangle(T));
        Region.Elements[1].push_back(Attributes.PrimaryNormals()->GetTriangle(T));
        Region.Elements[2].push_back(Attributes.PrimaryColors()->GetTriangle(T));
    }
    return Region;
}

/** Gives the inserted region its overlay corners back, as an undo does after the triangles. */
void RestoreElements(FDynamicMesh3& Mesh, const FRegion& Region, const FDynamicMesh3& Original)
{
    FDynamicMeshAttributeSet& Attributes = *Mesh.Attributes();
    const FDynamicMeshAttributeSet& Source = *Original.Attributes();
    const auto Restore = [&](auto& Overlay, const auto& SourceOverlay, const std::vector<FIndex3i>& Elements) {
        float Value[4] = {};
        for (const FIndex3i& Triangle : Elements)
            for (int32_t Corner = 0; Corner < 3; ++Corner)
            {
                if (Overlay.IsElement(Triangle[Corner])) continue;
                SourceOverlay.GetElement(Triangle[Corner], Value);
                Overlay.InsertElement(Triangle[Corner], Value);
            }
        Overlay.SetTriangles(Region.IDs, Elements);
    };
    Restore(*Attributes.PrimaryUV(), *Source.PrimaryUV(), Region.Elements[0]);
    Restore(*Attributes.PrimaryNormals(), *Source.PrimaryNormals(), Region.Elements[1]);
    Restore(*Attributes.PrimaryColors(), *Source.PrimaryColors(), Region.Elements[2]);
}
} // namespace

TEST(DynamicMeshBulkRegionTest, RemovingAndInsertingARegionAtOnceMatchesOneByOne)
{
    const FVector3d Middle(GridSize / 2.0, GridSize / 2.0, 0);
    const FRegionCase Cases[] = {
        {"interior patch", [&](const FDynamicMesh3& M, int32_t T) { return Near(M, T, Middle, 6.0); }},
        {"patch touching the boundary", [&](const FDynamicMesh3& M, int32_t T) { return Near(M, T, FVector3d(0, 5, 0), 7.0); }},
        // Every other quad of a patch: its vertices keep triangles in two or more separate fans meanwhile.
        {"checkerboard patch leaving bowties",
         [&](const FDynamicMesh3& M, int32_t T) {
             const FVector3d C = M.GetTriCentroid(T);
             return Near(M, T, Middle, 8.0) && (int32_t(C.X) + int32_t(C.Y)) % 2 == 0;
         }},
        {"whole mesh", [](const FDynamicMesh3&, int32_t) { return true; }},
        // Thousands of triangles: every pass takes its parallel form.
        {"large patch", [](const FDynamicMesh3& M, int32_t T) { return Near(M, T, FVector3d(50, 50, 0), 35.0); }, 100},
    };
    for (const FRegionCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        const FDynamicMesh3 Original = MakeTestGrid(Case.Size);
        const FRegion Region = RecordRegion(Original, Case);
        ASSERT_FALSE(Region.IDs.empty());
        FDynamicMesh3 OneByOne = Original, Bulk = Original;

        for (const int32_t T : Region.IDs) OneByOne.RemoveTriangle(T, false, false);
        // Ids named twice or not live are skipped, as the single removals skip them.
        std::vector<int32_t> Named = Region.IDs;
        Named.push_back(Region.IDs.front());
        Named.push_back(Original.MaxTriangleID() + 5);
        Bulk.RemoveTriangles(Named);
        EXPECT_EQ(Dump(Bulk), Dump(OneByOne)) << "after removal";
        EXPECT_EQ(NextIDs(Bulk), NextIDs(OneByOne)) << "after removal";
        EXPECT_TRUE(Bulk.CheckValidity());

        // Back in another order than they left, as a redo after an undo does.
        std::vector<size_t> Order(Region.IDs.size());
        for (size_t I = 0; I < Order.size(); ++I) Order[I] = Order.size() - 1 - I;
        std::vector<int32_t> IDs;
        std::vector<FIndex3i> Triangles;
        std::vector<int32_t> Groups;
        for (const size_t I : Order)
        {
            IDs.push_back(Region.IDs[I]);
            Triangles.push_back(Region.Triangles[I]);
            Groups.push_back(Region.Groups[I]);
        }
        for (size_t I = 0; I < IDs.size(); ++I) ASSERT_EQ(OneByOne.InsertTriangle(IDs[I], Triangles[I], Groups[I]), EMeshResult::Ok);
        ASSERT_EQ(Bulk.InsertTriangles(IDs, Triangles, Groups), EMeshResult::Ok);
        EXPECT_EQ(Dump(Bulk), Dump(OneByOne)) << "after insertion";
        EXPECT_EQ(NextIDs(Bulk), NextIDs(OneByOne)) << "after insertion";

        RestoreElements(OneByOne, Region, Original);
        RestoreElements(Bulk, Region, Original);
        EXPECT_EQ(Dump(Bulk), Dump(OneByOne)) << "with the elements back";
        EXPECT_TRUE(Bulk.CheckValidity());
        for (const int32_t T : Original.TriangleIndicesItr())
        {
            ASSERT_EQ(Bulk.GetTriangle(T), Original.GetTriangle(T)) << T;
            ASSERT_EQ(Bulk.GetTriangleGroup(T), Original.GetTriangleGroup(T)) << T;
            ASSERT_EQ(Bulk.Attributes()->PrimaryNormals()->GetTriangle(T), Original.Attributes()->PrimaryNormals()->GetTriangle(T)) << T;
        }
    }
}

TEST(DynamicMeshBulkRegionTest, ATriangleSetTheMeshCannotTakeIsRefusedWhole)
{
    FDynamicMesh3 Mesh = MeshTestUtil::MakeGrid(4, 4);
    // A hole of two triangles (one quad) to fill, and a free vertex beside the grid.
    const FIndex3i First = Mesh.GetTriangle(0), Second = Mesh.GetTriangle(1);
    Mesh.RemoveTriangle(0, false, false);
    Mesh.RemoveTriangle(1, false, false);
    const int32_t Loose = Mesh.AppendVertex(FVector3d(-3, -3, 0));
    const int32_t Free = Mesh.MaxTriangleID() + 3;
    struct FCase
    {
        const char* Name;
        std::vector<int32_t> IDs;
        std::vector<FIndex3i> Triangles;
        EMeshResult Expected;
    };
    const FIndex3i Third = Mesh.GetTriangle(2);
    const FCase Cases[] = {
        {"a live id", {0, 2}, {First, Second}, EMeshResult::Failed_TriangleAlreadyExists},
        {"an id named twice", {0, 0}, {First, Second}, EMeshResult::Failed_TriangleAlreadyExists},
        {"a negative id", {0, -1}, {First, Second}, EMeshResult::Failed_CannotAllocateTriangle},
        {"a corner that is no vertex", {0, 1}, {First, FIndex3i(Second.A, Second.B, 9999)}, EMeshResult::Failed_NotAVertex},
        {"a degenerate triangle", {0, 1}, {First, FIndex3i(Second.A, Second.A, Second.C)}, EMeshResult::Failed_InvalidNeighbourhood},
        {"a copy of a live triangle", {0, Free}, {First, FIndex3i(Third.A, Third.C, Third.B)}, EMeshResult::Failed_FoundDuplicateTriangle},
        {"two copies of one new triangle", {0, 1, Free}, {First, Second, FIndex3i(First.A, First.C, First.B)},
         EMeshResult::Failed_FoundDuplicateTriangle},
        {"a third triangle on a new edge", {0, 1, Free}, {First, Second, FIndex3i(First.B, First.C, Loose)},
         EMeshResult::Failed_WouldCreateNonmanifoldEdge},
        {"a third triangle on a live edge", {0, Free}, {First, FIndex3i(Third.B, Third.C, Loose)},
         EMeshResult::Failed_WouldCreateNonmanifoldEdge},
        {"spans of different lengths", {0, 1}, {First}, EMeshResult::Failed_Unsupported},
    };
    const std::string Before = [&] {
        std::ostringstream Out;
        Out << Mesh.TriangleCount() << ' ' << Mesh.EdgeCount() << ' ' << NextIDs(Mesh);
        return Out.str();
    }();
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        FDynamicMesh3 Copy = Mesh;
        EXPECT_EQ(Copy.InsertTriangles(Case.IDs, Case.Triangles), Case.Expected);
        std::ostringstream After;
        After << Copy.TriangleCount() << ' ' << Copy.EdgeCount() << ' ' << NextIDs(Copy);
        EXPECT_EQ(After.str(), Before);
        EXPECT_TRUE(Copy.CheckValidity());
    }
    EXPECT_EQ(Mesh.InsertTriangles(std::vector<int32_t>{0, 1}, std::vector<FIndex3i>{First, Second}), EMeshResult::Ok);
    EXPECT_TRUE(Mesh.CheckValidity());
}

TEST(DynamicMeshBulkRegionTest, RestoringIdsOverAndOverKeepsTheFreeListBoundedAndItsOrder)
{
    // The list without sweeps is the reference: Allocate takes the last entry still free.
    FRefCountVector Counts;
    std::vector<int32_t> Reference;
    std::vector<uint8_t> Live;
    const auto ReferenceAllocate = [&] {
        while (!Reference.empty())
        {
            const int32_t Index = Reference.back();
            Reference.pop_back();
            if (!Live[size_t(Index)]) return Index;
        }
        Live.push_back(0);
        return int32_t(Live.size()) - 1;
    };
    std::mt19937 Random(3);
    for (int32_t I = 0; I < 4000; ++I)
    {
        Counts.Allocate();
        Live.push_back(1);
    }
    for (int32_t Round = 0; Round < 300; ++Round)
    {
        // Free a batch, bring most of it back under its ids, and allocate a few fresh ones.
        std::vector<int32_t> Batch;
        for (int32_t K = 0; K < 200; ++K)
        {
            const int32_t Index = int32_t(Random() % 4000);
            if (!Live[size_t(Index)]) continue;
            Counts.Decrement(Index);
            Reference.push_back(Index);
            Live[size_t(Index)] = 0;
            Batch.push_back(Index);
        }
        for (size_t K = 0; K + 3 < Batch.size(); ++K)
        {
            ASSERT_TRUE(Counts.AllocateAt(Batch[K]));
            Live[size_t(Batch[K])] = 1;
        }
        const size_t FreeIds = size_t(Counts.GetMaxIndex() - Counts.GetCount());
        ASSERT_LE(Counts.GetFreeListSize(), 2 * FreeIds + 1024) << "round " << Round;
        for (int32_t K = 0; K < 2; ++K)
        {
            const int32_t Expected = ReferenceAllocate();
            ASSERT_EQ(Counts.Allocate(), Expected) << "round " << Round;
            Live[size_t(Expected)] = 1;
        }
    }
    EXPECT_GT(Reference.size(), 20000u); // the list without sweeps grew all along
}
