// FMeshPlaneSection: the curves in which a plane cuts a mesh, with their lengths and the areas they
// enclose, without editing the mesh. Vertex sides are classified in parallel and the triangles
// crossing the plane are collected in parallel; only those triangles are then chained into curves,
// so the cost of a section of a large mesh is one parallel pass plus work along the cut.
//
// A vertex exactly on the plane counts as lying behind it, so every crossing is an edge whose ends
// lie on different sides and every crossed triangle contributes one segment: curves never branch.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"
#include "Math/Frame3.h"

#include <cstdint>
#include <vector>

namespace UE::Geometry
{

struct FMeshPlaneSectionCurve
{
    /** The crossing points in order along the curve (for a closed curve the last joins the first). */
    std::vector<FVector3d> Points;
    /** For each point, the edge it lies on. */
    std::vector<int32_t> EdgeIDs;
    /** False when the curve runs into an opening of the mesh at both ends. */
    bool bClosed = false;
    double Length = 0.0;
    /** Area enclosed in the plane, signed by the curve's turning about the plane normal (0 when open). */
    double SignedArea = 0.0;
};

struct FMeshPlaneSection
{
    std::vector<FMeshPlaneSectionCurve> Curves;
    double TotalLength = 0.0;
    /** Net area of the cross-section: the closed curves' signed areas added, so holes subtract, as
        a consistently oriented mesh gives them the opposite sign of the outline around them. */
    double EnclosedArea = 0.0;
};

/** Sections Mesh by the plane through Plane.Origin with normal Plane.Z(); distances are measured in
    the plane's frame, so curve points lie in the plane up to rounding. */
FMeshPlaneSection ComputeMeshPlaneSection(const FDynamicMesh3& Mesh, const FFrame3d& Plane);

} // namespace UE::Geometry
