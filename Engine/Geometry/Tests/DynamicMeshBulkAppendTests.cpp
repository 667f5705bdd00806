/*
 * Builds the same mesh twice, once through single-element calls and once through a bulk call, and
 * requires the two to agree down to ids, results and the order of edges around a vertex. The
 * triangle tests feed hand-made, random and large lists, with triangles that must be refused mixed
 * in, to AppendTriangle and AppendTriangles and compare through ExpectSameMesh. The vertex tests
 * do the same for appending and transforming, and also compare how far the change stamps move. One
 * test uses a single mesh and fixed expected values instead, to pin down which ids new vertices
 * take.
 */
#include "MeshTestUtil.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace UE::Geometry;

namespace
{
// One input for the triangle test. Groups is either empty, which makes the test build meshes
// without triangle groups, or holds exactly one entry per triangle, since it is indexed alongside
// Triangles.
struct FTriangleList
{
    std::string Name;
    int32_t NumVertices;
    std::vector<FIndex3i> Triangles;
    std::vector<int32_t> Groups;
};

// Vertices are numbered row by row, Cols + 1 to a row, so the caller must provide (Cols + 1) *
// (Rows + 1) of them. Each quad is split along the diagonal from A. With Cols 4, the quad at X 2,
// Y 1 has A = 7 and gives (7, 8, 13) and (7, 13, 12), which run through the shared edge 7-13 in
// opposite directions.
std::vector<FIndex3i> GridTriangles(int32_t Cols, int32_t Rows)
{
    std::vector<FIndex3i> Tris;
    for (int32_t Y = 0; Y < Rows; ++Y)
        for (int32_t X = 0; X < Cols; ++X)
        {
            const int32_t A = Y * (Cols + 1) + X;
            Tris.emplace_back(A, A + 1, A + Cols + 2);
            Tris.emplace_back(A, A + Cols + 2, A + Cols + 1);
        }
    return Tris;
}

std::vector<FTriangleList> TriangleLists()
{
    std::vector<FTriangleList> Lists;
    Lists.push_back({"grid", 5 * 4, GridTriangles(4, 3), {}});
    // Five triangles on edge 0-1: the first two are kept; repeats in both windings; bad corners.
    Lists.push_back({"fan and repeats", 8,
                     {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}, {2, 0, 1}, {1, 0, 5}, {5, 6, 7}, {7, 6, 5}, {5, 7, 6},
                      {3, 3, 4}, {0, 1, 99}, {-1, 2, 3}, {4, 1, 0}, {2, 3, 4}, {4, 3, 2}},
                     {}});
    // A repeat refused early frees nothing: the later third triangle on a full edge is still refused.
    Lists.push_back({"repeat then full edge", 6, {{0, 1, 2}, {0, 1, 2}, {1, 0, 3}, {0, 1, 4}, {1, 2, 5}}, {}});
    Lists.push_back({"groups", 5 * 4, GridTriangles(4, 3), {}});
    // The 24 triangles cycle through groups 0, 3, 6, 9 and 12, so ids repeat and leave gaps, and
    // the largest group differs from the number of groups in use.
    for (size_t T = 0; T < Lists.back().Triangles.size(); ++T) Lists.back().Groups.push_back(int32_t(T % 5) * 3);
    // A dense random soup: many shared, crowded and repeated edges.
    std::mt19937 Random(7);
    // Twelve vertices allow only 220 different triangles and 66 edges, so 400 draws must contain
    // repeats, and corners may coincide as well. The distribution's output can differ between
    // standard libraries, which does no harm because both meshes are built from the same stored
    // list.
    std::uniform_int_distribution<int32_t> Vertex(0, 11);
    FTriangleList Soup{"random soup", 12, {}, {}};
    for (int32_t I = 0; I < 400; ++I) Soup.Triangles.emplace_back(Vertex(Random), Vertex(Random), Vertex(Random));
    Lists.push_back(Soup);
    // Long enough that ids are numbered in several parallel chunks, with refusals spread over them.
    FTriangleList Long{"long grid with refusals", 161 * 81 + 1, GridTriangles(160, 80), {}};
    // The size is read again on each pass while the loop appends, but two additions per step of
    // 997 cannot keep up. The 25600 grid triangles get 26 passes and end at 25652 entries. Vertex
    // 161 * 81 is the one spare vertex behind the grid, used by no grid triangle.
    for (size_t T = 0; T < Long.Triangles.size(); T += 997)
    {
        Long.Triangles.push_back(Long.Triangles[T]);
        Long.Triangles.push_back(FIndex3i(Long.Triangles[T].B, Long.Triangles[T].C, 161 * 81)); // a third on an edge
    }
    for (size_t T = 0; T < Long.Triangles.size(); T += 1499)
    {
        // Inserts a triangle with two equal corners in front of entry T, shifting the rest back.
        // Refusals therefore also fall in the middle of the list, and from there on a triangle's
        // id lags behind its position in the list.
        Long.Triangles.insert(Long.Triangles.begin() + std::ptrdiff_t(T), FIndex3i(Long.Triangles[T].A, Long.Triangles[T].A, 1));
    }
    Lists.push_back(Long);
    // Large enough to run on the worker pool (the lists above run serially).
    FTriangleList Larger{"larger grid with refusals", 241 * 101, GridTriangles(240, 100), {}};
    for (size_t T = 0; T < Larger.Triangles.size(); T += 1201) Larger.Triangles.push_back(Larger.Triangles[T]);
    Lists.push_back(Larger);
    return Lists;
}

// Attributes are enabled after the vertices but before any triangle exists, so the overlays have
// to learn of the triangles through the append under test. V * V is computed in 32 bits, which
// limits NumVertices to 46341; the largest list uses 24341.
FDynamicMesh3 MeshWithVertices(int32_t NumVertices, bool bGroups, bool bAttributes)
{
    FDynamicMesh3 Mesh(false, false, false, bGroups);
    for (int32_t V = 0; V < NumVertices; ++V) Mesh.AppendVertex(FVector3d(V, V * V % 7, V % 3));
    if (bAttributes) Mesh.EnableAttributes();
    return Mesh;
}

// The maximum ids are asserted first because the loops below use Expected's range to index Actual.
// A failed ASSERT leaves only this function, and the calling test carries on.
void ExpectSameMesh(const FDynamicMesh3& Expected, const FDynamicMesh3& Actual)
{
    ASSERT_EQ(Expected.MaxTriangleID(), Actual.MaxTriangleID());
    ASSERT_EQ(Expected.MaxEdgeID(), Actual.MaxEdgeID());
    EXPECT_EQ(Expected.MaxGroupID(), Actual.MaxGroupID());
    for (int32_t Tid = 0; Tid < Expected.MaxTriangleID(); ++Tid)
    {
        // Ids are walked up to the maximum, not just the live ones, so after removals the freed
        // slots are compared too.
        EXPECT_EQ(Expected.GetTriangle(Tid), Actual.GetTriangle(Tid)) << Tid;
        EXPECT_EQ(Expected.GetTriEdges(Tid), Actual.GetTriEdges(Tid)) << Tid;
        EXPECT_EQ(Expected.GetTriangleGroup(Tid), Actual.GetTriangleGroup(Tid)) << Tid;
    }
    for (int32_t Eid = 0; Eid < Expected.MaxEdgeID(); ++Eid)
    {
        EXPECT_EQ(Expected.GetEdgeV(Eid), Actual.GetEdgeV(Eid)) << Eid;
        EXPECT_EQ(Expected.GetEdgeT(Eid), Actual.GetEdgeT(Eid)) << Eid;
    }
    for (int32_t Vid : Expected.VertexIndicesItr())
    {
        // Neighbourhood walks (normals, flood fills) follow this order.
        std::vector<int32_t> ExpectedEdges, ActualEdges;
        for (int32_t E : Expected.VtxEdgesItr(Vid)) ExpectedEdges.push_back(E);
        for (int32_t E : Actual.VtxEdgesItr(Vid)) ActualEdges.push_back(E);
        EXPECT_EQ(ExpectedEdges, ActualEdges) << Vid;
        EXPECT_EQ(Expected.GetVerticesRefCounts().GetRefCount(Vid), Actual.GetVerticesRefCounts().GetRefCount(Vid)) << Vid;
    }
    EXPECT_TRUE(Actual.CheckValidity());
}
} // namespace

TEST(DynamicMeshBulkAppend, MatchesAppendTriangleOneByOne)
{
    for (const FTriangleList& List : TriangleLists())
    {
        for (const bool bAttributes : {false, true})
        {
            SCOPED_TRACE(List.Name + (bAttributes ? " with attributes" : ""));
            const bool bGroups = !List.Groups.empty();
            FDynamicMesh3 Expected = MeshWithVertices(List.NumVertices, bGroups, bAttributes);
            std::vector<int32_t> ExpectedResults;
            // Refused triangles get an entry as well, so the bulk call has to report the same
            // value for each refusal, not only the same ids for the triangles it keeps.
            for (size_t T = 0; T < List.Triangles.size(); ++T) ExpectedResults.push_back(Expected.AppendTriangle(List.Triangles[T], bGroups ? List.Groups[T] : 0));

            FDynamicMesh3 Actual = MeshWithVertices(List.NumVertices, bGroups, bAttributes);
            std::vector<int32_t> Results;
            Actual.AppendTriangles(List.Triangles, List.Groups, Results);
            EXPECT_EQ(ExpectedResults, Results);
            ExpectSameMesh(Expected, Actual);
            {
                // Edits after a bulk build (the vertices' edge lists shrinking) go as after one-by-one appends.
                FDynamicMesh3 ExpectedEdited = Expected, ActualEdited = Actual;
                for (int32_t Tid = 0; Tid < Expected.MaxTriangleID(); Tid += 3)
                {
                    EXPECT_EQ(ExpectedEdited.RemoveTriangle(Tid, false), ActualEdited.RemoveTriangle(Tid, false)) << Tid;
                }
                ExpectSameMesh(ExpectedEdited, ActualEdited);
            }
            if (bAttributes)
            {
                // The overlays know every new triangle: each can take elements of its own.
                FDynamicMeshUVOverlay& UVs = *Actual.Attributes()->PrimaryUV();
                // Three fresh elements per triangle mean no two triangles share one, so every
                // shared edge becomes a seam that the final validity check has to accept.
                for (int32_t Tid : Actual.TriangleIndicesItr())
                {
                    EXPECT_FALSE(UVs.IsSetTriangle(Tid));
                    const int32_t A = UVs.AppendElement(FVector2f(0, 0)), B = UVs.AppendElement(FVector2f(1, 0)), C = UVs.AppendElement(FVector2f(0, 1));
                    UVs.SetTriangle(Tid, FIndex3i(A, B, C));
                }
                EXPECT_TRUE(Actual.CheckValidity());
            }
        }
    }
}

TEST(DynamicMeshBulkAppend, AppendsOneByOneToAMeshThatHasTriangles)
{
    FDynamicMesh3 Expected = MeshWithVertices(8, false, false);
    FDynamicMesh3 Actual = MeshWithVertices(8, false, false);
    for (FDynamicMesh3* Mesh : {&Expected, &Actual}) Mesh->AppendTriangle(0, 1, 2);
    // Against the existing triangle (0, 1, 2), the first entry fills edge 0-1, the second would be
    // a third triangle there, the third is the existing triangle with reversed winding, and the
    // last touches none of the others.
    const std::vector<FIndex3i> More = {{1, 0, 3}, {0, 1, 4}, {2, 1, 0}, {4, 5, 6}};
    std::vector<int32_t> ExpectedResults, Results;
    for (const FIndex3i& T : More) ExpectedResults.push_back(Expected.AppendTriangle(T));
    Actual.AppendTriangles(More, {}, Results);
    EXPECT_EQ(ExpectedResults, Results);
    ExpectSameMesh(Expected, Actual);
}

namespace
{
struct FVertexLayers
{
    bool bNormals, bColors, bUVs;
};

// These four depend on the index alone, so both meshes can be fed equal values separately. The
// results are exact in binary for the indices used here, which lets the tests compare with plain
// equality. PositionOf(12) is (6, -12, 1).
FVector3d PositionOf(int32_t I) { return FVector3d(I * 0.5, -I, I % 11); }
// Not unit length for most indices, so a bulk append that normalised its input would show up as a
// difference.
FVector3f NormalOf(int32_t I) { return FVector3f(0, float(I % 5), 1); }
FVector3f ColorOf(int32_t I) { return FVector3f(float(I % 3), 0.5f, 0); }
FVector2f UVOf(int32_t I) { return FVector2f(float(I), float(-I)); }

// Normals, colours and UVs are read even when the mesh was made without those layers; both meshes
// must then return the same fallback.
void ExpectSameVertices(const FDynamicMesh3& Expected, const FDynamicMesh3& Actual)
{
    ASSERT_EQ(Expected.MaxVertexID(), Actual.MaxVertexID());
    EXPECT_EQ(Expected.VertexCount(), Actual.VertexCount());
    for (int32_t Vid = 0; Vid < Expected.MaxVertexID(); ++Vid)
    {
        // Must agree before anything else is read, since the values below are only fetched for ids
        // live in both meshes.
        ASSERT_EQ(Expected.IsVertex(Vid), Actual.IsVertex(Vid)) << Vid;
        if (!Expected.IsVertex(Vid)) continue;
        EXPECT_EQ(Expected.GetVertex(Vid), Actual.GetVertex(Vid)) << Vid;
        EXPECT_EQ(Expected.GetVertexNormal(Vid), Actual.GetVertexNormal(Vid)) << Vid;
        EXPECT_EQ(Expected.GetVertexColor(Vid), Actual.GetVertexColor(Vid)) << Vid;
        EXPECT_EQ(Expected.GetVertexUV(Vid), Actual.GetVertexUV(Vid)) << Vid;
        EXPECT_EQ(Expected.GetVerticesRefCounts().GetRefCount(Vid), Actual.GetVerticesRefCounts().GetRefCount(Vid)) << Vid;
        EXPECT_EQ(Expected.GetVtxEdgeCount(Vid), Actual.GetVtxEdgeCount(Vid)) << Vid;
    }
}
} // namespace

TEST(DynamicMeshBulkAppend, AppendVerticesMatchesAppendVertexOneByOne)
{
    // Sizes on both sides of the parallel fill; layers present or not, values given, defaulted or
    // positions written in place by the caller, and a mesh that already has vertices and a triangle.
    enum class EForm
    {
        Given,
        Defaulted,
        WrittenInPlace
    };
    for (const int32_t Count : {0, 1, 7, 100000})
    {
        for (const FVertexLayers Layers : {FVertexLayers{false, false, false}, FVertexLayers{true, false, true}, FVertexLayers{true, true, true}})
        {
            for (const EForm Form : {EForm::Given, EForm::Defaulted, EForm::WrittenInPlace})
            {
                const bool bGiveValues = Form == EForm::Given;
                for (const bool bStartWithTriangle : {false, true})
                {
                    SCOPED_TRACE(testing::Message() << Count << " vertices, layers " << Layers.bNormals << Layers.bColors << Layers.bUVs
                                                    << " form " << int32_t(Form) << (bStartWithTriangle ? " after a triangle" : ""));
                    FDynamicMesh3 Expected(Layers.bNormals, Layers.bColors, Layers.bUVs);
                    if (bStartWithTriangle)
                    {
                        for (int32_t I = 0; I < 3; ++I) Expected.AppendVertex(PositionOf(-I));
                        Expected.AppendTriangle(0, 1, 2);
                    }
                    // Copied before the loop below adds to Expected, so both start from the same
                    // state, including the optional first triangle.
                    FDynamicMesh3 Actual = Expected;
                    // A copy starts its own stamps: what must match is how far each append moves them.
                    const uint32_t ExpectedShape = Expected.GetShapeChangeStamp(), ExpectedTopology = Expected.GetTopologyChangeStamp();
                    const uint32_t ActualShape = Actual.GetShapeChangeStamp(), ActualTopology = Actual.GetTopologyChangeStamp();
                    std::vector<FVector3d> Positions;
                    std::vector<FVector3f> Normals, Colors;
                    std::vector<FVector2f> UVs;
                    for (int32_t I = 0; I < Count; ++I)
                    {
                        Positions.push_back(PositionOf(I));
                        Normals.push_back(NormalOf(I));
                        Colors.push_back(ColorOf(I));
                        UVs.push_back(UVOf(I));
                        const FVertexInfo Info = bGiveValues ? FVertexInfo(PositionOf(I), NormalOf(I), ColorOf(I), UVOf(I)) : FVertexInfo(PositionOf(I));
                        Expected.AppendVertex(Info);
                    }
                    // Out points at the slot for Begin, not at the start of the whole run, hence
                    // the subtraction: with Begin 500, position 500 goes to Out[0]. It only reads
                    // the shared list, so separate ranges can be filled at the same time.
                    const auto WriteInPlace = [&Positions](size_t Begin, size_t End, FVector3d* Out) {
                        for (size_t I = Begin; I < End; ++I) Out[I - Begin] = Positions[I];
                    };
                    // The Given form passes all four lists even when the mesh lacks some layers,
                    // so values without a layer to hold them must leave no trace.
                    const int32_t First = Form == EForm::Given       ? Actual.AppendVertices(Positions, Normals, Colors, UVs)
                                          : Form == EForm::Defaulted ? Actual.AppendVertices(Positions)
                                                                     : Actual.AppendVertices(Positions.size(), WriteInPlace);
                    // Holds for a count of 0 too: with nothing appended, the call still returns
                    // the id the next vertex would get.
                    EXPECT_EQ(First, bStartWithTriangle ? 3 : 0);
                    // Unsigned subtraction gives the right distance even if a stamp wraps around
                    // between the two readings.
                    EXPECT_EQ(Expected.GetShapeChangeStamp() - ExpectedShape, Actual.GetShapeChangeStamp() - ActualShape);
                    EXPECT_EQ(Expected.GetTopologyChangeStamp() - ExpectedTopology, Actual.GetTopologyChangeStamp() - ActualTopology);
                    ExpectSameVertices(Expected, Actual);
                    EXPECT_TRUE(Actual.CheckValidity());
                }
            }
        }
    }
}

TEST(DynamicMeshBulkAppend, AppendVerticesTakesNewIdsAndIgnoresMismatchedValues)
{
    FDynamicMesh3 Mesh(true, false, false);
    for (int32_t I = 0; I < 4; ++I) Mesh.AppendVertex(PositionOf(I));
    ASSERT_EQ(Mesh.RemoveVertex(1), EMeshResult::Ok);
    // The freed id stays free: the new vertices follow the largest id, in one contiguous run.
    const std::vector<FVector3d> Positions = {PositionOf(10), PositionOf(11)};
    // NormalOf(3) is (0, 3, 1), which differs from the default (0, 0, 1), so the check below would
    // notice if this value were used.
    const std::vector<FVector3f> TooFewNormals = {NormalOf(3)};
    EXPECT_EQ(Mesh.AppendVertices(Positions, TooFewNormals), 4);
    EXPECT_FALSE(Mesh.IsVertex(1));
    // Ids 0 to 3 existed and the new ones are 4 and 5, so the maximum is 6, while only five
    // vertices are live because id 1 is still free.
    EXPECT_EQ(Mesh.MaxVertexID(), 6);
    EXPECT_EQ(Mesh.VertexCount(), 5);
    EXPECT_EQ(Mesh.GetVertex(5), PositionOf(11));
    // A normal list that does not match the positions is not read: the default normal is kept.
    EXPECT_EQ(Mesh.GetVertexNormal(4), FVector3f(0, 0, 1));
    // The freed id is still the next one AppendVertex takes.
    EXPECT_EQ(Mesh.AppendVertex(PositionOf(12)), 1);
    EXPECT_TRUE(Mesh.CheckValidity());
}

TEST(DynamicMeshBulkAppend, TransformVerticesMatchesSetVertexOneByOne)
{
    // Sizes on both sides of the parallel pass, each with free vertex ids whose stale positions stay
    // as they were.
    for (const int32_t Count : {9, 100000})
    {
        SCOPED_TRACE(testing::Message() << Count << " vertices");
        FDynamicMesh3 Expected;
        for (int32_t I = 0; I < Count; ++I) Expected.AppendVertex(PositionOf(I));
        // With 9 vertices this frees ids 1 and 8, so the small case has a hole in the middle and
        // one at the very end.
        for (int32_t Freed = 1; Freed < Count; Freed += 7) ASSERT_EQ(Expected.RemoveVertex(Freed), EMeshResult::Ok);
        // Copied after the removals, so both meshes have the same holes and the same stale
        // positions in them.
        FDynamicMesh3 Actual = Expected;
        const uint32_t ExpectedShape = Expected.GetShapeChangeStamp(), ExpectedTopology = Expected.GetTopologyChangeStamp();
        const uint32_t ActualShape = Actual.GetShapeChangeStamp(), ActualTopology = Actual.GetTopologyChangeStamp();
        // Y and Z are each computed from the other, so a pass that overwrote a position before
        // reading all of it would give a wrong result. (6, -12, 1) becomes (-6, 0.5, -11).
        const auto Mirror = [](const FVector3d& P) { return FVector3d(-P.X, P.Z * 0.5, P.Y + 1.0); };
        for (int32_t Vid : Expected.VertexIndicesItr()) Expected.SetVertex(Vid, Mirror(Expected.GetVertex(Vid)));
        Actual.TransformVertices(Mirror);
        ASSERT_EQ(Expected.MaxVertexID(), Actual.MaxVertexID());
        // Covers free ids as well, which is what catches a transform applied to a stale position.
        // ASSERT stops at the first difference instead of reporting up to 100000.
        for (int32_t Vid = 0; Vid < Expected.MaxVertexID(); ++Vid) ASSERT_EQ(Expected.GetVertex(Vid), Actual.GetVertex(Vid)) << Vid;
        // The single bulk call has to advance the stamps as far as the whole run of SetVertex
        // calls did.
        EXPECT_EQ(Expected.GetShapeChangeStamp() - ExpectedShape, Actual.GetShapeChangeStamp() - ActualShape);
        EXPECT_EQ(Expected.GetTopologyChangeStamp() - ExpectedTopology, Actual.GetTopologyChangeStamp() - ActualTopology);
    }
}
