#pragma once

// FMeshFaceSelection: a set of triangles of one mesh, held as one flag per triangle ID so that
// membership tests and one-ring growth stay cheap on meshes with millions of triangles. Grow and
// contract move the selection's border by one vertex one-ring and report exactly the triangles
// they added or removed, so callers can record the change without comparing whole selections.
// The mesh must outlive the selection and must not change while the selection is used.

#include "DynamicMesh/DynamicMesh3.h"

#include <vector>

namespace UE::Geometry
{
class FMeshFaceSelection
{
public:
    explicit FMeshFaceSelection(const FDynamicMesh3* InMesh);

    /** Adds the IDs that name triangles of the mesh; others are skipped. */
    void Select(const std::vector<int32_t>& Triangles);
    void Select(int32_t TriangleID);
    void Deselect(const std::vector<int32_t>& Triangles);
    void Deselect(int32_t TriangleID);
    void Clear();

    bool IsSelected(int32_t TriangleID) const
    {
        return TriangleID >= 0 && size_t(TriangleID) < Flags.size() && Flags[size_t(TriangleID)] != 0;
    }
    int32_t Num() const { return Count; }
    /** The selected triangle IDs in ascending order. */
    std::vector<int32_t> AsArray() const;

    /** Adds every triangle in the one-ring of any vertex of a selected triangle; returns the added
        triangles in ascending order. */
    std::vector<int32_t> ExpandToOneRing();
    /** The border vertices are the ends of every edge of a selected triangle whose other side is
        unselected or open; removes every triangle in the one-ring of a border vertex and returns
        the removed triangles in ascending order. */
    std::vector<int32_t> ContractBorderByOneRing();

    /** True when the edge has a selected triangle on one side and an unselected one, or no
        triangle, on the other. */
    bool IsBorderEdge(int32_t EdgeID) const;

private:
    /** The selected triangles, possibly with stale entries of deselected ones (their flag is 0):
        grow and contract walk this instead of every triangle ID. */
    std::vector<int32_t> Members;
    const FDynamicMesh3* Mesh = nullptr;
    std::vector<uint8_t> Flags;
    int32_t Count = 0;
    void CompactMembers();
};
} // namespace UE::Geometry
