// Vertices are measured in blocks so that neighbouring vertices (usually near one another) reuse the
// tree nodes just read; each query is independent, so the result does not depend on scheduling.

#include "Spatial/MeshSurfaceDistance.h"

#include "Async/ParallelFor.h"

#include <algorithm>
#include <cmath>

namespace UE::Geometry
{

bool ComputeVertexDistancesToSurface(const FDynamicMesh3& Source, const FDynamicMeshAABBTree3& TargetTree,
                                     std::vector<double>& DistancesOut, const FTransform& SourceToTarget)
{
    // Slots are indexed by vertex ID. When the target has no triangles to measure against, the
    // caller gets false and an empty vector, not old results.
    DistancesOut.clear();
    if (!TargetTree.IsValid() || TargetTree.GetTriangleCount() == 0)
        return false;
    constexpr int32_t BlockSize = 1024;
    const int32_t MaxVertexID = Source.MaxVertexID();
    // With a tolerance of zero, only an exact identity skips the transform.
    const bool bIdentity = SourceToTarget.Equals(FTransform::Identity, 0.0);
    // Sized before the loop starts, so the blocks write disjoint slots and need no lock.
    DistancesOut.resize(size_t(MaxVertexID));
    // Rounds the block count up: 2500 IDs give (2500 + 1023) / 1024 = 3 blocks, the last covering
    // 2048 to 2499.
    ParallelFor((MaxVertexID + BlockSize - 1) / BlockSize, [&](int32_t Block) {
        const int32_t End = std::min(MaxVertexID, (Block + 1) * BlockSize);
        for (int32_t VertexID = Block * BlockSize; VertexID < End; ++VertexID)
        {
            if (!Source.IsVertex(VertexID))
            {
                // No real distance is negative, so -1 marks an unused ID, and
                // SummarizeSurfaceDistances leaves it out.
                DistancesOut[size_t(VertexID)] = -1.0;
                continue;
            }
            const FVector3d Position = bIdentity ? Source.GetVertex(VertexID) : SourceToTarget.TransformPosition(Source.GetVertex(VertexID));
            double DistanceSquared = 0.0;
            TargetTree.FindNearestTriangle(Position, DistanceSquared);
            DistancesOut[size_t(VertexID)] = std::sqrt(DistanceSquared);
        }
    });
    return true;
}

// Negative entries count towards nothing, not even the divisor: {3, -1, 4} gives Count 2, Max 4,
// Mean 3.5 and RootMeanSquare sqrt(25 / 2), about 3.54.
FMeshSurfaceDistanceStatistics SummarizeSurfaceDistances(const std::vector<double>& Distances)
{
    FMeshSurfaceDistanceStatistics Statistics;
    double Sum = 0.0, SumSquares = 0.0;
    for (const double Distance : Distances)
    {
        if (Distance < 0.0)
            continue;
        ++Statistics.Count;
        Statistics.Max = std::max(Statistics.Max, Distance);
        Sum += Distance;
        SumSquares += Distance * Distance;
    }
    // With nothing measured, the division is skipped and the statistics keep their initial values.
    if (Statistics.Count > 0)
    {
        Statistics.Mean = Sum / Statistics.Count;
        Statistics.RootMeanSquare = std::sqrt(SumSquares / Statistics.Count);
    }
    return Statistics;
}

} // namespace UE::Geometry
