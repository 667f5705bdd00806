// The working arrays of FDynamicMeshAABBTree3::Refit, kept by the tree from one refit to the next so
// that a refit costs what it touches: allocating and clearing arrays the size of the mesh (the flags by
// triangle, slot and node) would cost a sculpt stroke's end more than the refit itself. The flags are
// all zero between refits, each refit clearing those it set; the arrays by listed triangle are
// overwritten by every refit and kept only for their memory.
#pragma once

#include "Spatial/AABBTreeFloatBounds.h"
#include "Spatial/DynamicMeshAABBTree3.h"

#include <cstdint>
#include <vector>

namespace UE::Geometry
{
// A triangle leaving or joining a leaf, as one key so that sorting the edits puts a leaf's together,
// its removals (by slot) before its insertions (in list order).
struct FAABBTreeLeafEdit
{
    enum EKind : uint64_t
    {
        Remove = 0, // Value: the slot to empty
        Insert = 1, // Value: the place in the refit's list of the triangle to file into the leaf
    };
    static constexpr uint64_t NoEdit = ~uint64_t(0);
    uint64_t Key = NoEdit;

    static FAABBTreeLeafEdit Make(int32_t Leaf, EKind Kind, int32_t Value)
    {
        return FAABBTreeLeafEdit{uint64_t(uint32_t(Leaf)) << 32 | uint64_t(Kind) << 31 | uint64_t(uint32_t(Value))};
    }
    bool IsEdit() const { return Key != NoEdit; }
    int32_t Leaf() const { return int32_t(Key >> 32); } // child slot Node * 4 + K
    EKind Kind() const { return EKind(Key >> 31 & 1); }
    int32_t Value() const { return int32_t(Key & 0x7fffffffu); }
    bool operator<(const FAABBTreeLeafEdit& Other) const { return Key < Other.Key; }
};

struct FDynamicMeshAABBTree3::FRefitScratch
{
    std::vector<uint8_t> Seen;        // by triangle id: listed already
    std::vector<uint8_t> Marked;      // by node: above a touched leaf
    std::vector<uint8_t> TouchedLeaf; // by child slot: a leaf whose triangles changed
    std::vector<uint8_t> Listed;      // by slot: holds a listed triangle
    std::vector<uint8_t> Leaving;     // by slot: its triangle went, or strayed from its leaf

    TAABBTreeArray<int32_t> Unique;     // the listed triangles, each once
    TAABBTreeArray<int32_t> ListedSlot; // by listed triangle: the slot whose flags it set, or -1
    TAABBTreeArray<FAABBTreeLeafEdit> Edits;
    // By listed triangle, for those to be filed: where it lies, read once from the mesh, and the
    // triangles across its edges.
    TAABBTreeArray<FTriangleCorners> Corners;
    TAABBTreeArray<AABBTreeFloatBounds::FFloatBox> Boxes;
    TAABBTreeArray<uint64_t> Keys;
    TAABBTreeArray<FIndex3i> Neighbours;
    TAABBTreeArray<uint32_t> Pending;
    TAABBTreeArray<int32_t> Found;
};
} // namespace UE::Geometry
