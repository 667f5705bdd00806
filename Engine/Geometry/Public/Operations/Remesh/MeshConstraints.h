// FMeshConstraints: what a remesher may do to each edge and vertex of a mesh.
//
// An edge carries refine flags (no flip, no split, no collapse) and, when its vertices may slide
// along it, the id of the constraint curve it lies on. A vertex is fixed (never moves), cannot be
// deleted (never the removed end of a collapse), or slides along one curve. Everything is kept in
// flat arrays indexed by element id that grow with the mesh; ids past the end are unconstrained. The
// arrays remember which entries were set, so a caller that constrains a small region can clear just
// that region again without touching (or reallocating) the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace UE::Geometry
{
// The values are the ones the remesh tool offers for boundaries: Fixed 7, Refine 5, Free 1, Ignore 0.
enum class EEdgeRefineFlags : uint8_t
{
    NoConstraint = 0,
    NoFlip = 1,
    NoSplit = 2,
    NoCollapse = 4,
    FullyConstrained = NoFlip | NoSplit | NoCollapse,
    SplitsOnly = NoFlip | NoCollapse,
};
constexpr EEdgeRefineFlags operator|(EEdgeRefineFlags A, EEdgeRefineFlags B) { return EEdgeRefineFlags(uint8_t(A) | uint8_t(B)); }
constexpr bool HasRefineFlag(EEdgeRefineFlags Flags, EEdgeRefineFlags Test) { return (uint8_t(Flags) & uint8_t(Test)) != 0; }

struct FEdgeConstraint
{
    EEdgeRefineFlags Flags = EEdgeRefineFlags::NoConstraint;
    // The curve the edge lies on when its vertices slide along it, else -1.
    int32_t CurveID = -1;

    bool IsUnconstrained() const { return Flags == EEdgeRefineFlags::NoConstraint; }
    bool CanFlip() const { return !HasRefineFlag(Flags, EEdgeRefineFlags::NoFlip); }
    bool CanSplit() const { return !HasRefineFlag(Flags, EEdgeRefineFlags::NoSplit); }
    bool CanCollapse() const { return !HasRefineFlag(Flags, EEdgeRefineFlags::NoCollapse); }
};

struct FVertexConstraint
{
    bool bFixed = false;       // the position never changes
    bool bCannotDelete = false; // never removed by a collapse
    int32_t CurveID = -1;      // slides along this curve (when not fixed)

    bool IsUnconstrained() const { return !bFixed && !bCannotDelete && CurveID < 0; }
    // 0 free, 1 sliding, 2 pinned: a collapse keeps the end with the higher rank.
    int32_t Rank() const { return (bFixed || bCannotDelete) ? 2 : (CurveID >= 0 ? 1 : 0); }
};

class FMeshConstraints
{
public:
    FEdgeConstraint GetEdgeConstraint(int32_t EdgeID) const
    {
        return size_t(EdgeID) < Edges.size() ? Edges[size_t(EdgeID)] : FEdgeConstraint();
    }
    FVertexConstraint GetVertexConstraint(int32_t VertexID) const
    {
        return size_t(VertexID) < Vertices.size() ? Vertices[size_t(VertexID)] : FVertexConstraint();
    }
    bool IsConstrainedEdge(int32_t EdgeID) const { return !GetEdgeConstraint(EdgeID).IsUnconstrained(); }
    bool IsFixedVertex(int32_t VertexID) const { return GetVertexConstraint(VertexID).bFixed; }

    // Setting an unconstrained value on an id never set before costs nothing.
    void SetEdgeConstraint(int32_t EdgeID, const FEdgeConstraint& Constraint);
    void SetVertexConstraint(int32_t VertexID, const FVertexConstraint& Constraint);
    // Sizes the arrays for a mesh with these id bounds (an optimisation only). Not thread-safe: setters
    // run on one thread.
    void Reserve(int32_t MaxEdgeID, int32_t MaxVertexID);

    bool HasConstraints() const { return !SetEdges.empty() || !SetVertices.empty(); }
    int32_t CountConstrainedEdges() const;
    // Resets every entry ever set; the arrays keep their size.
    void Clear();

    // Calls Func(EdgeID, Constraint) for each edge set and still constrained.
    template <typename FuncType> void EnumerateConstrainedEdges(FuncType&& Func) const
    {
        for (int32_t EdgeID : SetEdges)
        {
            if (!Edges[size_t(EdgeID)].IsUnconstrained()) Func(EdgeID, Edges[size_t(EdgeID)]);
        }
    }

private:
    std::vector<FEdgeConstraint> Edges;
    std::vector<FVertexConstraint> Vertices;
    std::vector<uint8_t> EdgeWasSet;
    std::vector<uint8_t> VertexWasSet;
    std::vector<int32_t> SetEdges;
    std::vector<int32_t> SetVertices;
};
} // namespace UE::Geometry
