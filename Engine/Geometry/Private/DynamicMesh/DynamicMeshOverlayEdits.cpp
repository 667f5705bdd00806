// How an overlay follows the mesh's local edits (split, flip, collapse, poke, merge).
#include "DynamicMesh/DynamicMesh3.h"
#include "DynamicMesh/DynamicMeshOverlay.h"

#include <vector>

namespace UE::Geometry
{
// Called after the mesh split: each original triangle T had B replaced by F in place, and its new
// partner is T with A replaced by F, in T's corner order.
template <typename RealType, int ElementSize> void TDynamicMeshOverlay<RealType, ElementSize>::OnSplitEdge(const FEdgeSplitInfo& Info)
{
    const int32_t A = Info.OriginalVertices.A, F = Info.NewVertex;
    int32_t SharedA = InvalidID, SharedB = InvalidID, SharedF = InvalidID;
    for (int32_t Side = 0; Side < 2; ++Side)
    {
        const int32_t T = Info.OriginalTriangles[Side], TN = Info.NewTriangles[Side];
        if (T == InvalidID) continue;
        InitializeNewTriangle(TN);
        if (!IsSetTriangle(T)) continue;
        const FIndex3i& MeshTri = ParentMesh->GetTriangleRef(T);
        const int32_t CornerA = MeshTri.IndexOf(A), CornerF = MeshTri.IndexOf(F);
        const FIndex3i Old = GetTriangle(T);
        const int32_t EA = Old[CornerA], EB = Old[CornerF];
        // The second side shares the new element unless the edge was a seam.
        int32_t EF;
        if (Side == 1 && EA == SharedA && EB == SharedB) EF = SharedF;
        else EF = AppendInterpolatedElement(EA, EB, Info.SplitT, F);
        SharedA = EA;
        SharedB = EB;
        SharedF = EF;

        FIndex3i NewTri = Old;
        NewTri[CornerA] = EF;
        FIndex3i Kept = Old;
        Kept[CornerF] = EF;
        // TN uses EF, EB and the opposite element; T swaps EB for EF.
        ElementsRefCounts.Increment(EF, 2);
        ElementsRefCounts.Increment(Old[3 - CornerA - CornerF]);
        SetTriangleUnchecked(TN, NewTri);
        SetTriangleUnchecked(T, Kept);
    }
}

// Called before the mesh flips: the triangles become (C, D, B) and (D, C, A).
template <typename RealType, int ElementSize> void TDynamicMeshOverlay<RealType, ElementSize>::OnFlipEdge(const FEdgeFlipInfo& Info)
{
    const int32_t T0 = Info.Triangles.A, T1 = Info.Triangles.B;
    const int32_t A = Info.OriginalVerts.A, B = Info.OriginalVerts.B, C = Info.OpposingVerts.A, D = Info.OpposingVerts.B;
    if (!IsSetTriangle(T0) || !IsSetTriangle(T1))
    {
        UnsetTriangle(T0);
        UnsetTriangle(T1);
        return;
    }
    const FIndex3i New0(GetElementIDAtVertex(T0, C), GetElementIDAtVertex(T1, D), GetElementIDAtVertex(T0, B));
    const FIndex3i New1(GetElementIDAtVertex(T1, D), GetElementIDAtVertex(T0, C), GetElementIDAtVertex(T1, A));
    const FIndex3i Old0 = GetTriangle(T0), Old1 = GetTriangle(T1);
    for (int32_t J = 0; J < 3; ++J)
    {
        ElementsRefCounts.Increment(New0[J]);
        ElementsRefCounts.Increment(New1[J]);
    }
    for (int32_t J = 0; J < 3; ++J)
    {
        ReleaseElementRef(Old0[J], true);
        ReleaseElementRef(Old1[J], true);
    }
    SetTriangleUnchecked(T0, New0);
    SetTriangleUnchecked(T1, New1);
}

// Called before the mesh collapses: triangles around the removed vertex R will use K in R's corner.
template <typename RealType, int ElementSize> void TDynamicMeshOverlay<RealType, ElementSize>::OnCollapseEdge(const FEdgeCollapseInfo& Info)
{
    const int32_t K = Info.KeptVertex, R = Info.RemovedVertex;
    // Across each collapsed triangle, R's element continues into K's.
    int32_t MapFrom[2] = {InvalidID, InvalidID}, MapTo[2] = {InvalidID, InvalidID};
    for (int32_t Side = 0; Side < 2; ++Side)
    {
        const int32_t T = Info.RemovedTris[Side];
        if (T == InvalidID || !IsSetTriangle(T)) continue;
        MapFrom[Side] = GetElementIDAtVertex(T, R);
        MapTo[Side] = GetElementIDAtVertex(T, K);
        if (Info.CollapseT != 0.0 && !(Side == 1 && MapTo[1] == MapTo[0]))
        {
            RealType From[ElementSize], To[ElementSize];
            GetElement(MapTo[Side], To);
            GetElement(MapFrom[Side], From);
            for (int I = 0; I < ElementSize; ++I) To[I] = RealType((1.0 - Info.CollapseT) * double(To[I]) + Info.CollapseT * double(From[I]));
            SetElement(MapTo[Side], To);
        }
    }
    std::vector<int32_t> RTriangles;
    ParentMesh->GetVtxTriangles(R, RTriangles);
    for (int32_t Tid : RTriangles)
    {
        if (Tid == Info.RemovedTris.A || Tid == Info.RemovedTris.B || !IsSetTriangle(Tid)) continue;
        const int32_t Corner = ParentMesh->GetTriangleRef(Tid).IndexOf(R);
        int32_t& Slot = ElementTriangles[size_t(Tid) * 3 + size_t(Corner)];
        const int32_t Element = Slot;
        int32_t Target = InvalidID;
        if (Element == MapFrom[0]) Target = MapTo[0];
        else if (Element == MapFrom[1]) Target = MapTo[1];
        if (Target == InvalidID)
        {
            // An element of R that no collapsed triangle joins to K: it simply moves to K.
            ParentVertices[size_t(Element)] = K;
            continue;
        }
        ElementsRefCounts.Increment(Target);
        Slot = Target;
        ReleaseElementRef(Element, true);
    }
    for (int32_t Side = 0; Side < 2; ++Side)
    {
        if (Info.RemovedTris[Side] != InvalidID) UnsetTriangle(Info.RemovedTris[Side]);
    }
}

// Called after the mesh poked: the original keeps (A, B, F) and the new ones are (B, C, F) and (C, A, F).
template <typename RealType, int ElementSize> void TDynamicMeshOverlay<RealType, ElementSize>::OnPokeTriangle(const FPokeTriangleInfo& Info)
{
    const int32_t T = Info.OriginalTriangle, T1 = Info.NewTriangles.A, T2 = Info.NewTriangles.B;
    InitializeNewTriangle(T1);
    InitializeNewTriangle(T2);
    if (!IsSetTriangle(T)) return;
    const FIndex3i Old = GetTriangle(T);
    const int32_t EF = AppendBaryElement(Old, Info.BaryCoords, Info.NewVertex);
    // EF serves three corners, and each old element now serves two.
    ElementsRefCounts.Increment(EF, 3);
    ElementsRefCounts.Increment(Old.A);
    ElementsRefCounts.Increment(Old.B);
    ElementsRefCounts.Increment(Old.C);
    SetTriangleUnchecked(T1, FIndex3i(Old.B, Old.C, EF));
    SetTriangleUnchecked(T2, FIndex3i(Old.C, Old.A, EF));
    SetTriangleUnchecked(T, FIndex3i(Old.A, Old.B, EF));
}

// Called after the mesh merged: elements of the removed vertices now serve the kept ones.
template <typename RealType, int ElementSize> void TDynamicMeshOverlay<RealType, ElementSize>::OnMergeEdges(const FMergeEdgesInfo& Info)
{
    for (int32_t Slot = 0; Slot < 2; ++Slot)
    {
        const int32_t Removed = Info.RemovedVerts[Slot], Kept = Info.KeptVerts[Slot];
        if (Removed == InvalidID) continue;
        ParentMesh->EnumerateVertexTriangles(Kept, [&](int32_t Tid) {
            const int32_t Element = GetElementIDAtVertex(Tid, Kept);
            if (Element >= 0 && ParentVertices[size_t(Element)] == Removed) ParentVertices[size_t(Element)] = Kept;
        });
    }
}

#define QELMARK_INSTANTIATE_OVERLAY_EDITS(Real, Size)                                                              \
    template void TDynamicMeshOverlay<Real, Size>::OnSplitEdge(const FEdgeSplitInfo&);                             \
    template void TDynamicMeshOverlay<Real, Size>::OnFlipEdge(const FEdgeFlipInfo&);                               \
    template void TDynamicMeshOverlay<Real, Size>::OnCollapseEdge(const FEdgeCollapseInfo&);                       \
    template void TDynamicMeshOverlay<Real, Size>::OnPokeTriangle(const FPokeTriangleInfo&);                       \
    template void TDynamicMeshOverlay<Real, Size>::OnMergeEdges(const FMergeEdgesInfo&);
QELMARK_INSTANTIATE_OVERLAY_EDITS(float, 2)
QELMARK_INSTANTIATE_OVERLAY_EDITS(float, 3)
QELMARK_INSTANTIATE_OVERLAY_EDITS(float, 4)
#undef QELMARK_INSTANTIATE_OVERLAY_EDITS
} // namespace UE::Geometry
