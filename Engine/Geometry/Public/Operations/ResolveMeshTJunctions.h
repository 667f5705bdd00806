// FResolveMeshTJunctions: splits open (boundary) edges where an open-boundary vertex of another
// part of the mesh lies on them, so that a crack whose two sides were tessellated differently gets
// matching vertices on both sides and FMergeCoincidentMeshEdges can close it. Each split vertex is
// placed exactly on the vertex that caused it.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"

#include <cstdint>

namespace UE::Geometry
{
class FResolveMeshTJunctions
{
public:
    explicit FResolveMeshTJunctions(FDynamicMesh3* InMesh) : Mesh(InMesh) {}

    /** A boundary vertex closer than this to the inside of a boundary edge (and farther than this
        from both of its ends) splits that edge. */
    double DistanceTolerance = 1e-6;

    /** Number of edge splits made by the last Apply. */
    int32_t NumSplitEdges = 0;

    /** Splits every boundary edge at every T-junction vertex found; edges whose split the mesh
        refuses stay as they are. Returns true (the mesh stays valid whatever the input). */
    bool Apply();

private:
    FDynamicMesh3* Mesh;
};
} // namespace UE::Geometry
