/*
 * Merges coincident open edges of a mesh in place, then compacts it, so ids held from before
 * become stale.
 */
#include "ZVGridMeshSeams.h"

#include "Operations/MergeCoincidentMeshEdges.h"

void WeldGridMeshSeams(UE::Geometry::FDynamicMesh3& Mesh)
{
    if (Mesh.TriangleCount() == 0) return;
    UE::Geometry::FMergeCoincidentMeshEdges Merge(&Mesh);
    Merge.MergeVertexTolerance = 0.01;
    Merge.MergeSearchTolerance = 0.02;
    Merge.Apply();
    Mesh.CompactInPlace();
}
