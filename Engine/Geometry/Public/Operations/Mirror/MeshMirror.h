// FMeshMirror: reflects a mesh across a plane, either in place or as a reflected copy appended to it.
//
// Reflection turns a mesh inside out, so the reflected triangles are reversed to keep facing outwards;
// normals (per-vertex and in the normal layers) are reflected with the positions, and every other
// attribute comes along unchanged. When appending with bWeldAlongPlane, border vertices within
// PlaneTolerance of the plane are snapped onto it and the border edges lying in the plane are welded
// to their reflections, so a half mesh cut at the plane becomes one closed mesh. Vertices that lie in
// the plane but have no border edge in it are left unwelded (welding them would make bowties).
// The work is done on a copy and swapped in at the end.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"
#include "Util/ProgressCancel.h"

#include <cstdint>

namespace UE::Geometry
{
enum class EMeshMirrorStatus : uint8_t
{
    Ok,
    InvalidInput, // a zero or non-finite plane, or non-finite positions: nothing changed
    Cancelled     // nothing changed
};

struct FMeshMirrorResult
{
    EMeshMirrorStatus Status = EMeshMirrorStatus::Ok;
    int32_t AppendedTriangles = 0;
    int32_t WeldedEdges = 0;
    bool IsOk() const { return Status == EMeshMirrorStatus::Ok; }
};

class FMeshMirror
{
public:
    /** The normal need not be unit length. */
    FMeshMirror(FDynamicMesh3* InMesh, const FVector3d& InPlaneOrigin, const FVector3d& InPlaneNormal)
        : Mesh(InMesh), PlaneOrigin(InPlaneOrigin), PlaneNormal(InPlaneNormal)
    {
    }

    bool bWeldAlongPlane = true;
    double PlaneTolerance = 1e-5;

    /** Appends the reflected copy (and welds it along the plane when asked). */
    FMeshMirrorResult MirrorAndAppend(FProgressCancel* Progress = nullptr);
    /** Reflects the mesh in place. */
    FMeshMirrorResult Mirror(FProgressCancel* Progress = nullptr);

private:
    bool Prepare(FVector3d& UnitNormalOut) const;

    FDynamicMesh3* Mesh;
    FVector3d PlaneOrigin;
    FVector3d PlaneNormal;
};
} // namespace UE::Geometry
