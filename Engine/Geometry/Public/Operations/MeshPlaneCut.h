// FMeshPlaneCut: cuts a mesh with a plane and discards the part on the side the plane's normal
// points to. Edges that cross the plane are split where they cross it, so the new border lies in
// the plane; HoleFill then closes the border loops with flat triangulations facing along the
// normal. Vertex distances are classified in parallel; only crossing edges are edited one by one.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"
#include "EdgeLoop.h"

#include <functional>
#include <vector>

namespace UE::Geometry
{

class FMeshPlaneCut
{
public:
    /** Mesh is edited in place and must outlive the cut; Normal need not be unit length. */
    FMeshPlaneCut(FDynamicMesh3* Mesh, const FVector3d& PlaneOrigin, const FVector3d& PlaneNormal);

    /** Vertices closer to the plane than this count as lying on it (no edge is split at them). Zero (the
        default) takes a billionth of the mesh's size (the larger of its extent and its coordinates), so
        that a cut does not depend on the model's units. */
    double PlaneTolerance = 0.0;
    /** HoleFill also closes border runs that lie in the plane but end at an older opening of the
        mesh: each run with its closing chord is filled, and the chord joins that opening. */
    bool bFillSpans = false;
    /** HoleFill closes the loops that lie wholly in the plane; off, it fills only the spans (bFillSpans). */
    bool bFillLoops = true;
    /** Polled between steps; a true answer stops the cut, leaving the mesh partly edited. */
    std::function<bool()> CancelF;

    /** Splits the crossing edges and removes the triangles on the normal's side. Triangles lying in
        the plane stay when they face along the normal. False when cancelled or the normal is zero. */
    bool Cut();

    /** Fills every border loop that lies wholly in the plane (nested loops become holes of the loop
        around them). Fill triangles get FillGroupID (a new group when -1, when the mesh has groups),
        the plane's normal, planar UVs scaled by UVScale, and the material of a neighbouring triangle.
        Returns false when some loop could not be filled; such a loop gets no triangles at all. */
    bool HoleFill(int32_t FillGroupID = -1, double UVScale = 0.01);

    /** PlaneTolerance, or the size-relative one when it is zero. */
    double EffectiveTolerance() const;

    /** The loops HoleFill found in the plane, and the triangles it added. */
    std::vector<FEdgeLoop> CutLoops;
    std::vector<int32_t> FillTriangles;

private:
    double SignedDistance(const FVector3d& Point) const { return (Point - Origin).Dot(Normal); }

    bool IsCancelled() const { return CancelF && CancelF(); }
    void ComputeVertexDistances(std::vector<double>& DistancesOut) const;
    bool SplitCrossingEdges(std::vector<double>& Distances);
    void RemoveDiscardedTriangles(const std::vector<double>& Distances);
    /** Fills the in-plane runs of Loop (a border loop that leaves the plane); false when a run
        could only be filled partly. */
    bool FillSpansOfLoop(const FEdgeLoop& Loop, double OnPlane, int32_t FillGroupID, double UVScale);
    bool AppendFill(const std::vector<FVector2d>& Outer, const std::vector<std::vector<FVector2d>>& Holes,
                    const std::vector<int32_t>& VertexIDs, int32_t FillGroupID, int32_t AdjacentTriangle, double UVScale);
    void SetFillAttributes(const std::vector<int32_t>& Triangles, int32_t AdjacentTriangle, double UVScale);

    FDynamicMesh3* Mesh;
    FVector3d Origin;
    FVector3d Normal;
};

} // namespace UE::Geometry
