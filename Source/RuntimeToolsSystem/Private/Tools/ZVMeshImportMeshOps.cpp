// Whole-mesh steps shared by the import builders: polygroups from connectivity, vertex normals, the
// edge weld (its tolerance relative to the mesh's size) and polygon triangulation.

#include "Tools/ZVMeshImportUtils.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Operations/MergeCoincidentMeshEdges.h"
#include "Tools/ImportMesh/OBJMeshBuilder.h"
#include "Tools/UnfilledArray.h"
#include "Util/ToleranceScale.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

using namespace UE::Geometry;

namespace
{
constexpr int32 ComponentChunk = 65536;
/** Edges weld where their ends lie within this fraction of the mesh's size: the same file welds the
    same way in millimetres and in metres. */
constexpr double RelativeWeldTolerance = 1e-9;

// Every interior edge joins its two triangles: a union-find over the edge array, which reads memory in
// order, gives the components without walking neighbourhoods. Links run in parallel and always hang
// the larger root under the smaller, so whatever their order each component ends rooted at its
// smallest triangle id, and the groups are numbered by those ids, as a serial pass numbers them.
void SetGroupsFromEdgeComponents(FDynamicMesh3& Mesh)
{
    const int32 MaxTriangle = Mesh.MaxTriangleID();
    // Both arrays are written for every live triangle before they are read.
    ZVMeshImportUtils::TUnfilledArray<int32> Parent = ZVMeshImportUtils::MakeUnfilledArray<int32>(size_t(MaxTriangle));
    ZVMeshImportUtils::TUnfilledArray<int32> GroupOf = ZVMeshImportUtils::MakeUnfilledArray<int32>(size_t(MaxTriangle));
    const auto ForChunks = [](int32 Count, auto&& Body) {
        tbb::parallel_for(tbb::blocked_range<int32>(0, Count, ComponentChunk), [&](const tbb::blocked_range<int32>& Range) {
            for (int32 I = Range.begin(); I != Range.end(); ++I) Body(I);
        });
    };
    ForChunks(MaxTriangle, [&](int32 Tid) { Parent[size_t(Tid)] = Tid; });
    const auto Root = [&Parent](int32 Tid) {
        for (int32 Up; (Up = std::atomic_ref<int32>(Parent[size_t(Tid)]).load(std::memory_order_acquire)) != Tid;) Tid = Up;
        return Tid;
    };
    ForChunks(Mesh.MaxEdgeID(), [&](int32 Eid) {
        if (!Mesh.IsEdge(Eid)) return;
        const FIndex2i Tris = Mesh.GetEdgeT(Eid);
        if (Tris.B < 0) return;
        for (int32 A = Tris.A, B = Tris.B;;)
        {
            A = Root(A);
            B = Root(B);
            if (A == B) return;
            if (A < B) std::swap(A, B);
            // Only a root is relinked, and only from itself: a lost race means A gained a parent meanwhile.
            int32 Expected = A;
            if (std::atomic_ref<int32>(Parent[size_t(A)]).compare_exchange_strong(Expected, B, std::memory_order_acq_rel)) return;
        }
    });
    // The links are final: roots are read without atomics from here on.
    const int32 NumChunks = (MaxTriangle + ComponentChunk - 1) / ComponentChunk;
    std::vector<int32> RootsBefore(size_t(NumChunks) + 1, 0);
    const auto IsLiveRoot = [&](int32 Tid) { return Mesh.IsTriangle(Tid) && Parent[size_t(Tid)] == Tid; };
    tbb::parallel_for(0, NumChunks, [&](int32 C) {
        int32 Roots = 0;
        for (int32 Tid = C * ComponentChunk, End = std::min(MaxTriangle, Tid + ComponentChunk); Tid < End; ++Tid) Roots += IsLiveRoot(Tid) ? 1 : 0;
        RootsBefore[size_t(C) + 1] = Roots;
    });
    for (int32 C = 0; C < NumChunks; ++C) RootsBefore[size_t(C) + 1] += RootsBefore[size_t(C)];
    tbb::parallel_for(0, NumChunks, [&](int32 C) {
        int32 Next = RootsBefore[size_t(C)];
        for (int32 Tid = C * ComponentChunk, End = std::min(MaxTriangle, Tid + ComponentChunk); Tid < End; ++Tid)
        {
            if (IsLiveRoot(Tid)) GroupOf[size_t(Tid)] = Next++;
        }
    });
    ForChunks(MaxTriangle, [&](int32 Tid) {
        if (Mesh.IsTriangle(Tid) && Parent[size_t(Tid)] != Tid) GroupOf[size_t(Tid)] = GroupOf[size_t(Root(Tid))];
    });
    // Setting a group is a serial call per triangle; one that already holds its group is skipped, which
    // for a connected mesh whose groups start at 0 is nearly every one. The counter is raised at the end.
    for (int32 Tid : Mesh.TriangleIndicesItr())
    {
        if (Mesh.GetTriangleGroup(Tid) != GroupOf[size_t(Tid)]) Mesh.SetTriangleGroup(Tid, GroupOf[size_t(Tid)]);
    }
    Mesh.SetGroupIDCounterAtLeast(RootsBefore.back());
}

/** Body(Vid) for every vertex id below the largest, in parallel chunks. */
template <typename BodyType> void ForEachVertexChunk(const FDynamicMesh3& Mesh, BodyType&& Body)
{
    tbb::parallel_for(tbb::blocked_range<int32>(0, Mesh.MaxVertexID(), 4096), [&](const tbb::blocked_range<int32>& Range) {
        for (int32 Vid = Range.begin(); Vid != Range.end(); ++Vid) Body(Vid);
    });
}

/** Body(Tid) for every triangle id below the largest, in parallel chunks. */
template <typename BodyType> void ForEachTriangleChunk(const FDynamicMesh3& Mesh, BodyType&& Body)
{
    tbb::parallel_for(tbb::blocked_range<int32>(0, Mesh.MaxTriangleID(), 16384), [&](const tbb::blocked_range<int32>& Range) {
        for (int32 Tid = Range.begin(); Tid != Range.end(); ++Tid) Body(Tid);
    });
}

/** Func(Triangle, Corner) for the triangles at a vertex, each once, in the order the mesh's own
    enumeration gives: by edge in the vertex's list, a triangle at the edge whose winding leaves the
    vertex along it. The edge's far vertex says that without the triangle's edge ids: a mesh has one
    edge per vertex pair, so the edge after the vertex's corner is this one exactly when it ends there. */
template <typename FuncType> void ForEachVertexTriangle(const FDynamicMesh3& Mesh, int32 Vid, FuncType&& Func)
{
    Mesh.EnumerateVertexEdges(Vid, [&](int32 Eid) {
        const FDynamicMesh3::FEdge Edge = Mesh.GetEdge(Eid);
        const int32 Far = Edge.Vert.A == Vid ? Edge.Vert.B : Edge.Vert.A;
        for (int32 J = 0; J < 2; ++J)
        {
            if (Edge.Tri[J] < 0) continue;
            const FIndex3i& T = Mesh.GetTriangleRef(Edge.Tri[J]);
            const int32 Corner = T.IndexOf(Vid);
            if (T[(Corner + 1) % 3] == Far) Func(T, Corner);
        }
    });
}

/** FastAngle's arithmetic, inlined into the normals' inner loop: a call there spills the corner's
    positions to the stack and reloads them, which cost more than the angle itself. */
inline double FastAngleOf(double Sine, double Cosine)
{
    // atan2 by octant folding and a minimax polynomial on [0, 1] (error below 2e-5 rad): the weights of
    // millions of corners need no more, and it costs a division instead of a library call.
    const double S = std::abs(Sine), C = std::abs(Cosine);
    const double Larger = std::max(S, C);
    if (!(Larger > 0.0)) return 0.0;
    const double A = std::min(S, C) / Larger;
    const double A2 = A * A;
    double Angle = A * (0.99997726 + A2 * (-0.33262347 + A2 * (0.19354346 + A2 * (-0.11643287 + A2 * (0.05265332 + A2 * -0.01172120)))));
    if (S > C) Angle = 1.5707963267948966 - Angle;
    if (Cosine < 0.0) Angle = 3.141592653589793 - Angle;
    return Angle;
}

/** The area- and angle-weighted normal of a vertex, gathered from its own triangles; (0, 0, 1) for a
    free id or a vertex whose triangles have no area. A triangle's terms are found again at each of its
    corners rather than kept in arrays: the same arithmetic gives the same bits, and its three corners'
    positions are in cache, where per-triangle arrays would cost tens of megabytes of fresh pages and a
    pass of their own. The positions are read in place, never copied: copies of them on the stack,
    read back as wider loads than they were written with, stalled every corner. */
FVector3f VertexNormalOf(const FDynamicMesh3& Mesh, int32 Vid)
{
    if (!Mesh.IsVertex(Vid)) return FVector3f(0, 0, 1);
    const FVector3d* const Positions = Mesh.GetVerticesBuffer().data();
    const FVector3d& At = Positions[size_t(Vid)];
    FVector3d Sum(0, 0, 0);
    ForEachVertexTriangle(Mesh, Vid, [&](const FIndex3i& T, int32 Corner) {
        const FVector3d& P0 = Positions[size_t(T.A)];
        // Twice the area along the triangle's normal, in the mesh's winding convention.
        const FVector3d AreaNormal = FVector3d::CrossProduct(Positions[size_t(T.C)] - P0, Positions[size_t(T.B)] - P0);
        // Every corner's edge pair spans the same parallelogram: its length is the angle's sine part.
        const double DoubleArea = AreaNormal.Size();
        const FVector3d& Next = Positions[size_t(T[(Corner + 1) % 3])];
        const FVector3d& Prev = Positions[size_t(T[(Corner + 2) % 3])];
        const double Cosine = FVector3d::DotProduct(Next - At, Prev - At);
        // The angle is rounded to a float, as the weights have always been.
        const float Angle = float(FastAngleOf(DoubleArea, Cosine));
        Sum += AreaNormal * (0.5 * double(Angle));
    });
    const double Length = Sum.Size();
    if (!(Length > 1e-30)) return FVector3f(0, 0, 1);
    return FVector3f(float(Sum.X / Length), float(Sum.Y / Length), float(Sum.Z / Length));
}
} // namespace

void ZVMeshImportUtils::SetGroupsFromConnectedTriangles(FDynamicMesh3& Mesh, bool bSplitAtUVSeams)
{
    if (!Mesh.HasTriangleGroups()) Mesh.EnableTriangleGroups(0);
    const FDynamicMeshUVOverlay* UVs = bSplitAtUVSeams && Mesh.HasAttributes() ? Mesh.Attributes()->PrimaryUV() : nullptr;
    // Neighbours share a UV island when they use the same UV elements at both ends of their edge.
    const auto Connected = [&Mesh, UVs](int32 TriA, int32 TriB) {
        if (!UVs) return true;
        const FIndex3i A = Mesh.GetTriangle(TriA);
        int32 Shared = 0;
        for (int32 J = 0; J < 3; ++J)
        {
            const int32 ElementB = UVs->GetElementIDAtVertex(TriB, A[J]);
            if (ElementB < 0) continue;
            if (UVs->GetElementIDAtVertex(TriA, A[J]) != ElementB) return false;
            ++Shared;
        }
        return Shared >= 2;
    };
    // Groups are numbered by their smallest triangle id; a soup of millions of single-triangle
    // components must not cost an allocation each.
    if (!UVs)
    {
        SetGroupsFromEdgeComponents(Mesh);
        return;
    }
    std::vector<int32> GroupOf(size_t(Mesh.MaxTriangleID()), -1);
    std::vector<int32> Queue;
    int32 NumGroups = 0;
    for (int32 Seed : Mesh.TriangleIndicesItr())
    {
        if (GroupOf[size_t(Seed)] >= 0) continue;
        const int32 Group = NumGroups++;
        GroupOf[size_t(Seed)] = Group;
        Queue.assign(1, Seed);
        while (!Queue.empty())
        {
            const int32 Tid = Queue.back();
            Queue.pop_back();
            const FIndex3i Neighbours = Mesh.GetTriNeighbourTris(Tid);
            for (int32 J = 0; J < 3; ++J)
            {
                const int32 N = Neighbours[J];
                if (N < 0 || GroupOf[size_t(N)] >= 0 || !Connected(Tid, N)) continue;
                GroupOf[size_t(N)] = Group;
                Queue.push_back(N);
            }
        }
    }
    for (int32 Tid : Mesh.TriangleIndicesItr()) Mesh.SetTriangleGroup(Tid, GroupOf[size_t(Tid)]);
    Mesh.SetGroupIDCounterAtLeast(NumGroups);
}

double ZVMeshImportUtils::FastAngle(double Sine, double Cosine) { return FastAngleOf(Sine, Cosine); }

void ZVMeshImportUtils::InitializePerVertexNormals(FDynamicMesh3& Mesh)
{
    if (!Mesh.HasAttributes()) Mesh.EnableAttributes();
    const size_t MaxTriangle = size_t(Mesh.MaxTriangleID()), MaxVertex = size_t(Mesh.MaxVertexID());
    FDynamicMeshNormalOverlay& Overlay = *Mesh.Attributes()->PrimaryNormals();
    // Without elements no triangle is set: clearing an overlay that has none would only refill its
    // triangles with the unset value they already hold.
    if (Overlay.MaxElementID() > 0) Overlay.ClearElements();
    static_assert(sizeof(FVector3f) == 3 * sizeof(float));
    // One element per live vertex in vertex order: the ids that appending one by one gives. Without
    // free vertex ids, element and vertex ids are the same, and the elements of a triangle are its
    // vertices, which the overlay sets from the mesh's own arrays once the normals are found.
    // The normals array is not filled on allocation: the pass writes every entry first.
    TUnfilledArray<FVector3f> Normals = MakeUnfilledArray<FVector3f>(MaxVertex);
    ForEachVertexChunk(Mesh, [&](int32 Vid) { Normals[size_t(Vid)] = VertexNormalOf(Mesh, Vid); });
    if (Mesh.IsCompactV() && Overlay.SetElementsFromVertices(Normals.get())) return;
    std::vector<int32> ElementOf(MaxVertex, -1);
    std::vector<FVector3f> Packed;
    Packed.reserve(size_t(Mesh.VertexCount()));
    for (int32 Vid : Mesh.VertexIndicesItr())
    {
        ElementOf[size_t(Vid)] = int32(Packed.size());
        Packed.push_back(Normals[size_t(Vid)]);
    }
    Overlay.AppendElements(Packed.data(), int32(Packed.size()));
    Normals.reset();
    std::vector<int32> TriangleIDs(MaxTriangle);
    std::vector<FIndex3i> Corners(MaxTriangle);
    ForEachTriangleChunk(Mesh, [&](int32 Tid) {
        const bool bLive = Mesh.IsTriangle(Tid);
        TriangleIDs[size_t(Tid)] = bLive ? Tid : -1;
        if (!bLive) return;
        const FIndex3i T = Mesh.GetTriangle(Tid);
        Corners[size_t(Tid)] = FIndex3i(ElementOf[size_t(T.A)], ElementOf[size_t(T.B)], ElementOf[size_t(T.C)]);
    });
    Overlay.SetTriangles(TriangleIDs, Corners);
}

void ZVMeshImportUtils::WeldCoincidentEdges(FDynamicMesh3& Mesh, bool bWeldAttributes)
{
    FMergeCoincidentMeshEdges Merge(&Mesh);
    Merge.MergeVertexTolerance = RelativeWeldTolerance * ToleranceScaleOf(Mesh);
    Merge.MergeSearchTolerance = 0.0;
    Merge.OnlyUniquePairs = false;
    Merge.bWeldAttrsOnMergedEdges = bWeldAttributes;
    Merge.Apply();
    Mesh.CompactInPlace();
}

void ZVMeshImportUtils::TriangulatePolygon(const std::vector<FVector3d>& Corners, std::vector<FIndex3i>& TrianglesOut)
{
    TriangulateSimplePolygon(Corners, TrianglesOut);
}
