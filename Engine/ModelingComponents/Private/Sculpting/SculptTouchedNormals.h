#pragma once

// FSculptTouchedNormals: recomputes the vertex normals and primary overlay normals at the corners of
// the triangles a sculpt stamp touched. A corner's normal sums, over the triangles around it, each
// triangle's unit normal weighted by its area and its angle at the corner; the shape of each touched
// triangle (normal, area, three angles) is worked out once and shared by its three corners instead
// of once per corner. The sums run in the mesh's own order with the mesh's own arithmetic, so every
// normal comes out bit for bit as FMeshNormals computes it.

#include "DynamicMesh/DynamicMesh3.h"

#include <vector>

class FSculptTouchedNormals
{
public:
    /** Recomputes the normals at the triangles' corners, which it lists in CornersOut (each once). */
    void Update(UE::Geometry::FDynamicMesh3& Mesh, const std::vector<int32>& Triangles, std::vector<int32>& CornersOut);

private:
    struct FTriangleShape
    {
        FVector3d Normal;
        double Area = 0.0;
        double Angles[3] = {0.0, 0.0, 0.0};
    };
    static FTriangleShape ShapeOf(const UE::Geometry::FDynamicMesh3& Mesh, int32 TriangleID);
    /** A triangle's weighted normal at its corner Corner, from the shared shapes when it is touched. */
    FVector3d Contribution(const UE::Geometry::FDynamicMesh3& Mesh, int32 TriangleID, int32 Corner) const;
    void GatherCorners(const UE::Geometry::FDynamicMesh3& Mesh, const std::vector<int32>& Triangles, std::vector<int32>& CornersOut);
    void UpdateVertexNormals(UE::Geometry::FDynamicMesh3& Mesh, const std::vector<int32>& Corners);
    void UpdateOverlayNormals(UE::Geometry::FDynamicMesh3& Mesh, const std::vector<int32>& Triangles);

    /** Per triangle id: the slot of its shape, valid where TriangleStamp holds the current stamp. */
    std::vector<int32> TriangleSlot;
    std::vector<uint32> TriangleStamp;
    std::vector<FTriangleShape> Shapes;
    std::vector<uint32> VertexStamp;
    std::vector<uint32> ElementStamp;
    uint32 Stamp = 0;
    std::vector<int32> Elements;
    std::vector<FVector3f> Normals;
};
