// Local topology edits of the dynamic mesh: edge split, flip and collapse, triangle poke, edge merge.
// Each checks everything it needs before it changes anything, so a refusal leaves the mesh untouched.
#include "DynamicMesh/DynamicMesh3.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Math/VectorUtil.h"

namespace UE::Geometry
{
namespace
{
// Gives the triangle across the edge from Tid, or InvalidID on a boundary edge. Tid has to be one
// of the pair: for any other ID the result is simply EdgeTris.A.
int32_t OtherTriangle(const FIndex2i& EdgeTris, int32_t Tid) { return EdgeTris.A == Tid ? EdgeTris.B : EdgeTris.A; }
} // namespace

// ---- split ------------------------------------------------------------------------------------------

EMeshResult FDynamicMesh3::SplitEdge(int32_t VertexA, int32_t VertexB, FEdgeSplitInfo& SplitInfo)
{
    const int32_t EdgeID = FindEdge(VertexA, VertexB);
    if (EdgeID == InvalidID) return EMeshResult::Failed_NotAnEdge;
    // The midpoint is the same whichever end comes first, so the caller need not know in which
    // order the edge stores its vertices.
    return SplitEdge(EdgeID, SplitInfo, 0.5);
}

EMeshResult FDynamicMesh3::SplitEdge(int32_t EdgeAB, FEdgeSplitInfo& SplitInfo, double SplitT)
{
    if (!IsEdge(EdgeAB)) return EMeshResult::Failed_NotAnEdge;
    // A copy, not a reference: the code below rewrites this edge and adds others, yet the loop
    // still needs the original triangles.
    const FEdge Edge = Edges[size_t(EdgeAB)];
    // SplitT runs from A to B in the edge's stored order: 0 gives A's position, 1 gives B's, and
    // 0.25 lies a quarter of the way from A.
    const int32_t A = Edge.Vert.A, B = Edge.Vert.B;
    const FIndex2i Opposing = GetEdgeOpposingV(EdgeAB);

    SplitInfo = FEdgeSplitInfo();
    SplitInfo.OriginalEdge = EdgeAB;
    SplitInfo.OriginalVertices = FIndex2i(A, B);
    SplitInfo.OtherVertices = Opposing;
    SplitInfo.OriginalTriangles = Edge.Tri;
    SplitInfo.bIsBoundary = Edge.Tri.B == InvalidID;
    SplitInfo.SplitT = SplitT;

    // The new vertex, with per-vertex values interpolated.
    FVertexInfo NewInfo(Lerp(Vertices[size_t(A)], Vertices[size_t(B)], SplitT));
    if (bHasVertexNormals)
    {
        NewInfo.Normal = Normalized(Lerp(VertexNormals[size_t(A)], VertexNormals[size_t(B)], float(SplitT)));
        NewInfo.bHaveN = true;
    }
    if (bHasVertexColors)
    {
        NewInfo.Color = Lerp(VertexColors[size_t(A)], VertexColors[size_t(B)], float(SplitT));
        NewInfo.bHaveC = true;
    }
    if (bHasVertexUVs)
    {
        NewInfo.UV = Lerp(VertexUVs[size_t(A)], VertexUVs[size_t(B)], float(SplitT));
        NewInfo.bHaveUV = true;
    }
    const int32_t F = AppendVertex(NewInfo);
    SplitInfo.NewVertex = F;

    // Edge AB becomes AF; FB is new and collects the new triangles.
    ReplaceEdgeVertex(EdgeAB, B, F);
    // The per-vertex lists mirror the edge records. EdgeAB now ends at F, so it leaves B's list
    // and joins F's.
    VertexEdgeLists.Remove(B, EdgeAB);
    VertexEdgeLists.Insert(F, EdgeAB);
    const int32_t EdgeFB = AddEdgeInternal(F, B, InvalidID, InvalidID);
    SplitInfo.NewEdges = FIndex3i(EdgeFB, InvalidID, InvalidID);

    // One pass per side. With T = (A, B, O) and edges (AB, BO, OA), T ends as (A, F, O) with (AF,
    // FO, OA), and TN as (F, B, O) with (FB, BO, FO). Both keep the old winding.
    for (int32_t Side = 0; Side < 2; ++Side)
    {
        const int32_t T = Edge.Tri[Side];
        if (T == InvalidID) continue;
        const int32_t O = Opposing[Side];
        int32_t EdgeAO = InvalidID, EdgeBO = InvalidID;
        const FIndex3i OldEdges = TriangleEdges[size_t(T)];
        for (int32_t J = 0; J < 3; ++J)
        {
            const FIndex2i& V = Edges[size_t(OldEdges[J])].Vert;
            if (V.Contains(O) && V.Contains(A)) EdgeAO = OldEdges[J];
            if (V.Contains(O) && V.Contains(B)) EdgeBO = OldEdges[J];
        }
        // The new triangle is the old one with A replaced by F; the old one keeps A and gets F for B.
        FIndex3i NewTri = Triangles[size_t(T)];
        NewTri[NewTri.IndexOf(A)] = F;
        const int32_t TN = TriangleRefCounts.Allocate();
        const size_t Needed = size_t(TN) + 1;
        // TN may lie inside the current arrays, so they grow only when it is past the end.
        if (Triangles.size() < Needed)
        {
            Triangles.resize(Needed);
            TriangleEdges.resize(Needed);
        }
        if (bHasTriangleGroups && TriangleGroups.size() < Needed) TriangleGroups.resize(Needed, 0);
        if (bHasTriangleGroups) TriangleGroups[size_t(TN)] = TriangleGroups[size_t(T)];
        Triangles[size_t(TN)] = NewTri;
        // Only now may T lose B: NewTri was copied from T above and needs B as its own corner.
        ReplaceTriangleVertex(T, B, F);

        const int32_t EdgeFO = AddEdgeInternal(F, O, T, TN);
        FIndex3i NewEdges = OldEdges;
        NewEdges[NewEdges.IndexOf(EdgeAB)] = EdgeFB;
        NewEdges[NewEdges.IndexOf(EdgeAO)] = EdgeFO;
        TriangleEdges[size_t(TN)] = NewEdges;
        ReplaceTriangleEdge(T, EdgeBO, EdgeFO);
        // BO now borders TN instead of T, while AO stays with T and needs no change.
        ReplaceEdgeTriangle(EdgeBO, T, TN);
        // Taken after this pass has added its edge, as that may move the storage of Edges. The
        // first side fills Tri.A and the second Tri.B; on a boundary edge Tri.B stays InvalidID,
        // so FB is a boundary edge too.
        FIndex2i& FBTris = Edges[size_t(EdgeFB)].Tri;
        if (FBTris.A == InvalidID) FBTris.A = TN;
        else FBTris.B = TN;

        // F is in T and TN; B swapped T for TN; O gained TN.
        VertexRefCounts.Increment(F, 2);
        VertexRefCounts.Increment(O);
        SplitInfo.NewTriangles[Side] = TN;
        SplitInfo.NewEdges[Side + 1] = EdgeFO;
    }
    if (SplitInfo.bIsBoundary) SplitInfo.NewTriangles.B = InvalidID;
    // The layers are told once the new vertex, edges and triangles are in place, the reverse of
    // the order in flip and collapse.
    if (AttributeSet) AttributeSet->OnSplitEdge(SplitInfo);
    UpdateChangeStamps(true, true);
    return EMeshResult::Ok;
}

// ---- flip -------------------------------------------------------------------------------------------

EMeshResult FDynamicMesh3::FlipEdge(int32_t VertexA, int32_t VertexB, FEdgeFlipInfo& FlipInfo)
{
    const int32_t EdgeID = FindEdge(VertexA, VertexB);
    if (EdgeID == InvalidID) return EMeshResult::Failed_NotAnEdge;
    return FlipEdge(EdgeID, FlipInfo);
}

EMeshResult FDynamicMesh3::FlipEdge(int32_t EdgeAB, FEdgeFlipInfo& FlipInfo)
{
    if (!IsEdge(EdgeAB)) return EMeshResult::Failed_NotAnEdge;
    const FEdge Edge = Edges[size_t(EdgeAB)];
    if (Edge.Tri.B == InvalidID) return EMeshResult::Failed_IsBoundaryEdge;
    const int32_t T0 = Edge.Tri.A, T1 = Edge.Tri.B;
    // Orient the edge by T0: T0 = (A, B, C), and T1 must run B -> A.
    const FIndex3i Tri0 = Triangles[size_t(T0)], Tri1 = Triangles[size_t(T1)];
    // Edge slot J joins corners J and J + 1, so the edge's slot is also the corner where it
    // starts. If T0 is (7, 4, 9) and the edge is in slot 1, then A = 4, B = 9 and C = 7.
    const int32_t J0 = TriangleEdges[size_t(T0)].IndexOf(EdgeAB);
    const int32_t A = Tri0[J0], B = Tri0[(J0 + 1) % 3], C = Tri0[(J0 + 2) % 3];
    const int32_t J1 = TriangleEdges[size_t(T1)].IndexOf(EdgeAB);
    // With consistent winding the neighbour runs along the shared edge the other way and starts at
    // B. If it starts at A, the new triangles could not keep both windings.
    if (Tri1[J1] != B) return EMeshResult::Failed_SameOrientation;
    const int32_t D = Tri1[(J1 + 2) % 3];
    if (C == D) return EMeshResult::Failed_BrokenTopology;
    // Two vertices may share at most one edge, so an existing edge between C and D rules out the
    // flip.
    if (FindEdge(C, D) != InvalidID) return EMeshResult::Failed_FlippedEdgeExists;

    const int32_t EdgeBC = TriangleEdges[size_t(T0)][(J0 + 1) % 3], EdgeCA = TriangleEdges[size_t(T0)][(J0 + 2) % 3];
    const int32_t EdgeAD = TriangleEdges[size_t(T1)][(J1 + 1) % 3], EdgeDB = TriangleEdges[size_t(T1)][(J1 + 2) % 3];

    FlipInfo.EdgeID = EdgeAB;
    FlipInfo.OriginalVerts = FIndex2i(A, B);
    FlipInfo.OpposingVerts = FIndex2i(C, D);
    FlipInfo.Triangles = FIndex2i(T0, T1);
    // Overlays read the old corners, so they go first; the new triangles are (C, D, B) and (D, C, A).
    if (AttributeSet) AttributeSet->OnFlipEdge(FlipInfo);

    Triangles[size_t(T0)] = FIndex3i(C, D, B);
    Triangles[size_t(T1)] = FIndex3i(D, C, A);
    TriangleEdges[size_t(T0)] = FIndex3i(EdgeAB, EdgeDB, EdgeBC);
    TriangleEdges[size_t(T1)] = FIndex3i(EdgeAB, EdgeCA, EdgeAD);
    // BC stays with T0 and AD with T1. CA and DB change sides, so only these two need their
    // triangle swapped.
    ReplaceEdgeTriangle(EdgeCA, T0, T1);
    ReplaceEdgeTriangle(EdgeDB, T1, T0);
    VertexEdgeLists.Remove(A, EdgeAB);
    VertexEdgeLists.Remove(B, EdgeAB);
    // The edge keeps its ID, and its vertices are stored smaller first: C = 7 and D = 4 gives (4,
    // 7).
    Edges[size_t(EdgeAB)].Vert = FIndex2i(std::min(C, D), std::max(C, D));
    VertexEdgeLists.Insert(C, EdgeAB);
    VertexEdgeLists.Insert(D, EdgeAB);
    // A and B were corners of both triangles and are now in one each, while C and D go from one to
    // two.
    VertexRefCounts.Decrement(A);
    VertexRefCounts.Decrement(B);
    VertexRefCounts.Increment(C);
    VertexRefCounts.Increment(D);
    UpdateChangeStamps(true, true);
    return EMeshResult::Ok;
}

// ---- collapse ---------------------------------------------------------------------------------------

EMeshResult FDynamicMesh3::CollapseEdge(int32_t KeepVertex, int32_t RemoveVertex, double CollapseT, FEdgeCollapseInfo& CollapseInfo)
{
    if (!IsVertex(KeepVertex) || !IsVertex(RemoveVertex)) return EMeshResult::Failed_NotAVertex;
    const int32_t EdgeKR = FindEdge(KeepVertex, RemoveVertex);
    if (EdgeKR == InvalidID) return EMeshResult::Failed_NotAnEdge;
    const FEdge Edge = Edges[size_t(EdgeKR)];
    const bool bIsBoundary = Edge.Tri.B == InvalidID;
    const FIndex2i Opposing = GetEdgeOpposingV(EdgeKR);
    const int32_t C = Opposing.A, D = Opposing.B;
    const int32_t K = KeepVertex, R = RemoveVertex;

    // Pinching two boundaries together through an interior edge would make a bowtie.
    if (!bIsBoundary && IsBoundaryVertex(K) && IsBoundaryVertex(R)) return EMeshResult::Failed_InvalidNeighbourhood;
    // Link condition: K and R may share no neighbour besides the opposite vertices.
    bool bLinkOk = true;
    VertexEdgeLists.Enumerate(R, [&](int32_t EdgeID) {
        const FIndex2i& V = Edges[size_t(EdgeID)].Vert;
        const int32_t X = V.A == R ? V.B : V.A;
        if (X == K || X == C || X == D) return true;
        // A shared neighbour X would leave K with two edges to X. bLinkOk is overwritten for each
        // neighbour, so a failure lasts only because returning false ends the walk.
        bLinkOk = FindEdge(K, X) == InvalidID;
        return bLinkOk;
    });
    if (!bLinkOk) return EMeshResult::Failed_InvalidNeighbourhood;

    const int32_t EdgeRC = FindEdge(R, C), EdgeKC = FindEdge(K, C);
    const int32_t EdgeRD = bIsBoundary ? InvalidID : FindEdge(R, D), EdgeKD = bIsBoundary ? InvalidID : FindEdge(K, D);
    // A triangle hanging only on the collapsed edge would leave its opposite vertex without triangles.
    const auto IsEar = [&](int32_t EdgeR, int32_t EdgeK) { return IsBoundaryEdge(EdgeR) && IsBoundaryEdge(EdgeK); };
    // Past this test, each pair of side edges still has at least one outer triangle, which
    // FoldEdge relies on to leave the kept edge with a triangle.
    if (IsEar(EdgeRC, EdgeKC) || (!bIsBoundary && IsEar(EdgeRD, EdgeKD))) return EMeshResult::Failed_CollapseTriangle;
    // Triangles (C, D, K) and (C, D, R) would both end up as (C, D, K), two triangles on the same
    // vertices.
    if (!bIsBoundary && FindEdge(C, D) != InvalidID && FindTriangle(C, D, K) != InvalidID && FindTriangle(C, D, R) != InvalidID)
    {
        return EMeshResult::Failed_CollapseTetrahedron;
    }

    CollapseInfo = FEdgeCollapseInfo();
    CollapseInfo.KeptVertex = K;
    CollapseInfo.RemovedVertex = R;
    CollapseInfo.OpposingVerts = Opposing;
    CollapseInfo.bIsBoundary = bIsBoundary;
    CollapseInfo.CollapsedEdge = EdgeKR;
    CollapseInfo.RemovedTris = Edge.Tri;
    CollapseInfo.RemovedEdges = FIndex2i(EdgeRC, EdgeRD);
    CollapseInfo.KeptEdges = FIndex2i(EdgeKC, EdgeKD);
    CollapseInfo.CollapseT = CollapseT;
    // Overlays need the old triangles around R, so they go first.
    if (AttributeSet) AttributeSet->OnCollapseEdge(CollapseInfo);

    // Every other triangle at R now uses K instead.
    int32_t MovedTriangles = 0;
    std::vector<int32_t> RTriangles;
    GetVtxTriangles(R, RTriangles);
    for (int32_t Tid : RTriangles)
    {
        // The triangles on the collapsed edge hold both K and R, so renaming R would put K in them
        // twice. They are released further down.
        if (Tid == Edge.Tri.A || Tid == Edge.Tri.B) continue;
        ReplaceTriangleVertex(Tid, R, K);
        ++MovedTriangles;
    }
    // The two side edges at R fold onto their partners at K.
    const auto FoldEdge = [&](int32_t EdgeR, int32_t EdgeK, int32_t RemovedTri) {
        // Outer is the triangle beyond the side edge at R, and EdgeK takes it in place of the
        // removed one. If there is none, InvalidID goes in and EdgeK becomes a boundary edge.
        const int32_t Outer = OtherTriangle(Edges[size_t(EdgeR)].Tri, RemovedTri);
        ReplaceEdgeTriangle(EdgeK, RemovedTri, Outer);
        if (Outer != InvalidID) ReplaceTriangleEdge(Outer, EdgeR, EdgeK);
        RemoveEdgeInternal(EdgeR);
    };
    FoldEdge(EdgeRC, EdgeKC, Edge.Tri.A);
    if (!bIsBoundary) FoldEdge(EdgeRD, EdgeKD, Edge.Tri.B);
    RemoveEdgeInternal(EdgeKR);
    // The remaining edges at R move to K.
    std::vector<int32_t> REdges;
    // The IDs are copied first, as the loop below edits the very edges being walked. The link
    // condition guarantees that none of them repeats an edge K already has.
    VertexEdgeLists.Enumerate(R, [&](int32_t EdgeID) { REdges.push_back(EdgeID); });
    for (int32_t EdgeID : REdges)
    {
        ReplaceEdgeVertex(EdgeID, R, K);
        VertexEdgeLists.Insert(K, EdgeID);
    }
    // The loop added each edge to K's list without taking it out of R's, so R's list is emptied
    // here in one go.
    VertexEdgeLists.Clear(R);

    for (int32_t Side = 0; Side < (bIsBoundary ? 1 : 2); ++Side)
    {
        TriangleRefCounts.Decrement(Edge.Tri[Side]);
        VertexRefCounts.Decrement(Opposing[Side]);
    }
    // K leaves the removed triangles and takes over R's others. With six triangles at each end of
    // an interior edge, K goes from 6 to 6 - 2 + 4 = 8.
    VertexRefCounts.Decrement(K, bIsBoundary ? 1 : 2);
    VertexRefCounts.Increment(K, uint32_t(MovedTriangles));
    // Drops whatever count is left, which releases R without going through its triangles again.
    VertexRefCounts.Decrement(R, VertexRefCounts.GetRefCount(R));

    // CollapseT 0 leaves K where it was and 1 puts it at R. R's ID is already released, but its
    // values have not been overwritten and can still be read.
    Vertices[size_t(K)] = Lerp(Vertices[size_t(K)], Vertices[size_t(R)], CollapseT);
    const float T = float(CollapseT);
    if (bHasVertexNormals) VertexNormals[size_t(K)] = Normalized(Lerp(VertexNormals[size_t(K)], VertexNormals[size_t(R)], T));
    if (bHasVertexColors) VertexColors[size_t(K)] = Lerp(VertexColors[size_t(K)], VertexColors[size_t(R)], T);
    if (bHasVertexUVs) VertexUVs[size_t(K)] = Lerp(VertexUVs[size_t(K)], VertexUVs[size_t(R)], T);
    UpdateChangeStamps(true, true);
    return EMeshResult::Ok;
}

// ---- poke -------------------------------------------------------------------------------------------

EMeshResult FDynamicMesh3::PokeTriangle(int32_t TriangleID, const FVector3d& BaryCoordinates, FPokeTriangleInfo& PokeInfo)
{
    if (!IsTriangle(TriangleID)) return EMeshResult::Failed_NotATriangle;
    const FIndex3i Tri = Triangles[size_t(TriangleID)];
    const FIndex3i TriEdges = TriangleEdges[size_t(TriangleID)];
    const int32_t A = Tri.A, B = Tri.B, C = Tri.C;

    FVertexInfo NewInfo(GetTriBaryPoint(TriangleID, BaryCoordinates.X, BaryCoordinates.Y, BaryCoordinates.Z));
    // One weighted sum serves normals, colours and UVs. Weights (1, 0, 0) give A's value and equal
    // thirds the mean. They are used as passed, so it is up to the caller that they add up to 1.
    const auto Bary3 = [&BaryCoordinates](const auto& VA, const auto& VB, const auto& VC) {
        return VA * float(BaryCoordinates.X) + VB * float(BaryCoordinates.Y) + VC * float(BaryCoordinates.Z);
    };
    if (bHasVertexNormals)
    {
        NewInfo.Normal = Normalized(Bary3(VertexNormals[size_t(A)], VertexNormals[size_t(B)], VertexNormals[size_t(C)]));
        NewInfo.bHaveN = true;
    }
    if (bHasVertexColors)
    {
        NewInfo.Color = Bary3(VertexColors[size_t(A)], VertexColors[size_t(B)], VertexColors[size_t(C)]);
        NewInfo.bHaveC = true;
    }
    if (bHasVertexUVs)
    {
        NewInfo.UV = Bary3(VertexUVs[size_t(A)], VertexUVs[size_t(B)], VertexUVs[size_t(C)]);
        NewInfo.bHaveUV = true;
    }
    const int32_t F = AppendVertex(NewInfo);

    const int32_t T1 = TriangleRefCounts.Allocate();
    const int32_t T2 = TriangleRefCounts.Allocate();
    // The two new IDs need not come in rising order, so the larger one sets the size.
    const size_t Needed = size_t(std::max(T1, T2)) + 1;
    if (Triangles.size() < Needed)
    {
        Triangles.resize(Needed);
        TriangleEdges.resize(Needed);
    }
    if (bHasTriangleGroups)
    {
        if (TriangleGroups.size() < Needed) TriangleGroups.resize(Needed, 0);
        TriangleGroups[size_t(T1)] = TriangleGroups[size_t(T2)] = TriangleGroups[size_t(TriangleID)];
    }
    const int32_t EdgeFA = AddEdgeInternal(F, A, TriangleID, T2);
    const int32_t EdgeFB = AddEdgeInternal(F, B, TriangleID, T1);
    const int32_t EdgeFC = AddEdgeInternal(F, C, T1, T2);
    // The original keeps (A, B, F); the new ones are (B, C, F) and (C, A, F).
    Triangles[size_t(TriangleID)] = FIndex3i(A, B, F);
    // Slots follow the corners: (A, B, F) has edges AB, BF and FA. The other two triples are built
    // the same way, and each edge from F appears in two of them.
    TriangleEdges[size_t(TriangleID)] = FIndex3i(TriEdges.A, EdgeFB, EdgeFA);
    Triangles[size_t(T1)] = FIndex3i(B, C, F);
    TriangleEdges[size_t(T1)] = FIndex3i(TriEdges.B, EdgeFC, EdgeFB);
    Triangles[size_t(T2)] = FIndex3i(C, A, F);
    TriangleEdges[size_t(T2)] = FIndex3i(TriEdges.C, EdgeFA, EdgeFC);
    ReplaceEdgeTriangle(TriEdges.B, TriangleID, T1);
    ReplaceEdgeTriangle(TriEdges.C, TriangleID, T2);
    VertexRefCounts.Increment(F, 3);
    // A and B keep the original triangle and gain one. C leaves it and joins both new ones, which
    // is also a net gain of one.
    VertexRefCounts.Increment(A);
    VertexRefCounts.Increment(B);
    VertexRefCounts.Increment(C);

    PokeInfo = FPokeTriangleInfo();
    PokeInfo.OriginalTriangle = TriangleID;
    PokeInfo.TriVertices = Tri;
    PokeInfo.NewVertex = F;
    PokeInfo.NewTriangles = FIndex2i(T1, T2);
    PokeInfo.NewEdges = FIndex3i(EdgeFA, EdgeFB, EdgeFC);
    PokeInfo.BaryCoords = BaryCoordinates;
    if (AttributeSet) AttributeSet->OnPokeTriangle(PokeInfo);
    UpdateChangeStamps(true, true);
    return EMeshResult::Ok;
}

// ---- merge ------------------------------------------------------------------------------------------

EMeshResult FDynamicMesh3::MergeEdges(int32_t KeepEdgeID, int32_t RemoveEdgeID, FMergeEdgesInfo& MergeInfo)
{
    if (!IsEdge(KeepEdgeID) || !IsEdge(RemoveEdgeID) || KeepEdgeID == RemoveEdgeID) return EMeshResult::Failed_NotAnEdge;
    if (!IsBoundaryEdge(KeepEdgeID) || !IsBoundaryEdge(RemoveEdgeID)) return EMeshResult::Failed_NotABoundaryEdge;
    // Kept edge runs A -> B in its triangle; the removed one must run B' -> A' so that A' joins A and B' joins B.
    const FIndex2i Keep = GetOrientedBoundaryEdgeV(KeepEdgeID);
    const FIndex2i Remove = GetOrientedBoundaryEdgeV(RemoveEdgeID);
    const int32_t A = Keep.A, B = Keep.B;
    // The ends are crossed over. With the kept edge running 1 -> 2 and the removed one 5 -> 4, RA
    // is 4 and RB is 5, so 4 joins 1 and 5 joins 2.
    const int32_t RA = Remove.B, RB = Remove.A;
    // The edges meet the wrong way round: 1 -> 2 with 5 -> 2 gives RA = 2, and merging that into A
    // would fuse the two ends of the kept edge.
    if (RA == B || RB == A) return EMeshResult::Failed_SameOrientation;
    const int32_t RemoveTri = Edges[size_t(RemoveEdgeID)].Tri.A;
    if (Edges[size_t(KeepEdgeID)].Tri.A == RemoveTri) return EMeshResult::Failed_InvalidNeighbourhood;

    // Each merged vertex pair: every neighbour edge X-R either is new to the kept vertex, or already exists
    // there as a boundary edge that it will be welded to (the ends of a zipper closing up).
    const auto CheckMerge = [&](int32_t KeptV, int32_t RemovedV, int32_t OtherKept) {
        if (KeptV == RemovedV) return true;
        // An edge between the two vertices would shrink to a loop at KeptV.
        if (FindEdge(KeptV, RemovedV) != InvalidID) return false;
        bool bOk = true;
        VertexEdgeLists.Enumerate(RemovedV, [&](int32_t EdgeID) {
            if (EdgeID == RemoveEdgeID) return true;
            const FIndex2i& V = Edges[size_t(EdgeID)].Vert;
            const int32_t X = V.A == RemovedV ? V.B : V.A;
            // Moved to KeptV, this edge would coincide with the kept edge, whose second side is
            // already meant for the removed edge's triangle.
            if (X == OtherKept) return bOk = false;
            const int32_t Existing = FindEdge(KeptV, X);
            if (Existing == InvalidID) return true;
            // A weld takes one triangle from each edge, so both must be boundary edges of
            // different triangles. The result then has exactly two.
            bOk = IsBoundaryEdge(Existing) && IsBoundaryEdge(EdgeID) && Edges[size_t(Existing)].Tri.A != Edges[size_t(EdgeID)].Tri.A;
            return bOk;
        });
        return bOk;
    };
    if (!CheckMerge(A, RA, B) || !CheckMerge(B, RB, A)) return EMeshResult::Failed_InvalidNeighbourhood;

    MergeInfo = FMergeEdgesInfo();
    MergeInfo.KeptEdge = KeepEdgeID;
    MergeInfo.RemovedEdge = RemoveEdgeID;
    MergeInfo.KeptVerts = FIndex2i(A, B);
    MergeInfo.RemovedVerts = FIndex2i(RA == A ? InvalidID : RA, RB == B ? InvalidID : RB);
    MergeInfo.ExtraRemovedEdges = FIndex2i::Invalid();
    MergeInfo.ExtraKeptEdges = FIndex2i::Invalid();

    // Gather the one-rings first: the weld below hides the removed edge from its vertices.
    std::vector<int32_t> TrisRA, TrisRB, EdgesRA, EdgesRB;
    const auto Gather = [&](int32_t RemovedV, int32_t KeptV, std::vector<int32_t>& Tris, std::vector<int32_t>& EdgeList) {
        if (RemovedV == KeptV) return;
        GetVtxTriangles(RemovedV, Tris);
        VertexEdgeLists.Enumerate(RemovedV, [&](int32_t EdgeID) {
            if (EdgeID != RemoveEdgeID) EdgeList.push_back(EdgeID);
        });
    };
    Gather(RA, A, TrisRA, EdgesRA);
    Gather(RB, B, TrisRB, EdgesRB);

    // The removed edge's triangle moves onto the kept edge.
    Edges[size_t(KeepEdgeID)].Tri.B = RemoveTri;
    ReplaceTriangleEdge(RemoveTri, RemoveEdgeID, KeepEdgeID);
    RemoveEdgeInternal(RemoveEdgeID);

    // Moves everything at RemovedV over to KeptV: triangle corners, then edges, then counts. Slot
    // is 0 for the A pair and 1 for the B pair, and says where MergeInfo records a welded pair of
    // edges.
    const auto MergeVertex = [&](int32_t KeptV, int32_t RemovedV, int32_t Slot, const std::vector<int32_t>& MovedTris,
                                 const std::vector<int32_t>& RemovedEdges) {
        if (KeptV == RemovedV) return;
        for (int32_t Tid : MovedTris) ReplaceTriangleVertex(Tid, RemovedV, KeptV);
        for (int32_t EdgeID : RemovedEdges)
        {
            const FIndex2i V = Edges[size_t(EdgeID)].Vert;
            const int32_t X = V.A == RemovedV ? V.B : V.A;
            // CheckMerge has already made sure that an edge found here is a boundary edge, so its
            // Tri.B is free for the second triangle.
            const int32_t Existing = FindEdge(KeptV, X);
            if (Existing != InvalidID)
            {
                // Weld the two boundary edges that now coincide.
                const int32_t Tid = Edges[size_t(EdgeID)].Tri.A;
                Edges[size_t(Existing)].Tri.B = Tid;
                ReplaceTriangleEdge(Tid, EdgeID, Existing);
                // Only X's list needs this entry taken out, since RemovedV's list is cleared as a
                // whole after the loop.
                VertexEdgeLists.Remove(X, EdgeID);
                Edges[size_t(EdgeID)] = FEdge{};
                EdgeRefCounts.Decrement(EdgeID);
                MergeInfo.ExtraRemovedEdges[Slot] = EdgeID;
                MergeInfo.ExtraKeptEdges[Slot] = Existing;
                continue;
            }
            ReplaceEdgeVertex(EdgeID, RemovedV, KeptV);
            VertexEdgeLists.Insert(KeptV, EdgeID);
        }
        VertexEdgeLists.Clear(RemovedV);
        // MovedTris includes the removed edge's own triangle, so its corner at KeptV is counted
        // here and nowhere else.
        VertexRefCounts.Increment(KeptV, uint32_t(MovedTris.size()));
        VertexRefCounts.Decrement(RemovedV, VertexRefCounts.GetRefCount(RemovedV));
    };
    MergeVertex(A, RA, 0, TrisRA, EdgesRA);
    MergeVertex(B, RB, 1, TrisRB, EdgesRB);
    if (AttributeSet) AttributeSet->OnMergeEdges(MergeInfo);
    UpdateChangeStamps(true, true);
    return EMeshResult::Ok;
}
} // namespace UE::Geometry
