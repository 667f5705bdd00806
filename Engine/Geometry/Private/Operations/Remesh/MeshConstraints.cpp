// FMeshConstraints: flat per-id arrays with a record of the ids ever set, so clearing costs what
// setting did.
#include "Operations/Remesh/MeshConstraints.h"

namespace UE::Geometry
{
namespace
{
// Grows at least twofold, so rising ids don't resize on each call: from 10 entries, asking for 11
// gives 20 and asking for 50 gives 50.
template <typename T> void GrowTo(std::vector<T>& Array, size_t Size)
{
    if (Array.size() < Size) Array.resize(Size > 2 * Array.size() ? Size : 2 * Array.size());
}
} // namespace

void FMeshConstraints::SetEdgeConstraint(int32_t EdgeID, const FEdgeConstraint& Constraint)
{
    if (EdgeID < 0) return;
    if (size_t(EdgeID) >= Edges.size())
    {
        // An empty constraint beyond the end has nothing to overwrite, so it isn't worth growing
        // for.
        if (Constraint.IsUnconstrained()) return;
        GrowTo(Edges, size_t(EdgeID) + 1);
        // Sized from the grown Edges rather than from the id, so both arrays cover the same ids.
        GrowTo(EdgeWasSet, Edges.size());
    }
    Edges[size_t(EdgeID)] = Constraint;
    // The flag keeps an id from entering SetEdges twice, however often its constraint is replaced
    // before the next Clear.
    if (!EdgeWasSet[size_t(EdgeID)])
    {
        EdgeWasSet[size_t(EdgeID)] = 1;
        SetEdges.push_back(EdgeID);
    }
}

void FMeshConstraints::SetVertexConstraint(int32_t VertexID, const FVertexConstraint& Constraint)
{
    if (VertexID < 0) return;
    if (size_t(VertexID) >= Vertices.size())
    {
        if (Constraint.IsUnconstrained()) return;
        GrowTo(Vertices, size_t(VertexID) + 1);
        GrowTo(VertexWasSet, Vertices.size());
    }
    Vertices[size_t(VertexID)] = Constraint;
    if (!VertexWasSet[size_t(VertexID)])
    {
        VertexWasSet[size_t(VertexID)] = 1;
        SetVertices.push_back(VertexID);
    }
}

// The arguments act as array lengths, so 100 covers ids 0 to 99.
void FMeshConstraints::Reserve(int32_t MaxEdgeID, int32_t MaxVertexID)
{
    if (Edges.size() < size_t(MaxEdgeID))
    {
        Edges.resize(size_t(MaxEdgeID));
        EdgeWasSet.resize(size_t(MaxEdgeID), 0);
    }
    if (Vertices.size() < size_t(MaxVertexID))
    {
        Vertices.resize(size_t(MaxVertexID));
        VertexWasSet.resize(size_t(MaxVertexID), 0);
    }
}

int32_t FMeshConstraints::CountConstrainedEdges() const
{
    int32_t Count = 0;
    EnumerateConstrainedEdges([&](int32_t, const FEdgeConstraint&) { ++Count; });
    return Count;
}

// Resets just the recorded ids and keeps the arrays' size. The flags must drop along with the
// lists: an id left flagged would not be recorded when set again, and the following Clear would
// miss it.
void FMeshConstraints::Clear()
{
    for (int32_t EdgeID : SetEdges)
    {
        Edges[size_t(EdgeID)] = FEdgeConstraint();
        EdgeWasSet[size_t(EdgeID)] = 0;
    }
    for (int32_t VertexID : SetVertices)
    {
        Vertices[size_t(VertexID)] = FVertexConstraint();
        VertexWasSet[size_t(VertexID)] = 0;
    }
    SetEdges.clear();
    SetVertices.clear();
}
} // namespace UE::Geometry
