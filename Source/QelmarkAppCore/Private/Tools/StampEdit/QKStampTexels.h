#pragma once

// Which surface-cache texels a stamp covers, with their stamp coordinates: the texels of the
// region's own target triangles that lie strictly within 2 x the region radius of the stamp centre
// and whose stamp coordinates fall on the square [0, 1]^2. Only a region triangle can give a texel
// stamp coordinates, so the walk starts from the region's triangles and the surface cache's texel
// lists per triangle instead of a ball query over the whole mesh (whose ball holds several times
// more texels than the square). The result is in ascending target triangle order, ascending texel
// order within a triangle, whatever the thread count.

#include "Async/ParallelFor.h"
#include "CoreMinimal.h"

#include <algorithm>
#include <vector>

class FQKStampROI;
class FQKSurfaceCache;
namespace UE::Geometry
{
class FDynamicMesh3;
}

/** A cached texel whose stamp coordinates lie on the stamp square. */
struct FQKStampTexel
{
    int32 TexelIndex = -1;
    FVector2f UV;
};

struct FQKStampTriangle;

/** The walk over a stamp's texels in batches of region triangles, for callers that process each
    batch as it is found. Batches are numbered in result order; CollectBatch may run on any number of
    threads at once. Region, Target and Cache must outlive the walk unchanged. */
class FQKStampTexelWalk
{
public:
    FQKStampTexelWalk(const FQKStampROI& Region, const UE::Geometry::FDynamicMesh3& Target, const FVector3d& LocalCenter,
                      const FQKSurfaceCache& Cache);
    ~FQKStampTexelWalk();

    int32 NumBatches() const;
    /** An upper bound of the texels all batches give: those of the walked triangles. */
    size_t MaxTexels() const;
    /** The stamp texels of batch Batch into Out (emptied first, capacity kept). */
    void CollectBatch(int32 Batch, std::vector<FQKStampTexel>& Out) const;

private:
    std::vector<FQKStampTriangle> Triangles;
    const FQKSurfaceCache& Cache;
    FVector3d Center;
    double RadiusSquared = 0.0;
};

namespace QK
{
/** The lists of a batched walk joined in batch order; the batches copy into place in parallel. */
template <typename T> std::vector<T> JoinStampBatches(const std::vector<std::vector<T>>& Batches)
{
    std::vector<size_t> Offsets(Batches.size() + 1, 0);
    for (size_t Batch = 0; Batch < Batches.size(); ++Batch)
        Offsets[Batch + 1] = Offsets[Batch] + Batches[Batch].size();
    std::vector<T> Joined(Offsets.back());
    ParallelFor("QKStampBatchJoin", int32(Batches.size()), 1, [&](int32 Batch) {
        std::copy(Batches[size_t(Batch)].begin(), Batches[size_t(Batch)].end(), Joined.begin() + std::ptrdiff_t(Offsets[size_t(Batch)]));
    });
    return Joined;
}

/** All stamp texels of Region on Target (the mesh Cache was built from) around LocalCenter; empty
    without a placed region. The stamp coordinates are those QK::GetStampCoordinates gives. */
std::vector<FQKStampTexel> FindStampTexels(const FQKStampROI& Region, const UE::Geometry::FDynamicMesh3& Target,
                                           const FVector3d& LocalCenter, const FQKSurfaceCache& Cache);
} // namespace QK
