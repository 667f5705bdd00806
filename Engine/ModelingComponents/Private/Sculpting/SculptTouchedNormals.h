#pragma once

// FSculptTouchedNormals: recomputes the vertex normals and primary overlay normals at the corners of
// the triangles a sculpt stamp touched. A corner's normal sums, over the triangles around it, each
// triangle's unit normal weighted by its area and its angle at the corner; the shape of each touched
// triangle (its weighted normal at each corner) is worked out once and shared by its corners instead
// of once per corner. When the mesh has vertex normals too, each corner's triangles are walked once
// for both its vertex normal and the overlay elements it carries (a seam vertex's elements each sum
// their own triangles). The sums run in the mesh's own order with the mesh's own arithmetic, so every
// normal comes out bit for bit as FMeshNormals computes it.

#include "DynamicMesh/DynamicMesh3.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "SculptFirstSeen.h"
#include "SculptOrderedAppend.h"

#include <vector>

class FSculptTouchedNormals
{
public:
    /** Recomputes the normals at the triangles' corners, which it lists in CornersOut (each once). */
    void Update(UE::Geometry::FDynamicMesh3& Mesh, const std::vector<int32>& Triangles, std::vector<int32>& CornersOut);

private:
    /** A touched triangle's unit normal weighted by its area and its angle at each corner. */
    struct FTriangleShape
    {
        FVector3d Weighted[3];
    };
    static FTriangleShape ShapeOf(const UE::Geometry::FDynamicMesh3& Mesh, int32 TriangleID);
    /** A triangle's weighted normal at its corner Corner, from the shared shapes when it is touched. */
    FVector3d Contribution(const UE::Geometry::FDynamicMesh3& Mesh, int32 TriangleID, int32 Corner) const;
    /** Lists the triangles' corners in CornersOut, each once; their overlay elements go to Elements
        when bListElements, or else are summed and written as they are met. */
    void ListCorners(const UE::Geometry::FDynamicMesh3& Mesh, UE::Geometry::FDynamicMeshNormalOverlay* Overlay,
        const std::vector<int32>& Triangles, std::vector<int32>& CornersOut, bool bListElements);
    /** Sums each corner's triangles into its vertex normal and the sums of the listed elements there. */
    void SumAtCorners(const UE::Geometry::FDynamicMesh3& Mesh, const UE::Geometry::FDynamicMeshNormalOverlay* Overlay,
        const std::vector<int32>& Corners);
    /** An element's normal from a walk of its parent's triangles alone (for meshes without vertex normals,
        and for an element the corner pass did not reach). */
    FVector3f ElementNormal(const UE::Geometry::FDynamicMesh3& Mesh, const UE::Geometry::FDynamicMeshNormalOverlay& Overlay,
        int32 ElementID) const;
    /** Writes the corners' vertex normals and the listed elements' normals. */
    void WriteNormals(UE::Geometry::FDynamicMesh3& Mesh, UE::Geometry::FDynamicMeshNormalOverlay* Overlay, const std::vector<int32>& Corners);

    /** Per triangle id: the slot of its shape, valid where the stamp is the current one (side by
        side, so a look-up reads one cache line). */
    struct FTriangleSlot
    {
        uint32 Stamp = 0;
        int32 Slot = 0;
    };
    std::vector<FTriangleSlot> TriangleSlots;
    std::vector<FTriangleShape> Shapes;
    /** The corners and the elements of the touched triangles, each owned by the first corner that meets it. */
    FSculptFirstSeen SeenCorners;
    FSculptFirstSeen SeenElements;
    FSculptOrderedAppend Lister;
    /** Per element id: its index in Elements, valid where SeenElements met it in this update. */
    std::vector<int32> ElementSlot;
    uint32 Stamp = 0;
    std::vector<int32> Elements;
    std::vector<FVector3f> Normals;
    std::vector<FVector3f> ElementNormals;
    /** Per listed element: whether the corner pass summed it (one writer each: an element has one parent). */
    std::vector<uint8> ElementReached;
};
