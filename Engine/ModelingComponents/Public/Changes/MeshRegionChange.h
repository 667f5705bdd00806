#pragma once

// FMeshRegionChange: an undoable edit of part of a mesh, holding only the vertices, triangles and
// attribute elements the edit touched, each as it was before and after. Applying or reverting
// writes exactly those back (positions, per-vertex values, triangles with their groups, every
// overlay's elements and triangle corners, material ids and polygroup layers), so the mesh ends bit
// for bit as it was on the other side of the edit, in time and memory that grow with the touched
// region, not the mesh. Edits that changed topology remove and re-insert the touched triangles under
// their own ids; the rest of the mesh is never visited.
//
// FMeshRegionChangeRecorder builds one while an edit runs: the editor tells it what it is about to
// change (before it changes it) and what it made, and at the end it reads the after state.

#include "DynamicMesh/DynamicMesh3.h"
#include "InteractiveToolChange.h"

#include <memory>
#include <vector>

/** One side (before or after) of a region edit. Arrays are parallel to their id arrays. */
struct FMeshRegionState
{
    struct FOverlay
    {
        /** Per triangle of the region: its elements (all -1 when unset or not live). */
        std::vector<UE::Geometry::FIndex3i> TriangleElements;
        std::vector<int32> ElementIDs;
        std::vector<uint8> ElementLive;
        /** ElementSize floats per element. */
        std::vector<float> Values;
        int32 ElementSize = 0;
    };

    std::vector<int32> VertexIDs;
    std::vector<uint8> VertexLive;
    std::vector<UE::Geometry::FVertexInfo> Vertices;
    std::vector<int32> TriangleIDs;
    std::vector<uint8> TriangleLive;
    std::vector<UE::Geometry::FIndex3i> Triangles;
    std::vector<int32> Groups;
    /** UV layers, then normal layers, then the colours, as the mesh has them. */
    std::vector<FOverlay> Overlays;
    /** Per triangle attribute (material ids, then polygroup layers): a value per region triangle. */
    std::vector<std::vector<int32>> TriangleValues;

    size_t GetByteCount() const;
    /** Gives back the arrays' spare room once the state is complete. */
    void ShrinkToFit();
};

class FMeshRegionChange : public FToolCommandChange
{
public:
    FMeshRegionChange(FMeshRegionState InBefore, FMeshRegionState InAfter, bool bInTopologyChanged);

    /** Writes the after (or, with bRevert, the before) state into Mesh. */
    void ApplyToMesh(UE::Geometry::FDynamicMesh3& Mesh, bool bRevert) const;
    bool ChangesTopology() const { return bTopologyChanged; }
    /** The vertices of the region (alive before, after or both). */
    int32 GetNumVertices() const { return int32(Before.VertexIDs.size()); }
    /** What the change holds, in bytes. */
    size_t GetByteCount() const { return Before.GetByteCount() + After.GetByteCount(); }

    /** On a UDynamicMeshComponent: edits its mesh object, announcing a deformation when the
        triangles stayed, so the renderer keeps its index buffers. */
    void Apply(UObject* Object) override;
    void Revert(UObject* Object) override;
    FString ToString() const override { return "FMeshRegionChange"; }

private:
    void ApplyTo(UObject* Object, bool bRevert) const;

    FMeshRegionState Before;
    FMeshRegionState After;
    bool bTopologyChanged = false;
};

class FMeshRegionChangeRecorder
{
public:
    /** Starts recording edits of Mesh (forgets an earlier recording). */
    void Begin(UE::Geometry::FDynamicMesh3* Mesh);
    bool IsRecording() const { return Mesh != nullptr; }

    /** Before these vertices' positions or per-vertex values change. */
    void SaveVertices(const std::vector<int32>& VertexIDs);
    /** Before these triangles, their corners' values or their overlay elements change (or go). */
    void SaveTriangles(const std::vector<int32>& TriangleIDs);
    /** SaveTriangles for every triangle at a corner of these: what an edit of these triangles' edges
        and vertices may reach (a collapse onto a fixed corner renames that corner's triangles). */
    void SaveTrianglesAround(const std::vector<int32>& TriangleIDs);
    /** Right after the edit made (or changed) these triangles: those not saved before are taken as
        new, with their corners and elements not saved before. */
    void NoteTriangles(const std::vector<int32>& TriangleIDs);
    void NoteTopologyChange() { bTopologyChanged = true; }

    /** The recorded edit, or null when nothing was saved; recording stops. */
    std::unique_ptr<FMeshRegionChange> End();

private:
    /** Marks the id as in the region (this recording's round); false when it was already. */
    bool Mark(std::vector<uint8>& Marks, int32 ID);
    /** Saves the elements of the triangle saved last (first sight of each only). */
    void SaveElementsOfLastTriangle();
    /** Starts a new round of marks: what earlier recordings marked no longer counts. */
    void NextRound();

    UE::Geometry::FDynamicMesh3* Mesh = nullptr;
    FMeshRegionState Before;
    bool bTopologyChanged = false;
    /** By id: the round in which it joined the region. Each recording is a round of its own, so the
        marks are kept between recordings and never cleared one by one. */
    std::vector<uint8> VertexMarks, TriangleMarks;
    std::vector<std::vector<uint8>> ElementMarks;
    uint8 Round = 0;
    /** By vertex id: the SaveTrianglesAround call that last walked its ring. */
    std::vector<uint32> AroundVisit;
    uint32 AroundStamp = 0;
    /** By position in the saved side, whether End keeps the entry; kept between recordings. */
    std::vector<uint8> KeepVertex, KeepTriangle;
    std::vector<std::vector<uint8>> KeepElement;
};
