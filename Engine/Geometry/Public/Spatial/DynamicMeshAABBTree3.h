// FDynamicMeshAABBTree3: a bounding-volume hierarchy over the triangles of a dynamic mesh, for ray
// casts and nearest-point queries.
//
// The tree is built (in parallel for large meshes) from the mesh as it is at Build(); it keeps its own
// copy of the triangle corners, so queries never touch the mesh. IsValid() tells whether the mesh has
// changed since (by its change stamp); queries on a stale tree answer for the old geometry. After an
// edit that touched few triangles, Refit() brings it up to date in time that grows with those alone.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"
#include "Math/AxisAlignedBox.h"
#include "Math/Ray.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace UE::Geometry
{
namespace IMeshSpatial
{
struct FQueryOptions
{
    // Hits farther along the ray, or points farther away, than this are ignored.
    double MaxDistance = std::numeric_limits<double>::max();
    // When set, only triangles for which it returns true are considered.
    std::function<bool(int32_t)> TriangleFilterF;
    // Queries of a tree whose mesh changed after the build are refused unless this is set.
    bool bAllowUnsafeModifiedMeshQueries = false;

    FQueryOptions() = default;
    explicit FQueryOptions(double InMaxDistance) : MaxDistance(InMaxDistance) {}
    FQueryOptions(double InMaxDistance, std::function<bool(int32_t)> Filter) : MaxDistance(InMaxDistance), TriangleFilterF(std::move(Filter)) {}
};
} // namespace IMeshSpatial

namespace AABBTreeStorage
{
// Large blocks are aligned to and advised for huge pages: the build first-touches hundreds of megabytes,
// and small pages would make that cost one fault per 4 KiB.
void* Allocate(size_t Bytes);
void Free(void* Block) noexcept;
} // namespace AABBTreeStorage

// An allocator whose resize() leaves new elements unconstructed, for large arrays of plain data that the
// tree build fills in parallel right after: value-initialising them first would touch every page on one thread.
template <typename T> struct TAABBTreeNoInitAllocator
{
    using value_type = T;
    TAABBTreeNoInitAllocator() = default;
    template <typename U> TAABBTreeNoInitAllocator(const TAABBTreeNoInitAllocator<U>&) noexcept {}
    T* allocate(size_t Count)
    {
        if (Count > std::numeric_limits<size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(AABBTreeStorage::Allocate(Count * sizeof(T)));
    }
    void deallocate(T* Block, size_t) noexcept { AABBTreeStorage::Free(Block); }
    template <typename U> void construct(U*) noexcept {}
    template <typename U, typename... ArgTypes> void construct(U* P, ArgTypes&&... Args)
    {
        ::new (static_cast<void*>(P)) U(std::forward<ArgTypes>(Args)...);
    }
    template <typename U> bool operator==(const TAABBTreeNoInitAllocator<U>&) const noexcept { return true; }
};
template <typename T> using TAABBTreeArray = std::vector<T, TAABBTreeNoInitAllocator<T>>;

class FDynamicMeshAABBTree3
{
public:
    static constexpr int32_t InvalidID = -1;

    explicit FDynamicMeshAABBTree3(const FDynamicMesh3* InMesh = nullptr, bool bAutoBuild = true);
    FDynamicMeshAABBTree3(FDynamicMeshAABBTree3&&) noexcept;
    FDynamicMeshAABBTree3& operator=(FDynamicMeshAABBTree3&&) noexcept;
    ~FDynamicMeshAABBTree3();

    void SetMesh(const FDynamicMesh3* InMesh, bool bAutoBuild = true);
    const FDynamicMesh3* GetMesh() const { return Mesh; }
    // (Re)builds the tree from the mesh's current triangles.
    void Build();
    // Brings the tree up to date with the mesh after an edit that changed only the listed triangles:
    // their corners moved, or they were made, or removed (ids that name no triangle now leave the tree).
    // Every triangle whose corners or existence changed since the last Build() or Refit() must be listed
    // (ids may repeat). Changed triangles are filed into the leaves they now lie in and the bounds above
    // them refitted, so the time grows with the list, not the mesh; queries afterwards answer exactly as
    // those of a fresh build. A tree never built, or built over no triangles, is built instead, and
    // so is one whose abandoned slots (left by leaves that outgrew theirs) have used up the room to spare
    // or whose refits have made it deeper than the queries' stacks are sure to hold.
    void Refit(const std::vector<int32_t>& ChangedTriangles);
    // True when the tree has been built and the mesh has not changed since.
    bool IsValid(bool bAllowUnsafeModifiedMeshQueries = false) const;
    // The mesh change stamp the tree was built at.
    uint64_t GetBuildChangeStamp() const { return BuildChangeStamp; }
    FAxisAlignedBox3d GetBoundingBox() const;
    int32_t GetTriangleCount() const { return LiveTriangleCount; }

    // The triangle the ray hits first (either side), or InvalidID.
    int32_t FindNearestHitTriangle(const FRay3d& Ray, const IMeshSpatial::FQueryOptions& Options = IMeshSpatial::FQueryOptions()) const;
    // As above, with the ray parameter of the hit and its barycentric coordinates (weights of the corners A, B, C).
    bool FindNearestHitTriangle(const FRay3d& Ray, double& NearestT, int32_t& TriangleID, FVector3d& BaryCoords,
                                const IMeshSpatial::FQueryOptions& Options = IMeshSpatial::FQueryOptions()) const;
    bool FindNearestHitTriangle(const FRay3d& Ray, double& NearestT, int32_t& TriangleID,
                                const IMeshSpatial::FQueryOptions& Options = IMeshSpatial::FQueryOptions()) const;
    // True when the ray hits any triangle within the options' distance.
    bool TestAnyHitTriangle(const FRay3d& Ray, const IMeshSpatial::FQueryOptions& Options = IMeshSpatial::FQueryOptions()) const;
    // The triangle nearest to P (InvalidID when none lies within MaxDistance), and the squared distance.
    int32_t FindNearestTriangle(const FVector3d& P, double& NearestDistSqr,
                                const IMeshSpatial::FQueryOptions& Options = IMeshSpatial::FQueryOptions()) const;
    // The nearest point on the mesh to P (P itself when the tree is empty or nothing is within range).
    FVector3d FindNearestPoint(const FVector3d& P, const IMeshSpatial::FQueryOptions& Options = IMeshSpatial::FQueryOptions()) const;
    // Every triangle whose bounds overlap Box.
    void FindTrianglesInBox(const FAxisAlignedBox3d& Box, std::vector<int32_t>& TrianglesOut) const;

private:
    // A binary node of the build: a float box and either two children (at FirstOrChild and FirstOrChild + 1)
    // or a run of Count triangles starting at FirstOrChild.
    struct FNode
    {
        float Min[3];
        int32_t FirstOrChild;
        float Max[3];
        int32_t Count; // 0 for an inner node
    };
    // The query tree: four children per node, boxes laid out by axis so one ray meets all four at once.
    // Child k is an inner node (Count[k] == 0), a run of Count[k] triangles from Child[k], or empty (-1).
    struct alignas(64) FNode4
    {
        float Bounds[6][4]; // MinX, MinY, MinZ, MaxX, MaxY, MaxZ; empty slots hold an inverted box
        int32_t Child[4];
        int32_t Count[4];
    };
    // A triangle as the intersection test wants it, in leaf order.
    struct FTriangleCorners
    {
        FVector3d V0, Edge1, Edge2;
    };
    friend class FDynamicMeshAABBTreeBuilder;
    friend class FDynamicMeshAABBTreeRefitter;
    // The winding-number tree keeps per-node expansions on this tree's own hierarchy.
    friend class FFastWindingTree;
    void CollapseToWideNodes(const TAABBTreeArray<FNode>& BinaryNodes);
    // Fills the maps a refit walks (triangle to slot, slot to leaf, node to parent) after a build.
    void IndexForRefit();
    static uint64_t TakeBuildSerial();
    // The slots a build reserves for Count triangles: room for the leaves later refits move.
    static size_t SlotCapacityFor(size_t Count) { return Count + Count / 2 + 1024; }
    // The binary nodes (up to four) that make up the wide node topped by BinaryIndex; returns their count.
    static int32_t GatherWideMembers(const TAABBTreeArray<FNode>& BinaryNodes, int32_t BinaryIndex, int32_t Members[4]);
    static void FillWideNode(const TAABBTreeArray<FNode>& BinaryNodes, const int32_t Members[4], int32_t MemberCount, FNode4& Wide);

    bool CanQuery(const IMeshSpatial::FQueryOptions& Options) const;
    // A node a box query is to look at, how deep it is, and whether its box is known to lie inside.
    struct FBoxEntry
    {
        int32_t Node;
        int32_t Depth;
        bool bInside;
    };
    // A subtree left for later, and where in the output its triangles belong.
    struct FBoxSubtree
    {
        FBoxEntry Entry;
        size_t Position;
    };
    // Depth first from Start, appending the triangles whose bounds overlap Box; with Subtrees, nodes
    // at SplitDepth are listed there instead of walked.
    void WalkBox(const FAxisAlignedBox3d& Box, double Margin, FBoxEntry Start, int32_t SplitDepth, std::vector<int32_t>& TrianglesOut,
                 std::vector<FBoxSubtree>* Subtrees) const;
    bool RayCast(const FRay3d& Ray, const IMeshSpatial::FQueryOptions& Options, bool bAnyHit, double& NearestT, int32_t& HitIndex,
                 double& HitU, double& HitV) const;

    const FDynamicMesh3* Mesh = nullptr;
    uint64_t BuildChangeStamp = 0;
    uint64_t BuildSerial = 0; // unique per Build() of any tree: caches on this tree's layout compare it
    bool bBuilt = false;
    TAABBTreeArray<FNode4> Nodes;
    FAxisAlignedBox3d RootBounds;
    // Per slot, in leaf order. A leaf (the child slot Node * 4 + K) owns the run of slots from its
    // Child: the first Count hold its triangles, the rest (up to the run's end) are free, with id -1.
    TAABBTreeArray<int32_t> TriangleIDs;
    TAABBTreeArray<FTriangleCorners> Corners;
    TAABBTreeArray<int32_t> SlotOwner;         // the leaf whose run holds the slot, -1 once abandoned
    TAABBTreeArray<int32_t> SlotOfTriangle;    // by triangle id: its slot, or -1
    TAABBTreeArray<int32_t> ParentSlot;        // by node: the child slot of its parent, -1 at the root
    TAABBTreeArray<int32_t> NodeDepth;         // by node: how many nodes lie above it
    int32_t MaxNodeDepth = 0;
    int32_t LiveTriangleCount = 0;
    // Refit's working arrays, kept for the next refit (made by the first).
    struct FRefitScratch;
    std::unique_ptr<FRefitScratch> RefitScratch;
};
} // namespace UE::Geometry
