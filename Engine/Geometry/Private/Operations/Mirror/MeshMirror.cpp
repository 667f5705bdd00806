// Reflection of a mesh across a plane, in place or appended and welded (see MeshMirror.h).
#include "Operations/Mirror/MeshMirror.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "DynamicMesh/DynamicMeshEditor.h"

#include <cmath>
#include <vector>

namespace UE::Geometry
{
namespace
{
bool IsFinite(const FVector3d& P) { return std::isfinite(P.X) && std::isfinite(P.Y) && std::isfinite(P.Z); }

// N must have unit length. With the origin at 0 and N = (1, 0, 0), the point (3, 1, 0) has
// distance 3 and goes to (3 - 6, 1, 0) = (-3, 1, 0).
FVector3d ReflectPoint(const FVector3d& P, const FVector3d& Origin, const FVector3d& N) { return P - N * (2.0 * ((P - Origin) | N)); }
// Directions have no position, so the plane origin plays no part.
FVector3d ReflectVector(const FVector3d& V, const FVector3d& N) { return V - N * (2.0 * (V | N)); }

template <typename OverlayType> void ReflectNormalElements(OverlayType& Overlay, const FVector3d& N)
{
    for (const int32_t E : Overlay.ElementIndicesItr()) Overlay.SetElement(E, FVector3f(ReflectVector(FVector3d(Overlay.GetElement(E)), N)));
}
} // namespace

// Both mirror calls start here and report InvalidInput on false, before anything is copied or
// changed.
bool FMeshMirror::Prepare(FVector3d& UnitNormalOut) const
{
    if (!Mesh || !IsFinite(PlaneOrigin) || !IsFinite(PlaneNormal) || !(std::isfinite(PlaneTolerance) && PlaneTolerance >= 0)) return false;
    UnitNormalOut = PlaneNormal;
    // The threshold is tiny so that short normals still pass; one without a direction is refused.
    if (!UnitNormalOut.Normalize(1e-300)) return false;
    for (const int32_t V : Mesh->VertexIndicesItr())
        if (!IsFinite(Mesh->GetVertex(V))) return false;
    return true;
}

// All changes go to a copy that replaces the mesh at the end, so a cancelled call leaves the mesh
// as it was.
FMeshMirrorResult FMeshMirror::Mirror(FProgressCancel* Progress)
{
    FMeshMirrorResult Result;
    FVector3d N;
    if (!Prepare(N))
    {
        Result.Status = EMeshMirrorStatus::InvalidInput;
        return Result;
    }
    FDynamicMesh3 Work(*Mesh);
    for (const int32_t V : Work.VertexIndicesItr())
    {
        Work.SetVertex(V, ReflectPoint(Work.GetVertex(V), PlaneOrigin, N));
        if (Work.HasVertexNormals()) Work.SetVertexNormal(V, FVector3f(ReflectVector(FVector3d(Work.GetVertexNormal(V)), N)));
    }
    if (Progress && Progress->Cancelled())
    {
        Result.Status = EMeshMirrorStatus::Cancelled;
        return Result;
    }
    // A reflection turns triangles inside out, so their winding is reversed. The normals are left
    // out of this step because they are reflected on their own.
    Work.ReverseOrientation(false);
    if (FDynamicMeshAttributeSet* Attributes = Work.Attributes())
        for (int32_t L = 0; L < Attributes->NumNormalLayers(); ++L) ReflectNormalElements(*Attributes->GetNormalLayer(L), N);
    *Mesh = std::move(Work);
    return Result;
}

// Appends the reflected half to a working copy, which replaces the mesh only after the last
// cancellation test.
FMeshMirrorResult FMeshMirror::MirrorAndAppend(FProgressCancel* Progress)
{
    FMeshMirrorResult Result;
    FVector3d N;
    if (!Prepare(N))
    {
        Result.Status = EMeshMirrorStatus::InvalidInput;
        return Result;
    }
    FDynamicMesh3 Work(*Mesh);
    // Border vertices near the plane go onto it, so that they and their reflections coincide.
    std::vector<int32_t> OnPlaneEdges;
    if (bWeldAlongPlane)
    {
        std::vector<uint8_t> OnPlane(size_t(Work.MaxVertexID()), 0);
        for (const int32_t V : Work.VertexIndicesItr())
        {
            const double Distance = (Work.GetVertex(V) - PlaneOrigin) | N;
            // Interior vertices near the plane stay where they are, as they have no open edge to
            // weld.
            if (std::abs(Distance) > PlaneTolerance || !Work.IsBoundaryVertex(V)) continue;
            Work.SetVertex(V, Work.GetVertex(V) - N * Distance);
            OnPlane[size_t(V)] = 1;
        }
        for (const int32_t E : Work.BoundaryEdgeIndicesItr())
        {
            const FIndex2i V = Work.GetEdgeV(E);
            // An edge with only one end on the plane leads away from it, so its reflection does
            // not coincide with it.
            if (OnPlane[size_t(V.A)] && OnPlane[size_t(V.B)]) OnPlaneEdges.push_back(E);
        }
    }
    // Taken after the snapping, so that the reflection starts from the moved vertices, and kept
    // apart because Work grows while this copy is read.
    const FDynamicMesh3 Source(Work);
    if (Progress && Progress->Cancelled())
    {
        Result.Status = EMeshMirrorStatus::Cancelled;
        return Result;
    }
    FMeshIndexMappings Maps;
    FDynamicMeshEditor Editor(&Work);
    const FVector3d Origin = PlaneOrigin;
    Editor.AppendMesh(
        &Source, Maps, [Origin, N](int32_t, const FVector3d& P) { return ReflectPoint(P, Origin, N); },
        [N](int32_t, const FVector3d& Normal) { return ReflectVector(Normal, N); }, true);
    // Merging edges adds and removes no triangles here, so the difference can be taken before the
    // weld.
    Result.AppendedTriangles = Work.TriangleCount() - Source.TriangleCount();
    if (Progress && Progress->Cancelled())
    {
        Result.Status = EMeshMirrorStatus::Cancelled;
        return Result;
    }
    for (const int32_t E : OnPlaneEdges)
    {
        const FIndex2i V = Source.GetEdgeV(E);
        const int32_t Reflected = Work.FindEdge(Maps.GetNewVertex(V.A), Maps.GetNewVertex(V.B));
        FMergeEdgesInfo Info;
        if (Reflected >= 0 && Work.IsEdge(E) && Work.MergeEdges(E, Reflected, Info) == EMeshResult::Ok) ++Result.WeldedEdges;
    }
    *Mesh = std::move(Work);
    return Result;
}
} // namespace UE::Geometry
