// FQEMSimplification: reduces a mesh by quadric-error edge collapses to a triangle count, a share of
// its triangles, a vertex count or a geometric error.
//
// Every vertex carries the area-weighted quadric of its triangles' planes (plus planes along its
// feature edges that hold features in place); the cheapest collapse is taken from a priority queue
// whose stale entries are skipped when they come up. Feature edges are mesh boundaries and, as the
// options choose, UV, normal and colour seams and group and material borders. A vertex on exactly
// two feature edges only collapses along one of them onto its other end, so seams and boundaries
// keep their lines; a vertex on one or more than two is never removed. Collapses that would flip or
// degenerate a triangle, break the surface's topology or leave an attribute element without a home
// are refused. Attribute elements follow the kept vertex and are interpolated when a collapse places
// the vertex between the two ends.
//
// With an error limit, every collapse is also checked against the input surface both ways, so that
// no small part of the shape is lost to a low mean error (see MaxError).
//
// The work runs on flat arrays beside the mesh; the mesh is only replaced, compacted, when the
// simplification finished. A cancelled or refused run leaves the mesh untouched.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"
#include "Util/ProgressCancel.h"

#include <cstdint>

namespace UE::Geometry
{
enum class ESimplifyTargetType : uint8_t
{
    TriangleCount,
    TrianglePercentage,
    VertexCount,
    MaxError
};

enum class ESimplifyStatus : uint8_t
{
    Ok,
    InvalidInput, // non-finite coordinates or options out of range; the mesh is unchanged
    Cancelled     // the mesh is unchanged
};

struct FQEMSimplificationOptions
{
    ESimplifyTargetType TargetType = ESimplifyTargetType::TriangleCount;
    /** Triangle or vertex count to reach (raised to 1). */
    int32_t TargetCount = 1000;
    /** Share of the input triangles to keep, in percent (0, 100]. */
    double TargetPercentage = 50.0;
    /** Largest distance the result may deviate from the input: no input vertex ends farther than this
        from the result, and no vertex of the result farther from the input; collapses also stop once
        the root of the quadric's mean squared plane distance passes it. For MaxError this is the only
        stopping rule, for the others an extra one when > 0. */
    double MaxError = 0.0;

    bool bPreserveUVSeams = true;
    bool bPreserveNormalSeams = true;
    bool bPreserveColorSeams = true;
    bool bPreserveGroupBoundaries = false;
    bool bPreserveMaterialBoundaries = false;
    /** Boundary vertices are never removed or moved (otherwise they collapse along the boundary). */
    bool bLockBoundaryVertices = false;
    /** Place a vertex that collapses between two unconstrained vertices where its quadric is least;
        otherwise always at one end of the edge. */
    bool bOptimalPlacement = true;
    /** A collapse is refused when a triangle's unit normal before and after has a dot product below this. */
    double MinNormalDot = 0.0;
    /** Large meshes simplified to a triangle count collapse in spatial blocks on all threads, close
        to what one queue over the whole mesh would make and the same whatever the number of threads;
        off, one queue takes every collapse in cost order on one thread. */
    bool bUseAllThreads = true;
    /** Weight of the planes that hold feature edges in place, relative to the triangle planes. */
    double FeatureEdgeWeight = 10.0;
};

struct FQEMSimplificationResult
{
    ESimplifyStatus Status = ESimplifyStatus::Ok;
    int32_t InitialTriangleCount = 0;
    int32_t FinalTriangleCount = 0;
    int32_t FinalVertexCount = 0;
    int32_t CollapseCount = 0;
    /** The largest root mean squared plane distance of a collapse that was made. */
    double MaxCollapseError = 0.0;
    bool IsOk() const { return Status == ESimplifyStatus::Ok; }
};

class FQEMSimplification
{
public:
    explicit FQEMSimplification(FDynamicMesh3* InMesh) : Mesh(InMesh) {}

    FQEMSimplificationOptions Options;
    /** Polled between collapses; optional. */
    FProgressCancel* Progress = nullptr;

    /** Simplifies by Options; the mesh is compacted when anything changed. */
    FQEMSimplificationResult Simplify();

    FQEMSimplificationResult SimplifyToTriangleCount(int32_t Count);
    FQEMSimplificationResult SimplifyToTrianglePercentage(double Percentage);
    FQEMSimplificationResult SimplifyToVertexCount(int32_t Count);
    FQEMSimplificationResult SimplifyToMaxError(double MaxError);

private:
    FDynamicMesh3* Mesh;
};
} // namespace UE::Geometry
