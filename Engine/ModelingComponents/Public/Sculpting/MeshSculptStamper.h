#pragma once

// FMeshSculptStamper: applies brush stamps to a dynamic mesh in place, for the sculpt tool. It finds
// the vertices under a stamp through an AABB tree that each stroke's end refits: the tree is asked
// for the stamp's box grown by a fixed slack, and the few vertices that have drifted further than the
// slack since the build, and the triangles remeshing made, are checked besides. It then moves
// them in parallel, recomputes the normals of the touched vertices only and, when asked, remeshes
// the touched region. Each stamp reports the triangles it touched so the caller can update its
// render buffers for those alone. The stamper never copies the mesh; with a change recorder it hands
// over each vertex and triangle before it first changes, so a stroke's undo holds only its region.

#include "DynamicMesh/DynamicMesh3.h"
#include "Operations/Remesh/SubRegionRemesher.h"
#include "Spatial/DynamicMeshAABBTree3.h"

#include <memory>
#include <unordered_map>
#include <vector>

class FMeshRegionChange;
class FMeshRegionChangeRecorder;
class FRemeshedTriangleGrid;
class FSculptFirstSeen;
class FSculptOrderedAppend;
class FSculptTouchedNormals;

enum class EMeshSculptStampKind : uint8
{
    Move,
    Smooth,
    Offset,
    OffsetCapped,
    Inflate,
    Scale,
    Pinch,
    Twist,
    Flatten,
    Plane,
    None
};

struct FMeshSculptStamp
{
    EMeshSculptStampKind Kind = EMeshSculptStampKind::Offset;
    FVector3d Center = FVector3d(0, 0, 0);
    /** Offset direction (and axis of pinch and twist), unit length. */
    FVector3d Direction = FVector3d(0, 0, 1);
    double Radius = 1.0;
    /** 0..1: how far a stamp moves its vertices. */
    double Strength = 0.5;
    /** 0: hard edge, 1: smoothest fall-off. */
    double Falloff = 0.5;
    /** Move: the brush's own motion since the previous stamp. */
    FVector3d MoveDelta = FVector3d(0, 0, 0);
    /** Plane: the plane the vertices move to; OffsetCapped: the base the height is measured from. */
    FVector3d PlaneOrigin = FVector3d(0, 0, 0);
    FVector3d PlaneNormal = FVector3d(0, 0, 1);
    /** Remesh the touched region afterwards to this edge length (no remeshing when <= 0). */
    double RemeshEdgeLength = 0.0;
    double RemeshSmoothing = 0.25;
    bool bRemeshFlips = false;
    bool bRemeshSplits = true;
    bool bRemeshCollapses = true;
};

struct FMeshSculptStampResult
{
    std::vector<int32> MovedVertices;
    /** Live triangles whose corners moved or that remeshing made or changed. */
    std::vector<int32> TouchedTriangles;
    /** Triangles remeshing removed (an id may have been given to a new triangle since). */
    std::vector<int32> RemovedTriangles;
    /** The corners of the touched triangles: every vertex whose position or normal the stamp changed. */
    std::vector<int32> UpdatedVertices;
    bool bTopologyChanged = false;
};

class FMeshSculptStamper
{
public:
    explicit FMeshSculptStamper(UE::Geometry::FDynamicMesh3* InMesh);
    ~FMeshSculptStamper();

    /** Rebuilds the spatial index from the mesh as it is now (after outside edits). */
    void RebuildSpatial();
    /** After an outside edit that wrote only these vertices and triangles (an undo or redo of a
        stroke): the index learns where they are now, in time that grows with them alone. */
    void NoteRegionEdited(const std::vector<int32>& Vertices, const std::vector<int32>& Triangles);
    /** Brings the spatial index up to date with every stamp and noted edit since the last rebuild or
        refit, in time that grows with what they touched (a stroke's end, not a stall on a large
        mesh); afterwards nothing counts as drifted or remeshed. */
    void RefitSpatial();
    /** A recorded stroke's end: stops recording into Recorder and takes its record while the spatial
        index is refitted beside it (both only read the mesh), so the end costs the longer of the
        two rather than their sum. The record is null when nothing was saved. */
    std::unique_ptr<FMeshRegionChange> EndRecordedStroke(FMeshRegionChangeRecorder& Recorder);
    /** The nearest hit of a ray in mesh space; the normal is the hit triangle's current normal.
        Triangles that moved far or were remeshed since the build are tested as they are now. */
    bool FindHit(const FRay& Ray, bool bHitBackFaces, FVector3d& PositionOut, FVector3d& NormalOut) const;
    FMeshSculptStampResult ApplyStamp(const FMeshSculptStamp& Stamp);
    /** While frozen, Offset and OffsetCapped stamps measure each vertex's height from the surface as
        it was when the freeze began (each vertex's position and normal the first time a stamp meets
        it) and raise it towards Strength * Radius above that base, never past it (Offset along the
        base's normal, OffsetCapped along its direction): repeated strokes over one place stop at
        the same surface instead of piling up. Unfreezing forgets the base. */
    void SetFrozenTarget(bool bFrozen);
    bool IsTargetFrozen() const { return bTargetFrozen; }
    /** Stamps from now on save what they are about to change into Recorder (null: no recording). */
    void SetChangeRecorder(FMeshRegionChangeRecorder* InRecorder) { Recorder = InRecorder; }

    /** Vertices within Radius of Center, by the spatial index (current positions decide). */
    void FindVerticesInSphere(const FVector3d& Center, double Radius, std::vector<int32>& VerticesOut);
    double GetInitialMeanEdgeLength() const { return InitialMeanEdgeLength; }
    const UE::Geometry::FDynamicMesh3* GetMesh() const { return Mesh; }

    /** Smooth fall-off weight at Distance inside Radius. */
    static double FalloffWeight(double Distance, double Radius, double Falloff);

private:
    void MoveVertices(const FMeshSculptStamp& Stamp, const std::vector<int32>& Vertices);
    void SmoothVertices(const FMeshSculptStamp& Stamp, const std::vector<int32>& Vertices);
    void CollectTriangles(const std::vector<int32>& Vertices, std::vector<int32>& TrianglesOut);
    /** Recomputes the normals at the triangles' corners, which it lists in CornersOut. */
    void UpdateNormals(const std::vector<int32>& Triangles, std::vector<int32>& CornersOut);
    void RemeshRegion(const FMeshSculptStamp& Stamp, FMeshSculptStampResult& Result);
    /** Touched becomes the moved triangles still there (those the remesh left alone listed in
        MovedUnchanged too) followed by the changed ones, each once. */
    void MergeRemeshedTriangles(const std::vector<int32>& Changed, std::vector<int32>& Touched);

    UE::Geometry::FDynamicMesh3* Mesh;
    FMeshRegionChangeRecorder* Recorder = nullptr;
    struct FBasePoint
    {
        FVector3d Position;
        FVector3d Normal;
    };
    bool bTargetFrozen = false;
    /** The frozen surface, per vertex a stamp has met since the freeze. */
    std::unordered_map<int32, FBasePoint> FrozenBase;
    UE::Geometry::FDynamicMeshAABBTree3 Tree;
    std::unique_ptr<UE::Geometry::FSubRegionRemesher> Remesher;
    std::unique_ptr<FSculptTouchedNormals> TouchedNormals;
    /** Moves a vertex, listing it when the move takes it past the slack. */
    void MoveVertex(int32 VertexID, const FVector3d& NewPosition);
    void GrowDrift();
    /** True when a vertex not yet listed would be further than the slack from where the tree saw it. */
    bool DriftsPastSlack(int32 VertexID, const FVector3d& NewPosition) const;
    void ListDrifted(int32 VertexID);
    void MarkDirty(int32 TriangleID);
    /** Lists triangles whose entry in the tree is out of date (moved, made or removed) and vertices
        whose position may have changed, for the next refit. */
    void NoteTreeStale(const std::vector<int32>& Triangles, const std::vector<int32>& Vertices);
    /** After the tree has caught up with the mesh: nothing counts as drifted, remeshed or stale. */
    void ForgetChangesBeforeTree();

    /** Triangles that remeshing made or rewired since the last rebuild (the tree does not know
        them), where they are now. */
    std::unique_ptr<FRemeshedTriangleGrid> Remeshed;
    /** How far the tree query box reaches beyond the stamp; set from the first stamp's radius. */
    double DriftSlack = 0.0;
    /** Per vertex: where the tree saw it. Vertices that a stamp takes further than the slack from
        there are listed and flagged; moving back does not unlist them. Measuring from the build
        rather than along the way keeps a brush that goes up and down in one place off that list. */
    std::vector<FVector3d> BuildPositions;
    std::vector<uint8> Drifted;
    std::vector<int32> DriftedVertices;
    /** Triangles at drifted vertices: the tree has them where they were (remeshed ones are in the grid). */
    std::vector<uint8> DirtyTriangle;
    std::vector<int32> DirtyTriangles;
    /** Everything the tree and BuildPositions have not seen since the last rebuild or refit. */
    std::vector<uint8> StaleTriangle;
    std::vector<int32> StaleTriangles;
    std::vector<uint8> StaleVertex;
    std::vector<int32> StaleVertices;
    double InitialMeanEdgeLength = 1.0;
    /** Per triangle: the last pass that marked it, so nothing needs clearing per stamp. */
    std::vector<uint32> TriangleVisit;
    uint32 VisitStamp = 0;
    std::vector<FVector3d> NewPositions;
    std::vector<uint8> NewlyDrifted;
    /** The triangles the last vertex query looked at, and per triangle a bit for each corner it found inside. */
    std::vector<int32> LastCandidates;
    std::vector<uint8> CandidateCorners;
    /** No triangle is among the last candidates twice. */
    bool bCandidatesDistinct = true;
    /** When they are distinct: the last candidates with a corner inside, in candidate order. */
    std::vector<int32> LastTouched;
    /** The last query's first DriftedFound vertices are drifted ones; DriftedVertices held
        DriftedBeforeMove when it ran (the stamp's moves list more after them). */
    size_t DriftedFound = 0;
    size_t DriftedBeforeMove = 0;
    /** The slot that first found each vertex inside the last query. */
    std::unique_ptr<FSculptFirstSeen> SeenVertices;
    std::unique_ptr<FSculptOrderedAppend> Lister;
    /** The moved triangles the last remesh did not change. */
    std::vector<int32> MovedUnchanged;
};
