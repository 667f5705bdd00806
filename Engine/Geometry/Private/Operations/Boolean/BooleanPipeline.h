// RunBooleanPipeline: the stages shared by the boolean and the self-union, in order.
//
// Check the inputs, build the trees, find the intersections, cut, split into pieces, measure each
// piece's winding numbers, let the caller's rule choose which pieces stay (and which turn over),
// assemble the result aside, fill seam holes when asked, judge it, and report. Output (the caller's
// buffer, not its mesh) is written last, only when every stage ran; the caller keeps it or not.
#pragma once

#include "Operations/Boolean/BooleanAssembly.h"
#include "Operations/Boolean/MeshBoolean.h"

#include <functional>

namespace UE::Geometry
{
struct FBooleanPipelineSettings
{
    // Cut points closer than this fraction of the inputs' size are one point.
    double RelativeSnapTolerance = 1e-9;
    bool bTryFixHoles = false;
    bool bCollapseSeamVertices = false;
    // Closed inputs must give a closed manifold result (all but the trims, which are left open).
    bool bClosedInputsGiveASolid = true;
    FBooleanAssemblyOptions Assembly;
    // Side of the piece and its winding numbers in front of and behind it.
    std::function<EPieceUse(int32_t Side, double WindingFront, double WindingBack)> PieceRule;
};

// Second is null for a self-union.
FMeshBooleanResult RunBooleanPipeline(const FDynamicMesh3& First, const FDynamicMesh3* Second, const FBooleanPipelineSettings& Settings,
                                      FProgressCancel* Progress, FDynamicMesh3& Output);
} // namespace UE::Geometry
