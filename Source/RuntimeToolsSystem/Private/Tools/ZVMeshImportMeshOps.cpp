// Whole-mesh steps shared by the import builders: polygroups from connectivity, the edge weld (its
// tolerance relative to the mesh's size) and polygon triangulation.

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
