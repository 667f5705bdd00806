// FMeshConstraintsUtil: derives remesh constraints from a mesh: its open boundaries, group borders,
// sharp edges and attribute seams, each with its own refine flags.
//
// An edge that several kinds claim gets the strongest flags. Edges whose flags allow collapses are
// sliding edges: their vertices move only along the chain of such edges they lie on, and are projected
// back onto the original chain (one curve of the curve set per chain). Vertices where chains meet, end,
// change kind or turn sharply are pinned, as are the vertices of edges that may not collapse.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"
#include "Operations/Remesh/ConstraintCurves.h"
#include "Operations/Remesh/MeshConstraints.h"

#include <vector>

namespace UE::Geometry
{
struct FRemeshConstraintOptions
{
    EEdgeRefineFlags MeshBoundary = EEdgeRefineFlags::NoFlip;
    EEdgeRefineFlags GroupBoundary = EEdgeRefineFlags::NoConstraint;
    // Seams of the UV, normal and colour overlays.
    EEdgeRefineFlags Seams = EEdgeRefineFlags::NoFlip;
    bool bPreserveSharpEdges = false;
    // Interior edges whose triangle normals differ by more than this are sharp.
    double SharpEdgeAngleDeg = 60.0;
    EEdgeRefineFlags SharpEdges = EEdgeRefineFlags::SplitsOnly;
    // A sliding vertex whose chain turns by more than this stays where it is (a corner).
    double CornerAngleDeg = 30.0;
};

class FMeshConstraintsUtil
{
public:
    // Constrains every edge of the mesh as the options say (classified in parallel); fills Curves with
    // the chains of sliding edges. Both outputs are cleared first.
    static void ConstrainMesh(const FDynamicMesh3& Mesh, const FRemeshConstraintOptions& Options, FMeshConstraints& Constraints,
                              FConstraintCurveSet& Curves);
    // The same for the listed edges only (a region); vertices are constrained from these edges alone.
    // Appends to Constraints and Curves, with curve ids above those already there.
    // Returns one past the last curve id used.
    static int32_t ConstrainEdges(const FDynamicMesh3& Mesh, const FRemeshConstraintOptions& Options, const std::vector<int32_t>& EdgeIDs,
                                  FMeshConstraints& Constraints, FConstraintCurveSet& Curves, int32_t FirstCurveID = 0);
    // The kinds of constraint that claim an edge, as a bit set (0: none); exposed for the region form.
    static uint32_t ClassifyEdge(const FDynamicMesh3& Mesh, const FRemeshConstraintOptions& Options, int32_t EdgeID, double SharpDotThreshold);
    static EEdgeRefineFlags FlagsForKinds(const FRemeshConstraintOptions& Options, uint32_t Kinds);
};
} // namespace UE::Geometry
