// FRemesher: isotropic remeshing of a dynamic mesh towards a target edge length.
//
// Each pass splits edges longer than MaxEdgeLength, collapses edges shorter than MinEdgeLength (and
// the shortest edge of tiny triangles), flips edges where that brings the four vertices nearer the
// regular valence, then moves every free vertex by tangential smoothing (the Laplacian with its normal
// part removed) and projects it back onto the projection target. Edits respect the constraints: what
// an edge allows, which vertices are fixed, and the curves sliding vertices stay on. With
// bPreventNormalFlips an edit that turns a triangle's normal by more than the threshold is refused.
//
// The mesh is edited in place and stays valid after every single edit; whole-mesh work (edge
// classification, smoothing, projection) runs in parallel over flat arrays that are reused between
// passes. Attribute overlays follow each edit: interpolated on split, carried over on collapse.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"
#include "Operations/Remesh/ConstraintCurves.h"
#include "Operations/Remesh/MeshConstraints.h"
#include "Util/ProgressCancel.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace UE::Geometry
{
class FDynamicMeshAABBTree3;

enum class ERemeshSmoothingType : uint8_t
{
    Uniform = 0,
    Cotangent = 1,
    MeanValue = 2,
};

class FRemesher
{
public:
    explicit FRemesher(FDynamicMesh3* InMesh) : Mesh(InMesh) {}
    virtual ~FRemesher() = default;
    FRemesher(const FRemesher&) = delete;
    FRemesher& operator=(const FRemesher&) = delete;

    // Sets MinEdgeLength and MaxEdgeLength to 4/5 and 4/3 of Length (the usual isotropic band).
    void SetTargetEdgeLength(double Length);
    double MinEdgeLength = 0.8;
    double MaxEdgeLength = 4.0 / 3.0;

    bool bEnableSplits = true;
    bool bEnableCollapses = true;
    bool bEnableFlips = true;
    bool bEnableSmoothing = true;
    // Fraction of the way each vertex moves towards its smoothed position per pass, in [0, 1].
    double SmoothSpeedT = 0.25;
    ERemeshSmoothingType SmoothType = ERemeshSmoothingType::Uniform;

    bool bPreventNormalFlips = true;
    // The smallest cosine allowed between a triangle's normal before and after an edit (about 75 degrees:
    // stricter refuses the edits that clean up folded, jagged input; every edit must also keep each
    // triangle facing the way its ring faces).
    double MinNormalDot = 0.26;
    // Collapse the shortest edge of tiny triangles whatever its length, and refuse edits that make one.
    bool bPreventTinyTriangles = true;

    // Optional; edited as the mesh changes (constraints follow splits and collapses). Not owned.
    FMeshConstraints* Constraints = nullptr;
    // The curves sliding vertices are projected onto when bReprojectConstraints. Not owned.
    const FConstraintCurveSet* ConstraintCurves = nullptr;
    bool bReprojectConstraints = true;
    // When set, free vertices are projected onto it after smoothing. Not owned; must not be this mesh.
    const FDynamicMeshAABBTree3* ProjectionTarget = nullptr;
    // Polled between stages and every few thousand edits; a cancelled pass stops early (the mesh is valid).
    FProgressCancel* Progress = nullptr;

    struct FStats
    {
        int64_t Splits = 0;
        int64_t Collapses = 0;
        int64_t Flips = 0;
    };
    const FStats& GetStats() const { return Stats; }

    // One pass over the whole mesh: splits, collapses, flips, smoothing and projection.
    void BasicRemeshPass();
    bool IsCancelled() const { return Progress && Progress->Cancelled(); }

protected:
    // Single-edge edits; each checks constraints and predicates first and returns true when it edited.
    bool TrySplitEdge(int32_t EdgeID, FEdgeSplitInfo* InfoOut = nullptr);
    // With bTiny the length checks are skipped (the edge is the shortest of a tiny triangle).
    bool TryCollapseEdge(int32_t EdgeID, bool bTiny);
    // A valence flip, or with bForQuality a flip that widens the thinnest angle of a very thin pair.
    bool TryFlipEdge(int32_t EdgeID, bool bForQuality = false);
    // The checks of TryFlipEdge without the flip; safe from several threads.
    bool EvaluateFlip(int32_t EdgeID, bool bForQuality) const;
    // The checks of a collapse of a short edge (TryCollapseEdge without bTiny), short of the mesh's
    // own topology checks and the collapse itself; safe from several threads.
    bool ShortEdgeMayCollapse(int32_t EdgeID) const;
    bool IsTinyTriangleEdge(int32_t EdgeID) const;
    double EdgeLengthSqr(int32_t EdgeID) const;

    // Tangential smoothing and projection of the listed vertices (all at once, from the old positions).
    void SmoothAndProject(const std::vector<int32_t>& VertexIDs);

    // Hooks for the queue and region forms; called after each successful edit and vertex move.
    virtual void OnEdgeSplit(const FEdgeSplitInfo&) {}
    virtual void OnEdgeCollapse(const FEdgeCollapseInfo&) {}
    virtual void OnEdgeFlip(const FEdgeFlipInfo&) {}
    virtual void OnVertexMoved(int32_t) {}
    // The region form refuses edges and vertices outside its region.
    virtual bool CanEditEdge(int32_t) const { return true; }
    virtual bool CanMoveVertex(int32_t) const { return true; }

    FDynamicMesh3* Mesh;
    FStats Stats;

private:
    FVertexConstraint VertexConstraint(int32_t VertexID) const
    {
        return Constraints ? Constraints->GetVertexConstraint(VertexID) : FVertexConstraint();
    }
    FEdgeConstraint EdgeConstraint(int32_t EdgeID) const { return Constraints ? Constraints->GetEdgeConstraint(EdgeID) : FEdgeConstraint(); }
    // Flips never change which vertices are on a boundary, so the flip pass looks it up in a table.
    bool IsBoundaryVertexCached(int32_t VertexID) const
    {
        return bBoundaryFlagsValid ? BoundaryVertexFlags[size_t(VertexID)] != 0 : Mesh->IsBoundaryVertex(VertexID);
    }
    // Would the vertex's triangles turn too far if every listed vertex took its new position at once?
    bool TurnsWithAllMoved(int32_t VertexID, const FVector3d& NewPos) const;
    double TargetLength() const { return 0.5 * (MinEdgeLength + MaxEdgeLength); }
    bool PollCancel(int64_t Counter) const { return (Counter & 4095) == 0 && IsCancelled(); }
    void SplitPass();
    void CollapsePass();
    void FlipPass();
    void FlipSweep(bool bForQuality);
    // Would moving vertex VertexID to NewPos (the triangles with vertex Skip excepted) turn a normal too far?
    bool MoveTurnsNormals(int32_t VertexID, const FVector3d& NewPos, int32_t Skip) const;
    bool CollapseMakesLongEdge(int32_t Keep, int32_t Remove, const FVector3d& NewPos) const;
    // Which end of the edge stays and where it goes, or false when the constraints forbid the collapse.
    struct FCollapsePlan
    {
        int32_t Keep = -1, Remove = -1;
        bool bMidpoint = false;
        FVector3d NewPos;
    };
    bool PlanCollapse(int32_t EdgeID, FCollapsePlan& PlanOut) const;
    // Would the planned collapse turn a triangle too far or leave a tiny one?
    bool CollapseTurnsNormals(const FCollapsePlan& Plan) const;
    void UpdateConstraintsAfterSplit(const FEdgeSplitInfo& Info, const FEdgeConstraint& Original);
    void UpdateConstraintsAfterCollapse(const FEdgeCollapseInfo& Info);
    FVector3d SmoothedPosition(int32_t VertexID) const;
    FVector3d SlidPosition(int32_t VertexID, int32_t CurveID) const;

    // Reused between passes: no allocation per edit.
    std::vector<double> EdgeLengths;                     // squared, by edge id
    std::vector<std::pair<double, int32_t>> SplitHeap; // (squared length, edge), also the collapse order
    std::vector<int32_t> AllVertices;
    std::vector<FVector3d> NewPositions;
    std::vector<uint8_t> EdgeMarks;
    std::vector<uint8_t> BoundaryVertexFlags;
    bool bBoundaryFlagsValid = false;
    std::vector<int32_t> PendingIndex; // by vertex id: its index in the list being smoothed, else -1
    std::vector<uint8_t> MoveFlags;    // by list index: moved, safe, clean
};
} // namespace UE::Geometry
