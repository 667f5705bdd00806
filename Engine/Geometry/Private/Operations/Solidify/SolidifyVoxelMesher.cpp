// Blocks to OpenVDB leaves, signed flood fill, volume to mesh. Leaves are filled in parallel and
// handed to the tree one by one (adding a leaf is a pointer insert).
#include "SolidifyVoxelMesher.h"

#include "Async/ParallelFor.h"

#include <openvdb/openvdb.h>
#include <openvdb/tools/SignedFloodFill.h>
#include <openvdb/tools/VolumeToMesh.h>

#include <algorithm>
#include <exception>
#include <mutex>

namespace UE::Geometry::Solidify
{
namespace
{
using FLeaf = openvdb::FloatTree::LeafNodeType;
static_assert(FLeaf::DIM == BlockSize, "a sample block must be exactly one leaf");

openvdb::FloatGrid::Ptr MakeLevelSet(const FSampleGrid& Grid)
{
    openvdb::FloatGrid::Ptr Level = openvdb::FloatGrid::create(Grid.Background);
    std::vector<FLeaf*> Leaves(Grid.Blocks.size(), nullptr);
    ParallelFor("SolidifyLeaves", int32_t(Grid.Blocks.size()), 16, [&](int32_t Index) {
        const FSampleBlock& Block = Grid.Blocks[size_t(Index)];
        // A block with no sample (allocated by a looser test than the voxels') must not become a leaf:
        // the flood would give a leaf without active voxels the outside's sign whatever it is.
        if (std::all_of(Block.ActiveMask.begin(), Block.ActiveMask.end(), [](uint64_t Word) { return Word == 0; })) return;
        const openvdb::Coord Origin(Block.Coord[0] * BlockSize, Block.Coord[1] * BlockSize, Block.Coord[2] * BlockSize);
        FLeaf* Leaf = new FLeaf(Origin, Grid.Background, false);
        for (int32_t Offset = 0; Offset < BlockVoxels; ++Offset)
        {
            if (!((Block.ActiveMask[size_t(Offset >> 6)] >> (Offset & 63)) & 1)) continue;
            Leaf->setValueOn(openvdb::Index(Offset), Block.Values[size_t(Offset)]);
        }
        Leaves[size_t(Index)] = Leaf;
    });
    openvdb::FloatTree& Tree = Level->tree();
    std::erase(Leaves, nullptr);
    for (FLeaf* Leaf : Leaves) Tree.addLeaf(Leaf);
    // Unsampled voxels and tiles take the sign of the samples next to them: the samples hold every
    // change of side, so the flood never has to guess.
    openvdb::tools::signedFloodFill(Tree);
    // The mesher looks for the surface among active voxels only; the flood's values are as good as
    // samples now, and leaving them inactive would leave holes where a surface cell has one there.
    ParallelFor("SolidifyActivate", int32_t(Leaves.size()), 64, [&](int32_t Index) { Leaves[size_t(Index)]->setValuesOn(); });
    return Level;
}

void SplitQuads(const std::vector<openvdb::Vec3s>& Points, const std::vector<openvdb::Vec4I>& Quads, std::vector<FIndex3i>& TrianglesOut)
{
    const size_t First = TrianglesOut.size();
    TrianglesOut.resize(First + 2 * Quads.size());
    ParallelFor("SolidifySplitQuads", int32_t(Quads.size()), 4096, [&](int32_t Index) {
        const openvdb::Vec4I& Q = Quads[size_t(Index)];
        const int32_t A = int32_t(Q[0]), B = int32_t(Q[1]), C = int32_t(Q[2]), D = int32_t(Q[3]);
        // The shorter diagonal gives the better-shaped pair.
        const bool bSplitAC = (Points[Q[0]] - Points[Q[2]]).lengthSqr() <= (Points[Q[1]] - Points[Q[3]]).lengthSqr();
        FIndex3i* Out = &TrianglesOut[First + 2 * size_t(Index)];
        if (bSplitAC)
        {
            Out[0] = FIndex3i(A, B, C);
            Out[1] = FIndex3i(A, C, D);
        }
        else
        {
            Out[0] = FIndex3i(A, B, D);
            Out[1] = FIndex3i(B, C, D);
        }
    });
}
} // namespace

bool MeshSampleGrid(const FSampleGrid& Grid, std::vector<FVector3d>& PointsOut, std::vector<FIndex3i>& TrianglesOut)
{
    static std::once_flag Initialized;
    std::call_once(Initialized, [] { openvdb::initialize(); });
    PointsOut.clear();
    TrianglesOut.clear();
    try
    {
        const openvdb::FloatGrid::Ptr Level = MakeLevelSet(Grid);
        std::vector<openvdb::Vec3s> Points;
        std::vector<openvdb::Vec3I> Triangles;
        std::vector<openvdb::Vec4I> Quads;
        openvdb::tools::volumeToMesh(*Level, Points, Triangles, Quads, 0.0, 0.0, true);
        PointsOut.resize(Points.size());
        // The level set lives in voxel coordinates; voxel (I, J, K) is at Origin + (I, J, K) * CellSize.
        ParallelFor("SolidifyPoints", int32_t(Points.size()), 4096, [&](int32_t I) {
            const openvdb::Vec3s& P = Points[size_t(I)];
            PointsOut[size_t(I)] = Grid.Origin + FVector3d(P.x(), P.y(), P.z()) * Grid.CellSize;
        });
        TrianglesOut.reserve(Triangles.size() + 2 * Quads.size());
        for (const openvdb::Vec3I& T : Triangles) TrianglesOut.emplace_back(int32_t(T[0]), int32_t(T[1]), int32_t(T[2]));
        SplitQuads(Points, Quads, TrianglesOut);
    }
    catch (const std::exception&)
    {
        PointsOut.clear();
        TrianglesOut.clear();
        return false;
    }
    return true;
}
} // namespace UE::Geometry::Solidify
