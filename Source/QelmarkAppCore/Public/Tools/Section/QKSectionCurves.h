#pragma once

// Sections of a mesh object by a plane, for the section tool: the mesh is cut (the part in front of
// the plane goes), the openings are closed with flat caps, and every cap region is measured: its
// area, the perimeter of its outline, its smallest enclosing circle, inscribed candidate circles
// from a Voronoi diagram of its boundary, and each hole's area and largest inscribed circle.
//
// Everything is measured in the world, with the object's scale applied: circles are in the
// coordinates of the world cutting plane (PlaneFrame), areas and lengths in world units.

#include "CoreMinimal.h"
#include "DynamicMesh/DynamicMesh3.h"
#include "Math/Frame3.h"
#include "SegmentTypes.h"
#include "ZorvaneCore/Segment2d.h"
#include "ZorvaneCore/Vector2.h"

#include <memory>
#include <vector>

namespace QK
{
struct FQKCircle2
{
    ZV::Vector2d Center{0.0, 0.0};
    double Radius = 1.0;
};

struct FQKSectionHole
{
    double Area = 0.0;
    FQKCircle2 InscribedCircle;
};

/** One cap region. */
struct FQKSectionCurve
{
    /** The world cutting plane; maps the circles to world positions. */
    UE::Geometry::FFrame3d PlaneFrame;
    /** Every boundary edge of the region (outline and holes), in world space. */
    std::vector<UE::Geometry::FSegment3d> BoundarySegments;
    double Area = 0.0;
    double Perimeter = 0.0;
    FQKCircle2 EnclosingCircle;
    std::vector<FQKCircle2> CandidateCircles;
    std::vector<FQKSectionHole> Holes;
};

struct FQKSectionResult
{
    std::vector<std::shared_ptr<FQKSectionCurve>> Curves;
};

/** Cuts and caps Mesh (the caller's copy) in place by the world Plane, with Transform mapping the
    mesh into the world. Cap triangles of curve i get group i + 1 (the rest group 0) and, when the
    mesh has material ids, material 1. True when at least one curve was made. */
bool ComputeSectionCurves(UE::Geometry::FDynamicMesh3& Mesh, const FTransform& Transform, const UE::Geometry::FFrame3d& Plane,
                          FQKSectionResult& Result);

/** The largest circle inside the closed outlines Segments form, from the vertices of their Voronoi
    diagram; Candidates (optional) receives every interior candidate. Fewer than 3 segments, or
    outlines without extent, give the default circle (radius 1); no interior candidate gives radius 0. */
FQKCircle2 ComputeMaxInscribedCircle(const std::vector<ZV::Segment2d>& Segments, std::vector<FQKCircle2>* Candidates);
} // namespace QK
