// FPolygroupsGenerator: splits a mesh's triangles into polygroups (regions that are later used as
// triangle groups), here by face normals: a region grows from its first triangle across edges to
// neighbours whose normal stays within a dot tolerance of that first triangle's normal.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"

#include <vector>

namespace UE::Geometry
{
class FPolygroupsGenerator
{
public:
    explicit FPolygroupsGenerator(const FDynamicMesh3* InMesh) : Mesh(InMesh) {}

    /** The regions found by the last Find call: triangle ids, in the order they joined. */
    std::vector<std::vector<int32_t>> FoundPolygroups;

    /** Regions in which 1 - dot(seed normal, triangle normal) < DotTolerance; optionally no region
        crosses a seam of any UV layer or of normal layer 0. Seeds are taken in triangle-id order.
        Always succeeds (returns true); the face normals are computed in parallel. */
    bool FindPolygroupsFromFaceNormals(double DotTolerance, bool bRespectUVSeams = false, bool bRespectNormalSeams = false);

    /** Replaces TargetMesh's triangle groups by the regions: region i gets group i + 1, and the next
        free group id becomes the region count + 1. TargetMesh must have Mesh's triangle ids. */
    void CopyPolygroupsToMesh(FDynamicMesh3& TargetMesh) const;

private:
    const FDynamicMesh3* Mesh;
};
} // namespace UE::Geometry
