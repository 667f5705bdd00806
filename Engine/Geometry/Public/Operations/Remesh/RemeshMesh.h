// RemeshMesh: the front door of isotropic remeshing, as the remesh tool calls it.
//
// The options name a target (a triangle count, turned into the edge length of equilateral triangles
// covering the mesh's area, or an edge length), the kind and number of passes, smoothing, which
// edits are allowed, and how boundaries, group borders, seams and sharp edges are constrained. The
// remesh runs on a copy of the mesh and projects onto the untouched input; only a successful result
// replaces the caller's mesh (compacted, with normal overlays recomputed), so a failure or a
// cancellation leaves it exactly as it was.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"
#include "Operations/Remesh/MeshConstraintsUtil.h"
#include "Operations/Remesh/RemeshStatus.h"
#include "Operations/Remesh/Remesher.h"
#include "Util/ProgressCancel.h"

#include <string>

namespace UE::Geometry
{
// Fast: only edges near earlier edits are revisited each pass; FullPass: every pass sweeps the mesh.
enum class ERemeshType : uint8_t
{
    Fast = 0,
    FullPass = 1,
};

struct FRemeshOptions
{
    bool bUseTargetEdgeLength = false;
    double TargetEdgeLength = 0.0;    // used when bUseTargetEdgeLength; must be positive then
    int32_t TargetTriangleCount = 1000; // used otherwise; at least 1

    ERemeshType RemeshType = ERemeshType::FullPass;
    int32_t RemeshIterations = 20;    // passes of FullPass
    int32_t MaxRemeshIterations = 20; // most passes of Fast

    float SmoothingStrength = 0.25f;  // in [0, 1]
    ERemeshSmoothingType SmoothingType = ERemeshSmoothingType::Uniform;
    bool bFlips = true;
    bool bSplits = true;
    bool bCollapses = true;
    bool bReproject = true;            // project moved vertices onto the input surface
    bool bReprojectConstraints = true; // project sliding constrained vertices onto their original curves
    bool bPreventNormalFlips = true;
    bool bPreventTinyTriangles = true;
    bool bDiscardAttributes = false;   // drop the attribute set first (its seams then constrain nothing)

    FRemeshConstraintOptions Constraints;
};

struct FRemeshResult
{
    ERemeshStatus Status = ERemeshStatus::Succeeded;
    std::string Message;
    double TargetEdgeLength = 0.0;
    int32_t Passes = 0;
    FRemesher::FStats Stats;

    bool Succeeded() const { return Status == ERemeshStatus::Succeeded; }
};

// The edge length of equilateral triangles that cover Area with TriangleCount triangles.
double EdgeLengthForTriangleCount(double Area, int32_t TriangleCount);

// Remeshes Mesh as the options say. Progress, when given, is polled between passes and within them.
FRemeshResult RemeshMesh(FDynamicMesh3& Mesh, const FRemeshOptions& Options, FProgressCancel* Progress = nullptr);
} // namespace UE::Geometry
