// RemoveHiddenGeometry: the repair step that drops triangles nobody can see from outside: interior
// ones (inside the solid on both of their sides, by winding number) or occluded ones (no ray from the
// triangle escapes the mesh, by visibility sampling, which also catches geometry in closed pockets).
#pragma once

#include "DynamicMesh/DynamicMesh3.h"
#include "Operations/Repair/MeshRepairResult.h"
#include "Util/ProgressCancel.h"

namespace UE::Geometry
{
enum class EHiddenGeometryMode : uint8_t
{
    Interior, // both sides of the triangle lie inside the solid (winding number above the threshold)
    Occluded  // every sampled ray from the triangle, on either side, hits the mesh
};

struct FRemoveHiddenGeometryOptions
{
    EHiddenGeometryMode Mode = EHiddenGeometryMode::Interior;
    double WindingThreshold = 0.5;
    /** Ray directions tried per triangle in Occluded mode (spread evenly over the sphere). */
    int32_t RayDirections = 64;
};

/** ChangedCount is the number of triangles removed; the mesh is compacted when any went. */
FMeshRepairResult RemoveHiddenGeometry(FDynamicMesh3& Mesh, const FRemoveHiddenGeometryOptions& Options = {}, FProgressCancel* Progress = nullptr);
} // namespace UE::Geometry
