// Band and open-border marking: per triangle in parallel, first the blocks (so they can be allocated
// once), then the voxels: band bits, distances (atomic minimum) and crossed segments (atomic bit
// sets) into the allocated blocks.
#include "SolidifyBand.h"

#include "SolidifyPredicates.h"

#include "Async/ParallelFor.h"
#include "Distance/DistPoint3Triangle3.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_map>

namespace UE::Geometry::Solidify
{
namespace
{
// Triangles whose dilated bounds span more voxels than this are also tested against their plane, so a
// large slanted triangle does not mark the whole box around it.
constexpr int64_t PlaneTestVoxelCount = 64;

struct FVoxelRange
{
    int32_t Lo[3];
    int32_t Hi[3];
    bool IsEmpty() const { return Lo[0] > Hi[0] || Lo[1] > Hi[1] || Lo[2] > Hi[2]; }
    int64_t Count() const { return int64_t(Hi[0] - Lo[0] + 1) * (Hi[1] - Lo[1] + 1) * (Hi[2] - Lo[2] + 1); }
};

// Voxels whose centres lie within WidthCells of [Min, Max] along every axis, inside the margin.
FVoxelRange DilatedRange(const FSampleGrid& Grid, const FVector3d& Min, const FVector3d& Max, double WidthCells)
{
    FVoxelRange R;
    for (int A = 0; A < 3; ++A)
    {
        const double Lo = std::ceil((Min[A] - Grid.Origin[A]) / Grid.CellSize - WidthCells);
        const double Hi = std::floor((Max[A] - Grid.Origin[A]) / Grid.CellSize + WidthCells);
        R.Lo[A] = int32_t(std::clamp(Lo, 1.0, double(Grid.Dims[A] - 2)));
        R.Hi[A] = int32_t(std::clamp(Hi, 0.0, double(Grid.Dims[A] - 2)));
        if (Hi < 1.0) R.Hi[A] = 0; // wholly in the low margin
    }
    return R;
}

struct FTrianglePlane
{
    FVector3d Point;
    FVector3d Normal; // unit, or zero for a degenerate triangle (no plane test then)
};

FTrianglePlane PlaneOf(const FVector3d& A, const FVector3d& B, const FVector3d& C)
{
    const FVector3d N = (B - A) ^ (C - A);
    const double Length = N.Length();
    return {A, Length > 0 ? N / Length : FVector3d::Zero()};
}

bool NearPlane(const FTrianglePlane& Plane, const FVector3d& P, double Limit)
{
    return Plane.Normal.IsZero() || std::abs((P - Plane.Point) | Plane.Normal) <= Limit;
}

template <typename FuncType> void ForEachTriangleInParallel(const FDynamicMesh3& Mesh, FuncType&& Func)
{
    ParallelFor("SolidifyBand", Mesh.MaxTriangleID(), 1024, [&](int32_t Tid) {
        if (!Mesh.IsTriangle(Tid)) return;
        FVector3d A, B, C;
        Mesh.GetTriVertices(Tid, A, B, C);
        Func(A, B, C);
    });
}
} // namespace

void InitializeGrid(const FAxisAlignedBox3d& Box, double Extend, double CellSize, FSampleGrid& Grid)
{
    Grid.CellSize = CellSize;
    Grid.Origin = Box.Min - FVector3d(Extend + CellSize);
    for (int A = 0; A < 3; ++A)
    {
        const double Span = Box.Max[A] - Box.Min[A] + 2.0 * Extend;
        Grid.Dims[A] = int32_t(std::ceil(Span / CellSize)) + 3;
        Grid.BlockDims[A] = (Grid.Dims[A] + BlockSize - 1) / BlockSize;
    }
    Grid.BlockIndex.assign(size_t(Grid.BlockDims[0]) * size_t(Grid.BlockDims[1]) * size_t(Grid.BlockDims[2]), -1);
    Grid.Blocks.clear();
}

int32_t FindOrAddBlock(FSampleGrid& Grid, int32_t BX, int32_t BY, int32_t BZ)
{
    int32_t& Index = Grid.BlockIndex[size_t(Grid.BlockCellIndex(BX, BY, BZ))];
    if (Index >= 0) return Index;
    Index = int32_t(Grid.Blocks.size());
    FSampleBlock& Block = Grid.Blocks.emplace_back();
    Block.Coord[0] = BX;
    Block.Coord[1] = BY;
    Block.Coord[2] = BZ;
    return Index;
}

void MarkBand(const FDynamicMesh3& Mesh, double WidthCells, FSampleGrid& Grid)
{
    const double H = Grid.CellSize;
    // A voxel within WidthCells per axis of the triangle is within this of its plane.
    const double PlaneLimit = (WidthCells * std::sqrt(3.0) + 0.01) * H;
    const double NearLimit = (WidthCells * 1.0001) * H;
    const double BlockHalfDiagonal = 0.5 * std::sqrt(3.0) * BlockSize * H;

    std::vector<std::atomic<uint8_t>> Occupied(Grid.BlockIndex.size());
    ForEachTriangleInParallel(Mesh, [&](const FVector3d& A, const FVector3d& B, const FVector3d& C) {
        const FVoxelRange R = DilatedRange(Grid, A.ComponentMin(B).ComponentMin(C), A.ComponentMax(B).ComponentMax(C), WidthCells);
        if (R.IsEmpty()) return;
        const bool bPlaneTest = R.Count() > PlaneTestVoxelCount;
        const FTrianglePlane Plane = PlaneOf(A, B, C);
        for (int32_t BZ = R.Lo[2] >> BlockLog2; BZ <= R.Hi[2] >> BlockLog2; ++BZ)
            for (int32_t BY = R.Lo[1] >> BlockLog2; BY <= R.Hi[1] >> BlockLog2; ++BY)
                for (int32_t BX = R.Lo[0] >> BlockLog2; BX <= R.Hi[0] >> BlockLog2; ++BX)
                {
                    const FVector3d Center = Grid.VoxelCenter(BX * BlockSize, BY * BlockSize, BZ * BlockSize) + FVector3d(0.5 * (BlockSize - 1) * H);
                    if (bPlaneTest && !NearPlane(Plane, Center, PlaneLimit + BlockHalfDiagonal)) continue;
                    Occupied[size_t(Grid.BlockCellIndex(BX, BY, BZ))].store(1, std::memory_order_relaxed);
                }
    });
    for (int32_t BZ = 0; BZ < Grid.BlockDims[2]; ++BZ)
        for (int32_t BY = 0; BY < Grid.BlockDims[1]; ++BY)
            for (int32_t BX = 0; BX < Grid.BlockDims[0]; ++BX)
                if (Occupied[size_t(Grid.BlockCellIndex(BX, BY, BZ))].load(std::memory_order_relaxed)) FindOrAddBlock(Grid, BX, BY, BZ);

    ForEachTriangleInParallel(Mesh, [&](const FVector3d& A, const FVector3d& B, const FVector3d& C) {
        const FVoxelRange R = DilatedRange(Grid, A.ComponentMin(B).ComponentMin(C), A.ComponentMax(B).ComponentMax(C), WidthCells);
        if (R.IsEmpty()) return;
        const FTrianglePlane Plane = PlaneOf(A, B, C);
        const FAxisCrossing Crossing(A, B, C, H);
        for (int32_t K = R.Lo[2]; K <= R.Hi[2]; ++K)
            for (int32_t J = R.Lo[1]; J <= R.Hi[1]; ++J)
                for (int32_t I = R.Lo[0]; I <= R.Hi[0]; ++I)
                {
                    const FVector3d P = Grid.VoxelCenter(I, J, K);
                    const double PlaneDistance = Plane.Normal.IsZero() ? 0.0 : (P - Plane.Point) | Plane.Normal;
                    if (std::abs(PlaneDistance) > PlaneLimit) continue;
                    int32_t Offset = 0;
                    const int32_t BlockIndex = Grid.FindVoxel(I, J, K, Offset);
                    if (BlockIndex < 0) continue; // cannot happen: the block pass used the same tests, more loosely
                    FSampleBlock& Block = Grid.Blocks[size_t(BlockIndex)];
                    AtomicSetBit(Block.BandMask, Offset);
                    // Distances matter only within a voxel of the surface, where the mesher interpolates
                    // between samples of both sides; farther band voxels need their side only.
                    if (std::abs(PlaneDistance) > NearLimit) continue;
                    FVector3d Bary;
                    const double Distance = (FDistPoint3Triangle3d::ClosestPoint(P, A, B, C, Bary) - P).Length();
                    if (Distance > NearLimit) continue;
                    AtomicMin(Block.Distance[size_t(Offset)], float(Distance));
                    // A segment the triangle crosses starts within one voxel of it and has both ends in
                    // the range; one whose ends lie clearly on the same side of the plane cannot cross.
                    const int32_t Index[3] = {I, J, K};
                    const double SideTolerance = 1e-7 * H;
                    for (int32_t Axis = 0; Axis < 3; ++Axis)
                    {
                        if (Index[Axis] >= R.Hi[Axis]) continue;
                        const double NextDistance = PlaneDistance + H * Plane.Normal[Axis];
                        if (!Plane.Normal.IsZero() && ((PlaneDistance > SideTolerance && NextDistance > SideTolerance) ||
                                                       (PlaneDistance < -SideTolerance && NextDistance < -SideTolerance)))
                            continue;
                        if (Crossing.Crosses(P, Axis)) AtomicSetBit(Block.Crossed[Axis], Offset);
                    }
                }
    });
}

namespace
{
struct FEdgeKey
{
    FVector3d P, Q; // sorted so that P < Q lexicographically
    bool operator==(const FEdgeKey& O) const { return P == O.P && Q == O.Q; }
};
struct FEdgeKeyHash
{
    size_t operator()(const FEdgeKey& K) const
    {
        const std::hash<double> H;
        size_t Seed = H(K.P.X);
        for (double V : {K.P.Y, K.P.Z, K.Q.X, K.Q.Y, K.Q.Z}) Seed ^= H(V) + 0x9e3779b97f4a7c15ull + (Seed << 6) + (Seed >> 2);
        return Seed;
    }
};
bool LexLess(const FVector3d& A, const FVector3d& B)
{
    if (A.X != B.X) return A.X < B.X;
    if (A.Y != B.Y) return A.Y < B.Y;
    return A.Z < B.Z;
}
} // namespace

int32_t MarkOpenBorderBlocks(const FDynamicMesh3& Mesh, FSampleGrid& Grid)
{
    // A soup or a mesh split at seams has boundary edges that another boundary edge lies on exactly:
    // the surface is closed there, and only the others are real openings.
    std::unordered_map<FEdgeKey, int32_t, FEdgeKeyHash> EdgeCounts;
    std::vector<FEdgeKey> BoundaryEdges;
    for (int32_t Eid : Mesh.BoundaryEdgeIndicesItr())
    {
        const FIndex2i V = Mesh.GetEdgeV(Eid);
        FVector3d P = Mesh.GetVertex(V.A), Q = Mesh.GetVertex(V.B);
        if (LexLess(Q, P)) std::swap(P, Q);
        BoundaryEdges.push_back({P, Q});
        ++EdgeCounts[BoundaryEdges.back()];
    }
    // The winding field bends around an opening over a few voxels; sample generously around it.
    const double BorderCells = 3.0;
    int32_t OpenEdges = 0;
    for (const FEdgeKey& Edge : BoundaryEdges)
    {
        if (EdgeCounts[Edge] > 1) continue;
        ++OpenEdges;
        const FVoxelRange R = DilatedRange(Grid, Edge.P.ComponentMin(Edge.Q), Edge.P.ComponentMax(Edge.Q), BorderCells);
        if (R.IsEmpty()) continue;
        for (int32_t BZ = R.Lo[2] >> BlockLog2; BZ <= R.Hi[2] >> BlockLog2; ++BZ)
            for (int32_t BY = R.Lo[1] >> BlockLog2; BY <= R.Hi[1] >> BlockLog2; ++BY)
                for (int32_t BX = R.Lo[0] >> BlockLog2; BX <= R.Hi[0] >> BlockLog2; ++BX)
                    Grid.Blocks[size_t(FindOrAddBlock(Grid, BX, BY, BZ))].Kind = EBlockKind::Full;
    }
    return OpenEdges;
}
} // namespace UE::Geometry::Solidify
