// The measurements run over fixed blocks of ids, each block summed on its own and the block sums
// added in order afterwards, so a result does not depend on how the blocks were scheduled.

#include "Operations/Measure/MeshMeasurements.h"

#include "Async/ParallelFor.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace UE::Geometry
{
namespace
{
// Changing this regroups the floating-point sums, so the last digits of area, volume and mean edge
// length may shift.
constexpr int32_t BlockSize = 1 << 15;

// Rounds up, so a partly filled last block still counts: 32768 ids give 1 block, 32769 give 2, and
// 0 give none.
int32_t NumBlocks(int32_t MaxID)
{
    return (MaxID + BlockSize - 1) / BlockSize;
}

// Each call of Body writes only to its own block's partial, so the parallel calls need no lock.
// The partials come back in id order, whichever block finished first.
template <typename PartialType, typename BodyType>
std::vector<PartialType> ForEachBlock(int32_t MaxID, const BodyType& Body)
{
    std::vector<PartialType> Partials(size_t(NumBlocks(MaxID)));
    ParallelFor(int32_t(Partials.size()), [&](int32_t Block) {
        const int32_t First = Block * BlockSize;
        Body(First, std::min(MaxID, First + BlockSize), Partials[size_t(Block)]);
    });
    return Partials;
}
} // namespace

FMeshAreaVolume ComputeMeshAreaAndVolume(const FDynamicMesh3& Mesh)
{
    const auto Partials = ForEachBlock<FMeshAreaVolume>(Mesh.MaxTriangleID(), [&](int32_t First, int32_t End, FMeshAreaVolume& Out) {
        for (int32_t TriangleID = First; TriangleID < End; ++TriangleID)
        {
            // Ids can have gaps, so the loop runs to the id bound and skips the unused ones.
            if (!Mesh.IsTriangle(TriangleID))
                continue;
            FVector3d A, B, C;
            Mesh.GetTriVertices(TriangleID, A, B, C);
            // The engine's front face normal is (C - A) x (B - A).
            Out.Area += 0.5 * ((C - A) ^ (B - A)).Length();
            // Signed volume of the tetrahedron from the origin to the triangle, positive where the
            // front face points away from the origin. The sum is independent of where the origin
            // lies only for a closed mesh.
            Out.Volume += (A | (C ^ B)) / 6.0;
        }
    });
    FMeshAreaVolume Total;
    for (const FMeshAreaVolume& Partial : Partials)
    {
        Total.Area += Partial.Area;
        Total.Volume += Partial.Volume;
    }
    return Total;
}

FAxisAlignedBox3d ComputeMeshBounds(const FDynamicMesh3& Mesh)
{
    const auto Partials = ForEachBlock<FAxisAlignedBox3d>(Mesh.MaxVertexID(), [&](int32_t First, int32_t End, FAxisAlignedBox3d& Out) {
        Out = FAxisAlignedBox3d::Empty();
        for (int32_t VertexID = First; VertexID < End; ++VertexID)
            if (Mesh.IsVertex(VertexID))
                Out.Contain(Mesh.GetVertex(VertexID));
    });
    FAxisAlignedBox3d Bounds = FAxisAlignedBox3d::Empty();
    // A block without vertices leaves its box empty and adds nothing; a mesh without vertices
    // returns the empty box.
    for (const FAxisAlignedBox3d& Partial : Partials)
        if (!Partial.IsEmpty())
            Bounds.Contain(Partial);
    return Bounds;
}

FMeshEdgeLengthStatistics ComputeEdgeLengthStatistics(const FDynamicMesh3& Mesh)
{
    struct FPartial
    {
        int32_t Count = 0;
        // Starts at the largest double so that the first length replaces it, and a block without
        // edges cannot lower the total's minimum.
        double Min = std::numeric_limits<double>::max();
        double Max = 0.0;
        double Sum = 0.0;
    };
    const auto Partials = ForEachBlock<FPartial>(Mesh.MaxEdgeID(), [&](int32_t First, int32_t End, FPartial& Out) {
        for (int32_t EdgeID = First; EdgeID < End; ++EdgeID)
        {
            if (!Mesh.IsEdge(EdgeID))
                continue;
            const FIndex2i Ends = Mesh.GetEdgeV(EdgeID);
            const double Length = (Mesh.GetVertex(Ends.A) - Mesh.GetVertex(Ends.B)).Length();
            ++Out.Count;
            Out.Min = std::min(Out.Min, Length);
            Out.Max = std::max(Out.Max, Length);
            Out.Sum += Length;
        }
    });
    FPartial Total;
    for (const FPartial& Partial : Partials)
    {
        Total.Count += Partial.Count;
        Total.Min = std::min(Total.Min, Partial.Min);
        Total.Max = std::max(Total.Max, Partial.Max);
        Total.Sum += Partial.Sum;
    }
    FMeshEdgeLengthStatistics Statistics;
    // Without edges the minimum would still be the largest double and the mean 0/0, so the
    // statistics keep their defaults.
    if (Total.Count > 0)
    {
        Statistics.Count = Total.Count;
        Statistics.Min = Total.Min;
        Statistics.Max = Total.Max;
        // Divides the totals instead of averaging block means, since blocks hold different numbers
        // of edges: sums 6 over 3 edges and 6 over 1 give 12 / 4 = 3, not (2 + 6) / 2 = 4.
        Statistics.Mean = Total.Sum / Total.Count;
    }
    return Statistics;
}

} // namespace UE::Geometry
