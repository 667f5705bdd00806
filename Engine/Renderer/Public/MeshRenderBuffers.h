#pragma once

// FMeshRenderBuffers: the CPU side of a drawn dynamic mesh as an indexed triangle list. Corners share a
// render vertex unless a normal, UV, colour or polygroup seam separates them (flat shading needs no
// normals: the shaders take face normals from screen-space derivatives), or, for the wire overlay,
// their triangles need different corner numbers there. Triangles are ordered into
// draw ranges by (secondary set, material). The vertex data lives in separate streams so a partial
// update rewrites, and uploads, only the streams that changed. A topology update (UpdateTriangles)
// first gives each range, and the vertex streams, spare room at their ends; from then on removed
// triangles leave degenerate slots (drawn as nothing) that new triangles of their range fill, and
// render vertices of vanished corners stay unused until the next Build.

#include "Components/DynamicMeshRenderTypes.h"
#include "DynamicMesh/DynamicMesh3.h"

#include <array>
#include <functional>

struct FMeshDrawRange
{
    int32 FirstIndex = 0;
    int32 IndexCount = 0;
    int32 MaterialIndex = 0;
    bool bSecondary = false;
};

struct FMeshRenderBuildOptions
{
    bool bFlatShading = false;
    /** Numbers the corners of every triangle 0, 1, 2 (splitting vertices where a numbering cannot be
        shared), so the wire overlay reads barycentric coordinates from the vertices. */
    bool bCornerNumbers = false;
    EDynamicMeshComponentColorOverrideMode ColorMode = EDynamicMeshComponentColorOverrideMode::None;
    FColor ConstantColor = FColor(255, 255, 255, 255);
    EDynamicMeshVertexColorTransformMode ColorSpace = EDynamicMeshVertexColorTransformMode::NoTransform;
    std::function<bool(const UE::Geometry::FDynamicMesh3*, int32)> SecondaryFilter;
};

/** The render vertices and triangle slots a topology update rewrote, for the upload that follows. */
struct FMeshRenderDirty
{
    std::vector<int32> Vertices;
    std::vector<int32> Slots;
};

/** RGBA8. */
using FMeshRenderColor = std::array<uint8, 4>;

class FMeshRenderBuffers
{
public:
    /** Rebuilds everything from the mesh. */
    void Build(const UE::Geometry::FDynamicMesh3& Mesh, const FMeshRenderBuildOptions& Options);
    /** Rewrites the streams Flags names. False (nothing changed) when the mesh's triangles, or the seams
        of the named attributes, are no longer the ones built: that needs a full Build. */
    bool UpdateVertexData(const UE::Geometry::FDynamicMesh3& Mesh, const FMeshRenderBuildOptions& Options,
                          EMeshRenderAttributeFlags Flags);
    /** Rewrites the streams Flags names for the render vertices of the listed mesh vertices only
        (their triangles and seams unchanged, as in a deformation), and widens [DirtyFirst, DirtyEnd)
        to cover them. False (nothing changed) when the triangles are no longer the ones built. */
    bool UpdateVertices(const UE::Geometry::FDynamicMesh3& Mesh, const FMeshRenderBuildOptions& Options,
                        EMeshRenderAttributeFlags Flags, const std::vector<int32>& MeshVertices, int32& DirtyFirst,
                        int32& DirtyEnd);
    /** Re-sorts the triangles into draw ranges with Options' secondary filter; the vertex streams stay.
        False (nothing changed) when the mesh's triangles are no longer the ones built. */
    bool UpdateTriangleOrder(const UE::Geometry::FDynamicMesh3& Mesh, const FMeshRenderBuildOptions& Options);
    /** Rewrites the slots of the listed triangles (every triangle made, rewired or removed since the
        last build or update), the render vertices of their corners and of MovedVertices (every vertex
        whose position or normal changed), and adds what it wrote to Dirty. Grows the spare room when
        it runs short (the streams then change size). False (nothing changed) when only a Build will
        do: a triangle of a range the build did not make, a change of most of the mesh, or a list that
        leaves the slots disagreeing with the mesh's triangle count. */
    bool UpdateTriangles(const UE::Geometry::FDynamicMesh3& Mesh, const FMeshRenderBuildOptions& Options,
                         const std::vector<int32>& Triangles, const std::vector<int32>& MovedVertices,
                         FMeshRenderDirty& Dirty);

    /** The render vertices in use; the streams may be longer (spare room). */
    int32 GetVertexCount() const { return int32(Keys.size()); }
    const std::vector<FVector3f>& GetPositions() const { return Positions; }
    /** Zero when flat shading, which does not read them. */
    const std::vector<FVector3f>& GetNormals() const { return Normals; }
    const std::vector<FVector2f>& GetUVs() const { return UVs; }
    const std::vector<FMeshRenderColor>& GetColors() const { return Colors; }
    /** Each render vertex's corner number (0, 1 or 2; all 0 without bCornerNumbers). */
    const std::vector<uint8>& GetCornerNumbers() const { return CornerNumbers; }
    /** Three render vertices per triangle slot; a free slot's three are all 0. */
    const std::vector<uint32>& GetIndices() const { return Indices; }
    const std::vector<FMeshDrawRange>& GetRanges() const { return Ranges; }
    /** Triangle id drawn at each triangle slot, -1 at a free one (only after UpdateTriangles). */
    const std::vector<int32>& GetTriangleOrder() const { return TriangleOrder; }

    /** The colour polygroup Group shows (stable, well spread hues). */
    static FColor GetGroupColor(int32 Group);

    /** What makes a corner's render vertex: its mesh vertex and the elements (-1: the vertex's own
        value) or polygroup whose values it shows. */
    struct FVertexKey
    {
        int32 Vertex = -1;
        int32 Normal = -1;
        int32 UV = -1;
        int32 Color = -1;
        int32 Group = 0;
        int32 Corner = 0;
        bool operator==(const FVertexKey&) const = default;
    };

private:
    void SortTriangles(const UE::Geometry::FDynamicMesh3& Mesh, const FMeshRenderBuildOptions& Options);
    void ShareCorners(const UE::Geometry::FDynamicMesh3& Mesh, const FMeshRenderBuildOptions& Options);
    /** The render vertex with Key, or -1. */
    int32 FindVertex(const FVertexKey& Key) const;
    int32 AddVertex(const FVertexKey& Key);
    /** Finds or makes the render vertices of a triangle's corners (numbered first, when the options
        ask) and writes them into its slot; bStreamsSized: a new vertex's corner number is written too
        (a build writes them all after). */
    void PlaceCorners(const FMeshRenderBuildOptions& Options, FVertexKey Corners[3], uint32* SlotIndices, bool bStreamsSized);
    /** Gives a triangle's corners distinct corner numbers, reusing as many render vertices as it can. */
    void NumberCorners(FVertexKey Corners[3]) const;
    bool MatchesMesh(const UE::Geometry::FDynamicMesh3& Mesh, const FMeshRenderBuildOptions& Options,
                     EMeshRenderAttributeFlags Flags) const;
    void WriteStreams(const UE::Geometry::FDynamicMesh3& Mesh, const FMeshRenderBuildOptions& Options,
                      EMeshRenderAttributeFlags Flags);
    /** The chains from mesh vertices to their render vertices, made again after a build. */
    void EnsureVertexChains(const UE::Geometry::FDynamicMesh3& Mesh);
    /** Keeps the first of each id (in [0, IdCount)) in Ids, in their order. */
    void KeepFirstOfEach(std::vector<int32>& Ids, std::vector<uint32>& Marks, size_t IdCount);
    /** Forgets the spare room's bookkeeping (after the slots were laid out anew). */
    void ForgetRoom();
    /** Lays the slots out again with at least NeededSlots[range] free slots in each range. */
    void GrowSlotRoom(const UE::Geometry::FDynamicMesh3& Mesh, const std::vector<int32>& NeededSlots);
    /** Lengthens the vertex streams to hold NeededVertices more render vertices. */
    void GrowVertexRoom(int32 NeededVertices);
    /** The draw range a triangle belongs in, or -1 when the build made none for it. */
    int32 RangeOfTriangle(const UE::Geometry::FDynamicMesh3& Mesh, const FMeshRenderBuildOptions& Options,
                          int32 TriangleID) const;
    int32 RangeOfSlot(int32 Slot) const;
    /** Empties the listed triangles' slots; fills slots for those that are triangles now. */
    void RewriteSlots(const UE::Geometry::FDynamicMesh3& Mesh, const FMeshRenderBuildOptions& Options,
                      const std::vector<int32>& Triangles, FMeshRenderDirty& Dirty);
    /** Rewrites every stream of the render vertices of these mesh vertices. */
    void RewriteVerticesOf(const UE::Geometry::FDynamicMesh3& Mesh, const FMeshRenderBuildOptions& Options,
                           const std::vector<int32>& MeshVertices, FMeshRenderDirty& Dirty);

    std::vector<FVertexKey> Keys;
    std::vector<FVector3f> Positions;
    std::vector<FVector3f> Normals;
    std::vector<FVector2f> UVs;
    std::vector<FMeshRenderColor> Colors;
    std::vector<uint8> CornerNumbers;
    // Per mesh vertex, the first of its render vertices; per render vertex, the next one (-1 ends).
    std::vector<int32> FirstOfVertex;
    std::vector<int32> NextOfVertex;
    std::vector<uint32> Indices;
    std::vector<FMeshDrawRange> Ranges;
    std::vector<int32> TriangleOrder;
    // Kept once UpdateTriangles made room: each triangle's slot (-1: none), each range's free slots,
    // the number of slots in use.
    std::vector<int32> SlotOfTriangle;
    std::vector<std::vector<int32>> FreeSlots;
    int32 UsedSlots = 0;
    std::vector<uint32> TriangleMarks;
    std::vector<uint32> VertexMarks;
    uint32 MarkEpoch = 0;
    bool bHasRoom = false;
    int32 BuiltTriangleCount = 0;
    int32 BuiltMaxTriangleID = 0;
};
