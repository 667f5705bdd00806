// FMeshBoolean: union, difference (either way), intersection and trims of two triangle meshes.
//
// The meshes are intersected through their AABB trees in parallel, both are cut along the intersection
// curves (each cut triangle retriangulated with the curve's points), the pieces between the curves are
// kept or dropped by the generalised winding number of the other mesh, and the two sides of every seam
// share their vertices. Because the winding number is defined for any surface, open, non-manifold and
// self-intersecting inputs still give a sensible result; faces lying on the other mesh's faces follow
// one tie rule (the first mesh's copy stands for both). Each operand's own surface is taken as given:
// overlapping shells inside one operand stay (FMeshSelfUnion merges them first when wanted).
//
// The result is built aside: the output mesh is written only when the computation completes, and the
// status says whether edges along the cut were left open. Closed inputs bound solids, and their result
// must be closed and manifold: when it is not (open or non-manifold edges, bowtie vertices on the seam,
// a cut that missed part of its curve, or nothing left although the surfaces cross) the status is
// Broken and the output stays as it was, unless the caller asks for the broken mesh to show it. It gets the first mesh's attribute layers:
// untouched triangles keep their elements bit for bit (shared elements stay shared), cut triangles get
// corner values interpolated barycentrically from their source triangle, triangles kept inside out get
// negated primary normals; material ids, polygroup layers and triangle groups come along (the second
// mesh's groups shifted and its material ids remapped as the options say). Per-vertex normals, colours
// and UVs of the mesh itself (outside the attribute set) are not carried.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"

#include <string>
#include <vector>

class FProgressCancel;

namespace UE::Geometry
{
// The values of Union, Difference and Intersect are the operation codes callers pass through unchanged.
enum class EMeshBooleanOperation : uint8_t
{
    Union = 0,
    Difference = 1,   // first minus second
    Intersect = 2,
    TrimInside = 3,   // the first mesh without its part inside the second (left open)
    TrimOutside = 4,  // the first mesh's part inside the second (left open)
    DifferenceBA = 5, // second minus first
};

enum class EMeshBooleanStatus : uint8_t
{
    Succeeded,           // done; no new boundary edges (or all were filled)
    SucceededWithHoles,  // done, but some edges along the cut stay open (open inputs, or trims)
    InvalidInput,        // a null mesh or a non-finite coordinate; nothing written
    Cancelled,           // nothing written
    Broken,              // closed inputs gave a result that is not a closed manifold (or is empty although
                         // the surfaces cross); written only with bWriteBrokenResult
};

struct FMeshBooleanOptions
{
    EMeshBooleanOperation Operation = EMeshBooleanOperation::Union;
    // Cut points closer than this fraction of the inputs' size (the larger of their extent and their
    // largest coordinate) are taken as one, so that the result does not depend on the model's units.
    double SnapTolerance = 1e-9;
    // A point is inside a mesh where its winding number exceeds this.
    double WindingThreshold = 0.5;
    // Closes the new boundary loops left along the cut with simple fans.
    bool bTryFixHoles = false;
    // Removes the vertices the cut left along straight stretches of the seam where the faces on both
    // sides are flat (see CollapseSeamVertices); the shape stays as it was.
    bool bCollapseSeamVertices = false;
    // The second mesh's triangle groups are shifted past the first mesh's, so both stay apart.
    bool bOffsetSecondGroups = true;
    // When not empty: material id M of the second mesh becomes SecondMaterialMap[M] (ids outside stay).
    std::vector<int32_t> SecondMaterialMap;
    // A Broken result is written to the output too (to show where it broke); it is never a success.
    bool bWriteBrokenResult = false;
};

struct FMeshBooleanResult
{
    EMeshBooleanStatus Status = EMeshBooleanStatus::InvalidInput;
    std::string Message;
    // Result edges on the cut curves that still have one triangle (after any hole filling).
    std::vector<int32_t> SeamBoundaryEdges;
    int32_t NumFilledHoles = 0;
    int32_t NumCollapsedVertices = 0;
    // Cut triangles whose retriangulation missed a piece of the curve.
    int32_t NumFailedCuts = 0;
    // Triangles the result could not take (they would make an edge non-manifold); exact doubles of
    // triangles already taken are dropped without counting.
    int32_t NumRefusedTriangles = 0;
    // Seam vertices whose triangles form more than one fan.
    int32_t NumBowtieVertices = 0;
    // Both inputs were closed, so anything but a closed manifold result is Broken.
    bool bInputsClosed = false;

    bool Succeeded() const { return Status == EMeshBooleanStatus::Succeeded || Status == EMeshBooleanStatus::SucceededWithHoles; }
};

class FMeshBoolean
{
public:
    // The inputs are read only and must outlive Compute; Output may be one of them.
    FMeshBoolean(const FDynamicMesh3* InFirst, const FDynamicMesh3* InSecond, FDynamicMesh3* InOutput, EMeshBooleanOperation Operation);

    FMeshBooleanOptions Options;
    // Polled between stages and inside the parallel ones; may be null.
    FProgressCancel* Progress = nullptr;

    FMeshBooleanResult Compute();

private:
    const FDynamicMesh3* First;
    const FDynamicMesh3* Second;
    FDynamicMesh3* Output;
};
} // namespace UE::Geometry
