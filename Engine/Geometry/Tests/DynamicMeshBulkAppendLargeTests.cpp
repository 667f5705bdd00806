// Bulk building on the worker pool: AppendTriangles on lists large enough for its bulk path, with the
// refusals spread over every chunk, against AppendTriangle one by one; and FSmallListSet::InsertBulk
// against Insert one by one, with fresh, overflowing and already filled lists.

#include "DynamicMesh/DynamicMesh3.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Util/SmallListSet.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace UE::Geometry;

namespace
{
std::vector<int32_t> EdgesOf(const FDynamicMesh3& Mesh, int32_t Vid)
{
    std::vector<int32_t> Edges;
    for (int32_t E : Mesh.VtxEdgesItr(Vid)) Edges.push_back(E);
    return Edges;
}

void ExpectSameMesh(const FDynamicMesh3& Expected, const FDynamicMesh3& Actual)
{
    ASSERT_EQ(Expected.MaxTriangleID(), Actual.MaxTriangleID());
    ASSERT_EQ(Expected.MaxEdgeID(), Actual.MaxEdgeID());
    EXPECT_EQ(Expected.MaxGroupID(), Actual.MaxGroupID());
    int32_t Mismatches = 0;
    for (int32_t Tid = 0; Tid < Expected.MaxTriangleID() && Mismatches < 10; ++Tid)
    {
        const bool bSame = Expected.GetTriangle(Tid) == Actual.GetTriangle(Tid) && Expected.GetTriEdges(Tid) == Actual.GetTriEdges(Tid) &&
                           Expected.GetTriangleGroup(Tid) == Actual.GetTriangleGroup(Tid);
        Mismatches += bSame ? 0 : 1;
        EXPECT_TRUE(bSame) << "triangle " << Tid;
    }
    for (int32_t Eid = 0; Eid < Expected.MaxEdgeID() && Mismatches < 10; ++Eid)
    {
        const bool bSame = Expected.GetEdgeV(Eid) == Actual.GetEdgeV(Eid) && Expected.GetEdgeT(Eid) == Actual.GetEdgeT(Eid);
        Mismatches += bSame ? 0 : 1;
        EXPECT_TRUE(bSame) << "edge " << Eid;
    }
    for (int32_t Vid = 0; Vid < Expected.MaxVertexID() && Mismatches < 10; ++Vid)
    {
        // Neighbourhood walks (normals, flood fills) follow the order of a vertex's edges.
        const bool bSame = EdgesOf(Expected, Vid) == EdgesOf(Actual, Vid) &&
                           Expected.GetVerticesRefCounts().GetRefCount(Vid) == Actual.GetVerticesRefCounts().GetRefCount(Vid);
        Mismatches += bSame ? 0 : 1;
        EXPECT_TRUE(bSame) << "vertex " << Vid;
    }
    EXPECT_TRUE(Actual.CheckValidity());
}

/** A grid of quads with, near every place in the list, the kinds of triangle AppendTriangle refuses or
    that share an edge with others: fans of several triangles on one edge, repeats in both windings,
    degenerate and out-of-range corners, and triangles whose only new edge follows a refused one. */
struct FMessySoup
{
    int32_t NumVertices = 0;
    std::vector<FIndex3i> Triangles;
    std::vector<int32_t> Groups;
};

FMessySoup MakeMessySoup(int32_t Cols, int32_t Rows, uint32_t Seed)
{
    FMessySoup Soup;
    const int32_t GridVertices = (Cols + 1) * (Rows + 1);
    const int32_t NumApexes = 64; // extra vertices used only by the fans
    Soup.NumVertices = GridVertices + NumApexes;
    std::mt19937 Random(Seed);
    std::uniform_int_distribution<int32_t> Apex(GridVertices, Soup.NumVertices - 1), Kind(0, 9);
    for (int32_t Y = 0; Y < Rows; ++Y)
        for (int32_t X = 0; X < Cols; ++X)
        {
            const int32_t A = Y * (Cols + 1) + X;
            const FIndex3i First(A, A + 1, A + Cols + 2), Second(A, A + Cols + 2, A + Cols + 1);
            Soup.Triangles.push_back(First);
            Soup.Triangles.push_back(Second);
            if ((X + Y) % 37 != 0) continue;
            switch (Kind(Random))
            {
            case 0: Soup.Triangles.emplace_back(First.B, First.A, Apex(Random)); break; // third and fourth on a full edge
            case 1: Soup.Triangles.emplace_back(First.A, First.B, Apex(Random)); break;
            case 2: Soup.Triangles.push_back(First); break;                               // exact repeat
            case 3: Soup.Triangles.emplace_back(Second.C, Second.B, Second.A); break;     // repeat, other winding
            case 4: Soup.Triangles.emplace_back(A, A, A + 1); break;                      // degenerate
            case 5: Soup.Triangles.emplace_back(A, Soup.NumVertices + 5, A + 1); break;  // no such vertex
            case 6:
            {
                // Refused on a full edge while its other two edges are new: a later triangle makes them.
                const int32_t P = Apex(Random);
                Soup.Triangles.emplace_back(First.B, First.A, P);
                Soup.Triangles.emplace_back(First.B, First.A, P);
                Soup.Triangles.emplace_back(P, First.A, Apex(Random));
                break;
            }
            default: break;
            }
        }
    for (size_t T = 0; T < Soup.Triangles.size(); ++T) Soup.Groups.push_back(int32_t(T % 13) * 2);
    return Soup;
}

/** Many small dense soups on vertex sets of their own: nearly every edge is crowded or repeated, so
    most triangles are decided one by one in input order, across many chunks of one list. */
FMessySoup MakeCrowdedSoups(int32_t NumSoups, uint32_t Seed)
{
    constexpr int32_t VerticesPerSoup = 12, TrianglesPerSoup = 400;
    FMessySoup Soup;
    Soup.NumVertices = NumSoups * VerticesPerSoup;
    std::mt19937 Random(Seed);
    std::uniform_int_distribution<int32_t> Vertex(0, VerticesPerSoup - 1);
    for (int32_t I = 0; I < NumSoups * TrianglesPerSoup; ++I)
    {
        // The soups interleave, so that one soup's triangles fall in every chunk of the list.
        const int32_t Base = (I % NumSoups) * VerticesPerSoup;
        Soup.Triangles.emplace_back(Base + Vertex(Random), Base + Vertex(Random), Base + Vertex(Random));
        Soup.Groups.push_back(I % 5);
    }
    return Soup;
}

/** Triangles on vertices of their own, each making three edges (twice as many per triangle as a closed
    surface makes), with repeats, degenerate corners and third triangles on full edges among them. */
FMessySoup MakeSeparateTriangles(int32_t Count, uint32_t Seed)
{
    FMessySoup Soup;
    std::mt19937 Random(Seed);
    std::uniform_int_distribution<int32_t> Kind(0, 2);
    for (int32_t I = 0; I < Count; ++I)
    {
        const int32_t A = Soup.NumVertices;
        Soup.NumVertices += 5;
        Soup.Triangles.emplace_back(A, A + 1, A + 2);
        if (I % 37 != 0) continue;
        switch (Kind(Random))
        {
        case 0: Soup.Triangles.emplace_back(A, A + 1, A + 2); break;     // exact repeat
        case 1: Soup.Triangles.emplace_back(A + 3, A + 3, A + 4); break; // degenerate
        default:                                                         // a third triangle on a full edge
            Soup.Triangles.emplace_back(A + 1, A, A + 3);
            Soup.Triangles.emplace_back(A, A + 1, A + 4);
            break;
        }
    }
    for (size_t T = 0; T < Soup.Triangles.size(); ++T) Soup.Groups.push_back(int32_t(T % 7));
    return Soup;
}

FDynamicMesh3 MeshWithVertices(int32_t NumVertices, bool bAttributes = false)
{
    FDynamicMesh3 Mesh(false, false, false, true);
    for (int32_t V = 0; V < NumVertices; ++V) Mesh.AppendVertex(FVector3d(V % 211, V / 211, V % 7));
    if (bAttributes) Mesh.EnableAttributes();
    return Mesh;
}

struct FSoupCase
{
    std::string Name;
    FMessySoup Soup;
    bool bAttributes;
};
} // namespace

TEST(DynamicMeshBulkAppendLarge, MatchesAppendTriangleOneByOneOnMessySoups)
{
    // All well past the size below which lists are appended one by one, over many parallel chunks.
    const std::vector<FSoupCase> Cases = {{"grid with refusals", MakeMessySoup(300, 200, 11), false},
                                          {"grid with refusals and attributes", MakeMessySoup(300, 200, 12), true},
                                          {"crowded soups", MakeCrowdedSoups(200, 13), false},
                                          {"separate triangles", MakeSeparateTriangles(120000, 14), false}};
    for (const FSoupCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        const FMessySoup& Soup = Case.Soup;
        FDynamicMesh3 Expected = MeshWithVertices(Soup.NumVertices, Case.bAttributes);
        std::vector<int32_t> ExpectedResults;
        for (size_t T = 0; T < Soup.Triangles.size(); ++T) ExpectedResults.push_back(Expected.AppendTriangle(Soup.Triangles[T], Soup.Groups[T]));
        for (const int32_t Refusal : {FDynamicMesh3::NonManifoldID, FDynamicMesh3::DuplicateTriangleID, FDynamicMesh3::DegenerateTriangleID})
        {
            EXPECT_NE(std::count(ExpectedResults.begin(), ExpectedResults.end(), Refusal), 0) << "the soup should hold refusal " << Refusal;
        }

        FDynamicMesh3 Actual = MeshWithVertices(Soup.NumVertices, Case.bAttributes);
        const uint64_t StampBefore = Actual.GetChangeStamp();
        std::vector<int32_t> Results = {42}; // whatever the caller's vector held is replaced
        Actual.AppendTriangles(Soup.Triangles, Soup.Groups, Results);
        EXPECT_EQ(ExpectedResults, Results);
        EXPECT_NE(Actual.GetChangeStamp(), StampBefore);
        ExpectSameMesh(Expected, Actual);
        if (!Case.bAttributes) continue;
        // Every layer knows every new triangle: each can take elements of its own.
        FDynamicMeshUVOverlay& UVs = *Actual.Attributes()->PrimaryUV();
        FDynamicMeshNormalOverlay& Normals = *Actual.Attributes()->PrimaryNormals();
        for (int32_t Tid : Actual.TriangleIndicesItr())
        {
            ASSERT_FALSE(UVs.IsSetTriangle(Tid)) << Tid;
            ASSERT_FALSE(Normals.IsSetTriangle(Tid)) << Tid;
        }
        const int32_t Last = Actual.MaxTriangleID() - 1;
        const int32_t A = UVs.AppendElement(FVector2f(0, 0)), B = UVs.AppendElement(FVector2f(1, 0)), C = UVs.AppendElement(FVector2f(0, 1));
        UVs.SetTriangle(Last, FIndex3i(A, B, C));
        EXPECT_TRUE(Actual.CheckValidity());
    }
}

TEST(DynamicMeshBulkAppendLarge, SingleTriangleRefusalsAndWideFansKeepEveryId)
{
    // No edge is crowded or repeated, so the vertices' lists are filled with the edges, while degenerate
    // and out-of-range triangles shift the triangle ids; two fans give lists past a block, one around the
    // lowest vertex (the lower end of all its edges) and one around the highest (the upper end).
    const int32_t Cols = 300, Rows = 200, FanSize = 40;
    const int32_t GridVertices = (Cols + 1) * (Rows + 1), HighHub = GridVertices + 2 * (FanSize + 1), NumVertices = HighHub + 1;
    std::vector<FIndex3i> Tris;
    const auto AddFans = [&] {
        for (int32_t I = 0; I < FanSize; ++I)
        {
            Tris.emplace_back(0, GridVertices + I, GridVertices + I + 1);
            Tris.emplace_back(HighHub, GridVertices + FanSize + 1 + I, GridVertices + FanSize + 2 + I);
        }
    };
    for (int32_t Y = 0; Y < Rows; ++Y)
    {
        if (Y == Rows / 2) AddFans();
        for (int32_t X = 0; X < Cols; ++X)
        {
            const int32_t A = Y * (Cols + 1) + X;
            Tris.emplace_back(A, A + 1, A + Cols + 2);
            if ((X + Y) % 37 == 0) Tris.emplace_back(A, A + 1, A + 1);
            if ((X + Y) % 41 == 0) Tris.emplace_back(A, NumVertices + 3, A + 1);
            Tris.emplace_back(A, A + Cols + 2, A + Cols + 1);
        }
    }
    FDynamicMesh3 Expected = MeshWithVertices(NumVertices), Actual = MeshWithVertices(NumVertices);
    std::vector<int32_t> ExpectedResults, Results;
    for (const FIndex3i& T : Tris) ExpectedResults.push_back(Expected.AppendTriangle(T));
    Actual.AppendTriangles(Tris, {}, Results);
    EXPECT_EQ(ExpectedResults, Results);
    ExpectSameMesh(Expected, Actual);
    EXPECT_EQ(Actual.GetVtxEdgeCount(HighHub), FanSize + 1);
}

TEST(DynamicMeshBulkAppendLarge, AClosedMeshKeepsEveryVertexFanInOrder)
{
    // A torus-like closed grid (every edge has two triangles) large enough for the parallel path.
    const int32_t Cols = 256, Rows = 160;
    std::vector<FIndex3i> Tris;
    const auto Id = [&](int32_t X, int32_t Y) { return (Y % Rows) * Cols + (X % Cols); };
    for (int32_t Y = 0; Y < Rows; ++Y)
        for (int32_t X = 0; X < Cols; ++X)
        {
            Tris.emplace_back(Id(X, Y), Id(X + 1, Y), Id(X + 1, Y + 1));
            Tris.emplace_back(Id(X, Y), Id(X + 1, Y + 1), Id(X, Y + 1));
        }
    FDynamicMesh3 Expected = MeshWithVertices(Cols * Rows), Actual = MeshWithVertices(Cols * Rows);
    for (const FIndex3i& T : Tris) Expected.AppendTriangle(T);
    std::vector<int32_t> Results;
    Actual.AppendTriangles(Tris, {}, Results);
    ExpectSameMesh(Expected, Actual);
    EXPECT_EQ(Actual.EdgeCount(), 3 * Cols * Rows);
    for (int32_t Eid : Actual.EdgeIndicesItr()) ASSERT_FALSE(Actual.IsBoundaryEdge(Eid)) << Eid;
}

namespace
{
std::vector<int32_t> ListValues(const FSmallListSet& Lists, int32_t L)
{
    std::vector<int32_t> Values;
    for (int32_t V : Lists.Values(L)) Values.push_back(V);
    return Values;
}
} // namespace

TEST(SmallListSetBulk, InsertBulkMatchesInsertOneByOne)
{
    // Sizes on both sides of the parallel fill; lists empty, short, past the block, already filled, and
    // filled then emptied (their blocks are reused).
    for (const int32_t NumLists : {50, 70000})
    {
        SCOPED_TRACE(NumLists);
        std::mt19937 Random(3);
        std::uniform_int_distribution<int32_t> Length(0, 12), Value(0, 1000000);
        FSmallListSet Expected, Actual;
        Expected.Resize(NumLists);
        Actual.Resize(NumLists);
        for (int32_t L = 0; L < NumLists; L += 7)
        {
            for (int32_t I = 0; I < L % 11; ++I)
            {
                const int32_t V = Value(Random);
                Expected.Insert(L, V);
                Actual.Insert(L, V);
            }
            if (L % 3 != 0) continue;
            for (const int32_t V : ListValues(Expected, L))
            {
                Expected.Remove(L, V);
                Actual.Remove(L, V);
            }
        }
        std::vector<int32_t> Offsets = {0}, Values;
        for (int32_t L = 0; L < NumLists; ++L)
        {
            const int32_t N = Length(Random);
            for (int32_t I = 0; I < N; ++I)
            {
                Values.push_back(Value(Random));
                Expected.Insert(L, Values.back());
            }
            Offsets.push_back(int32_t(Values.size()));
        }
        Actual.InsertBulk(Offsets, Values);
        for (int32_t L = 0; L < NumLists; ++L) ASSERT_EQ(ListValues(Expected, L), ListValues(Actual, L)) << L;
        // The bulk-filled lists edit as the others: removals from the block and from the overflow chain.
        for (int32_t L = 0; L < NumLists; L += 3)
        {
            const std::vector<int32_t> Before = ListValues(Expected, L);
            for (size_t K = 0; K < Before.size(); K += 4) ASSERT_EQ(Expected.Remove(L, Before[K]), Actual.Remove(L, Before[K])) << L;
            Expected.Insert(L, -L);
            Actual.Insert(L, -L);
            ASSERT_EQ(ListValues(Expected, L), ListValues(Actual, L)) << L;
        }
    }
}
