/*
 * Gathers triangles or vertices into connected components by breadth-first search over mesh
 * adjacency, with an optional predicate that can refuse a step between two neighbours. Both
 * triangle searches share one routine, and each search replaces the contents of Components, which
 * the counting and sorting methods then work on. Growing a given triangle list uses the same walk
 * but writes to the caller's list instead.
 */
#include "Selections/MeshConnectedComponents.h"

#include <algorithm>

namespace UE::Geometry
{
void FMeshConnectedComponents::FindConnectedTriangles(const FConnectedPredicate& TrisConnected) { FindTriangleComponents(nullptr, TrisConnected); }

void FMeshConnectedComponents::FindConnectedTriangles(const std::vector<int32_t>& TriangleROI, const FConnectedPredicate& TrisConnected)
{
    FindTriangleComponents(&TriangleROI, TrisConnected);
}

// A null ROI means the whole mesh; otherwise the walk never leaves the listed triangles. Duplicate
// ids in the list are harmless, because a seed already taken is skipped.
void FMeshConnectedComponents::FindTriangleComponents(const std::vector<int32_t>* ROI, const FConnectedPredicate& TrisConnected)
{
    Components.clear();
    // 0: not in the region, 1: waiting, 2: taken.
    std::vector<uint8_t> State(size_t(Mesh->MaxTriangleID()), ROI ? 0 : 1);
    std::vector<int32_t> Seeds;
    if (ROI)
    {
        for (int32_t Tid : *ROI)
        {
            if (Mesh->IsTriangle(Tid)) State[size_t(Tid)] = 1;
        }
        Seeds = *ROI;
        // Sorted seeds make the result independent of the order of the caller's list.
        std::sort(Seeds.begin(), Seeds.end());
    }
    std::vector<int32_t> Queue;
    const auto Visit = [&](int32_t Seed) {
        // The id test comes first, since a listed id may be invalid and must not index State.
        if (!Mesh->IsTriangle(Seed) || State[size_t(Seed)] != 1) return;
        FComponent Component;
        State[size_t(Seed)] = 2;
        Component.Indices.push_back(Seed);
        // The component's own list serves as the queue. Head is an index because push_back can
        // move the storage.
        for (size_t Head = 0; Head < Component.Indices.size(); ++Head)
        {
            const int32_t Tid = Component.Indices[Head];
            const FIndex3i Neighbours = Mesh->GetTriNeighbourTris(Tid);
            for (int32_t J = 0; J < 3; ++J)
            {
                const int32_t N = Neighbours[J];
                if (N < 0 || State[size_t(N)] != 1) continue;
                // A refused neighbour stays at 1, so another member may still accept it, or it may
                // seed a component of its own.
                if (TrisConnected && !TrisConnected(Tid, N)) continue;
                State[size_t(N)] = 2;
                Component.Indices.push_back(N);
            }
        }
        Components.push_back(std::move(Component));
    };
    if (ROI)
    {
        for (int32_t Seed : Seeds) Visit(Seed);
    }
    else
    {
        for (int32_t Seed : Mesh->TriangleIndicesItr()) Visit(Seed);
    }
}

// A vertex with no neighbours forms a component by itself.
void FMeshConnectedComponents::FindConnectedVertices(const FConnectedPredicate& VertsConnected)
{
    Components.clear();
    std::vector<uint8_t> Taken(size_t(Mesh->MaxVertexID()), 0);
    for (int32_t Seed : Mesh->VertexIndicesItr())
    {
        if (Taken[size_t(Seed)]) continue;
        FComponent Component;
        Taken[size_t(Seed)] = 1;
        Component.Indices.push_back(Seed);
        for (size_t Head = 0; Head < Component.Indices.size(); ++Head)
        {
            const int32_t Vid = Component.Indices[Head];
            Mesh->EnumerateVertexVertices(Vid, [&](int32_t N) {
                if (Taken[size_t(N)] || (VertsConnected && !VertsConnected(Vid, N))) return;
                Taken[size_t(N)] = 1;
                Component.Indices.push_back(N);
            });
        }
        Components.push_back(std::move(Component));
    }
}

// Returns -1 when there are no components, and the first among equals: sizes 3, 7, 7 give 1.
int32_t FMeshConnectedComponents::GetLargestIndexByCount() const
{
    int32_t Best = -1;
    size_t BestSize = 0;
    for (size_t I = 0; I < Components.size(); ++I)
    {
        if (Best < 0 || Components[I].Indices.size() > BestSize)
        {
            Best = int32_t(I);
            BestSize = Components[I].Indices.size();
        }
    }
    return Best;
}

void FMeshConnectedComponents::SortByCount(bool bLargestFirst)
{
    // Stable, so components of equal size keep their order.
    std::stable_sort(Components.begin(), Components.end(), [bLargestFirst](const FComponent& A, const FComponent& B) {
        return bLargestFirst ? A.Indices.size() > B.Indices.size() : A.Indices.size() < B.Indices.size();
    });
}

// Spreads until no further step is accepted, not by a single ring. Output holds the valid input
// ids once each in input order, followed by the added ones. It is cleared before Input is read, so
// the two must be different vectors.
void FMeshConnectedComponents::GrowToConnectedTriangles(const FDynamicMesh3* Mesh, const std::vector<int32_t>& Input, std::vector<int32_t>& Output,
                                                        const FConnectedPredicate& CanGrow)
{
    std::vector<uint8_t> Taken(size_t(Mesh->MaxTriangleID()), 0);
    Output.clear();
    for (int32_t Tid : Input)
    {
        if (!Mesh->IsTriangle(Tid) || Taken[size_t(Tid)]) continue;
        Taken[size_t(Tid)] = 1;
        Output.push_back(Tid);
    }
    for (size_t Head = 0; Head < Output.size(); ++Head)
    {
        const int32_t Tid = Output[Head];
        const FIndex3i Neighbours = Mesh->GetTriNeighbourTris(Tid);
        for (int32_t J = 0; J < 3; ++J)
        {
            const int32_t N = Neighbours[J];
            if (N < 0 || Taken[size_t(N)] || (CanGrow && !CanGrow(Tid, N))) continue;
            Taken[size_t(N)] = 1;
            Output.push_back(N);
        }
    }
}
} // namespace UE::Geometry
