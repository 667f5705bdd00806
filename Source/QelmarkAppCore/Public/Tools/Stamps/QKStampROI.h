#pragma once

// The stamp region: the patch of a mesh around a stamp centre, cut out and unfolded into the flat
// stamp square. QK::BuildStampROIMesh spreads a discrete exponential map from the seed triangle in
// the stamp frame, keeps the triangles that reach the square, copies them into a region mesh and
// gives every region vertex its stamp coordinates in UV layer 0:
//     u = x / (sqrt(2) R) + 0.5,  v = y / (sqrt(2) R) + 0.5
// for frame coordinates (x, y) and radius R, so [0, 1]^2 is the square whose corners lie at
// distance R from the centre. Coordinates are not clamped. Everything is in the target mesh's local
// space; only the region is visited, so the cost follows the stamp's size, not the mesh's.

#include "DynamicMesh/DynamicMesh3.h"
#include "Math/Frame3.h"
#include "Parameterization/MeshLocalParam.h"

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

/** The region as a part of its target mesh: region IDs to target IDs and back (triangles). */
struct FQKStampSubmesh
{
    std::vector<int32> RegionToTargetVertex;
    std::vector<int32> RegionToTargetTriangle;
    std::unordered_map<int32, int32> TargetToRegionTriangle;

    /** The region triangle of a target triangle, or -1. */
    int32 GetRegionTriangle(int32 TargetTriangleID) const
    {
        const auto Found = TargetToRegionTriangle.find(TargetTriangleID);
        return Found == TargetToRegionTriangle.end() ? -1 : Found->second;
    }
};

class FQKStampROI
{
public:
    /** The region's triangles with the target's attributes; UV layer 0 holds stamp coordinates. */
    UE::Geometry::FDynamicMesh3 Mesh;
    std::shared_ptr<UE::Geometry::FMeshLocalParam> Parameterization;
    /** Null while no stamp is placed. */
    std::shared_ptr<FQKStampSubmesh> Submesh;
    double Radius = 0.0;
};

namespace QK
{
/** Fills Region for a stamp of radius Radius centred in StampFrame (origin on SeedTriangleID of
    Target, Z the surface normal). False, Region left empty, for an invalid seed, a radius <= 0, or
    no reached vertex. The parameterisation keeps a pointer to Target. */
bool BuildStampROIMesh(FQKStampROI& Region, const UE::Geometry::FDynamicMesh3& Target, int32 SeedTriangleID,
                       const UE::Geometry::FFrame3d& StampFrame, double Radius);
/** The stamp coordinates of LocalPoint on target triangle TriangleID: the barycentric mix of its
    region triangle's UVs; nothing when the triangle is not part of the region. */
std::optional<FVector2f> GetStampCoordinates(const FQKStampROI& Region, const UE::Geometry::FDynamicMesh3& Target,
                                             int32 TriangleID, const FVector3d& LocalPoint);
/** The part of a region mesh inside the stamp square: every triangle clipped to [0, 1]^2 in its
    UV layer 0, positions and UVs interpolated, one vertex per corner. The preview shows the stamp on
    this part only, so nothing beyond the square repeats or smears the stamp's border. */
UE::Geometry::FDynamicMesh3 ClipToStampSquare(const UE::Geometry::FDynamicMesh3& RegionMesh);
/** The unit surface normal at LocalPoint of the triangle: the normal overlay's (or the vertex
    normals') barycentric mix, the face normal when that degenerates, +Z for an invalid triangle. */
FVector3d GetTriangleNormalAtPoint(const UE::Geometry::FDynamicMesh3& Mesh, int32 TriangleID, const FVector3d& LocalPoint);
/** The live stamp's frame at Center: Z along Normal, one tangent axis turned onto world X (normals
    within 45 degrees of Z) or world Z (others), then RotationDegrees about the normal. */
UE::Geometry::FFrame3d MakeStampFrameAlignedToAxes(const FVector3d& Center, const FVector3d& Normal, double RotationDegrees);
} // namespace QK
