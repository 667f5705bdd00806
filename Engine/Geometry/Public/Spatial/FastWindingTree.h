// FFastWindingTree: the generalised winding number of a triangle mesh at any point, fast.
//
// The winding number is the signed solid angle the mesh subtends at a point, over 4 pi: 1 inside a
// closed outward-facing surface, 0 outside, and a smooth value in between around the holes of an
// open one, which is what makes it a robust inside test for dirty meshes. The tree keeps, for every
// node of an AABB tree, a multipole expansion of its triangles to the third order (area-weighted normal
// sum, and its first and second moments about the node's centre); a query uses a node's expansion when the point is
// farther than FarFieldRatio times the node's radius and sums exact triangle solid angles otherwise,
// so points near the surface get the exact value and far points cost a few node visits.
//
// The tree reads the AABB tree's hierarchy and triangle copies, never the mesh: it is valid while the
// AABB tree is valid and has not been rebuilt since; after a rebuild of the AABB tree, Build() this one. Queries are const and safe from any number of
// threads at once.
#pragma once

#include "Math/Vector.h"
#include "Spatial/DynamicMeshAABBTree3.h"

#include <cstdint>
#include <vector>

namespace UE::Geometry
{
class FFastWindingTree
{
public:
    /** Tree must outlive this object; with bAutoBuild the expansions are built at once. */
    explicit FFastWindingTree(const FDynamicMeshAABBTree3* InTree = nullptr, bool bAutoBuild = true);

    void SetTree(const FDynamicMeshAABBTree3* InTree, bool bAutoBuild = true);
    const FDynamicMeshAABBTree3* GetTree() const { return Tree; }

    /** (Re)computes every node's expansion from the AABB tree as it is now, in parallel. The AABB tree
        must be valid for its mesh (this does not rebuild it); otherwise the tree stays unbuilt. */
    void Build();

    /** True when built from the AABB tree's current build and that tree is valid for its mesh. */
    bool IsValid() const;

    /** A node's expansion is used for points farther than this multiple of the node's radius. Larger is
        more exact and slower; at 2 the error is about 1e-3 near the middle of coarse closed shapes. */
    double FarFieldRatio = 2.0;

    /** The winding number at P (0 for an empty or unbuilt tree). A point on a triangle gets the
        average of both sides' limits; a non-finite coordinate gives NaN. */
    double FastWindingNumber(const FVector3d& P) const;

    /** True when the winding number at P is strictly greater than WindingThreshold. */
    bool IsInside(const FVector3d& P, double WindingThreshold = 0.5) const { return FastWindingNumber(P) > WindingThreshold; }

    /** Winding numbers of many points, evaluated in parallel; WindingOut is resized to Points' size. */
    void FastWindingNumbers(const std::vector<FVector3d>& Points, std::vector<double>& WindingOut) const;

    /** The exact winding contribution of triangle (A, B, C), wound as the mesh winds triangles, at P. */
    static double TriangleWindingNumber(const FVector3d& P, const FVector3d& A, const FVector3d& B, const FVector3d& C);

private:
    // One slot of a wide AABB node: the expansion of everything below it.
    struct FSlotExpansion
    {
        FVector3d Center;     // area-weighted centroid
        double Radius = 0;    // every corner below lies within this distance of Center
        FVector3d Order1;     // sum of area-weighted outward normals
        double Order2[3][3];  // sum over triangles of the integral of n_a (x - Center)_b
        float Order3[3][6];   // ... of n_a (x - Center)_b (x - Center)_c, (b, c) packed as xx xy xz yy yz zz
    };
    struct FAggregate;
    FAggregate BuildNode(int32_t NodeIndex, int32_t Depth);
    FAggregate BuildLeafSlot(int32_t FirstTriangle, int32_t Count) const;
    double EvaluateExpansion(const FSlotExpansion& Expansion, const FVector3d& P) const;
    double LeafWindingSum(int32_t FirstTriangle, int32_t Count, const FVector3d& P) const;

    const FDynamicMeshAABBTree3* Tree = nullptr;
    uint64_t TreeBuildSerial = 0; // the AABB tree build the expansions were made from
    bool bBuilt = false;
    std::vector<FSlotExpansion> Expansions; // four per wide node of the AABB tree, in its node order
};
} // namespace UE::Geometry
