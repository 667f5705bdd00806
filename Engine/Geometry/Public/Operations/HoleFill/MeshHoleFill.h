// FMeshHoleFill: closes chosen boundary loops of a mesh.
//
// Fill types: a fan of triangles around a new centre vertex; ear clipping of the loop projected to
// its best-fit plane; a planar fill (the loop in its best-fit plane, constrained Delaunay
// triangulated, no new vertices); a minimal fill (the triangulation of the loop's own vertices whose
// largest dihedral angle, then area, is least); and a smooth fill (the minimal fill refined to the
// edge length of the surface around the hole, its new vertices faired by a curvature-continuous
// solve so that the patch meets the surrounding surface with its slope and bending and continues
// the surface the hole was cut from (with its slope only where the surface's triangles along the
// border have needle corners, from which no bending can be read), then evened out inside as the
// interior smoothness asks). Fill triangles get a new group per hole (when the mesh has
// groups), the material of a neighbouring triangle, the UVs and colours of the border corners next to
// them (interpolated inside), and normals: flat for the planar fill, continuing the border's elsewhere.
//
// Loops that are no longer boundary loops, or that a fill cannot close, are reported as failed and
// left open; the others are filled. The work is done on a copy, swapped in at the end, so a cancel
// leaves the mesh as it was.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"
#include "EdgeLoop.h"
#include "Util/ProgressCancel.h"

#include <cstdint>
#include <vector>

namespace UE::Geometry
{
enum class EHoleFillType : uint8_t
{
    TriangleFan = 0,
    PolygonEarClipping = 1,
    Planar = 2,
    Minimal = 3,
    Smooth = 4
};

struct FSmoothHoleFillOptions
{
    /** When false, the rings of the surface around the hole are smoothed (and remeshed) with it. */
    bool bConstrainToHoleInterior = true;
    /** Vertex rings outside the fill that may be remeshed (only without bConstrainToHoleInterior). */
    int32_t RemeshingExteriorRegionWidth = 2;
    /** Vertex rings outside the fill that are smoothed (only without bConstrainToHoleInterior). */
    int32_t SmoothingExteriorRegionWidth = 2;
    /** Vertex rings inside the fill, counted from its border, that keep the faired continuation of
        the surface: only the fill beyond them is evened out by InteriorSmoothness. */
    int32_t SmoothingInteriorRegionWidth = 2;
    /** How long the faired fill beyond the border rings is smoothed towards its neighbour averages
        (the sum of the speeds of its smoothing steps; 0: not at all): larger values give a flatter,
        smoother patch. */
    float InteriorSmoothness = 0.2f;
    /** Relative density of the fill triangles: their mean edge length is that of the surface's
        triangles along the hole divided by this. */
    double FillDensityScalar = 1.0;
    /** Project remeshed vertices outside the fill back onto the input surface. */
    bool bProjectDuringRemesh = false;
};

struct FMeshHoleFillOptions
{
    EHoleFillType FillType = EHoleFillType::Minimal;
    /** After filling, triangles that share no edge with another triangle are removed. */
    bool bRemoveIsolatedTriangles = false;
    /** Every three-edge hole of the mesh is first closed by a single triangle. */
    bool bQuickFillSmallHoles = false;
    FSmoothHoleFillOptions Smooth;
    /** Group of the fill triangles; -1 gives each filled hole a new group (when the mesh has groups). */
    int32_t FillGroupID = -1;
};

enum class EHoleFillStatus : uint8_t
{
    Ok,             // every requested loop was filled
    SomeLoopsFailed, // see the loop results; the others were filled
    InvalidInput,   // non-finite positions or options out of range; nothing changed
    Cancelled       // nothing changed
};

struct FHoleFillLoopResult
{
    bool bFilled = false;
    int32_t GroupID = -1;
    std::vector<int32_t> NewTriangles;
    std::vector<int32_t> NewVertices;
};

struct FMeshHoleFillResult
{
    EHoleFillStatus Status = EHoleFillStatus::Ok;
    /** One entry per requested loop, in order. */
    std::vector<FHoleFillLoopResult> Loops;
    int32_t FilledCount = 0;
    int32_t FailedCount = 0;
    int32_t QuickFilledHoles = 0;
    int32_t RemovedIsolatedTriangles = 0;
    /** Every triangle the fill added (quick fills included). */
    std::vector<int32_t> NewTriangles;
};

class FMeshHoleFill
{
public:
    explicit FMeshHoleFill(FDynamicMesh3* InMesh) : Mesh(InMesh) {}

    FMeshHoleFillOptions Options;
    FProgressCancel* Progress = nullptr;

    /** Fills the given loops (boundary loops of the mesh as FMeshBoundaryLoops finds them). */
    FMeshHoleFillResult Fill(const std::vector<FEdgeLoop>& Loops);
    /** Fills every boundary loop of the mesh. */
    FMeshHoleFillResult FillAll();

private:
    FDynamicMesh3* Mesh;
};
} // namespace UE::Geometry
