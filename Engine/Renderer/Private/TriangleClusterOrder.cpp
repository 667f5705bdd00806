/*
 * Reorders one range of triangles so that neighbours across edges end up close together. Each
 * round picks a seed, grows a breadth-first cluster from it and hands the triangles it reached but
 * did not place to the next round as seeds. State tracks progress by triangle id and is back to
 * Waiting throughout the range at the end.
 */
#include "TriangleClusterOrder.h"

#include <algorithm>

namespace
{
enum ETriangleState : uint8
{
    Waiting = 0,
    Queued = 1,
    Placed = 2,
};
} // namespace

void OrderTrianglesInClusters(const UE::Geometry::FDynamicMesh3& Mesh, std::vector<int32>& Triangles, size_t Begin, size_t End,
                              const std::vector<int32>& SlotOfTriangle, std::vector<uint8>& State)
{
    // Only the range's own state entries are touched: other ranges may be ordered at the same time.
    auto InRange = [&](int32 TriangleID) {
        const int32 Slot = SlotOfTriangle[size_t(TriangleID)];
        return Slot >= int32(Begin) && Slot < int32(End);
    };
    std::vector<int32> Ordered;
    Ordered.reserve(End - Begin);
    std::vector<int32> Queue;
    std::vector<int32> Frontier;  // queued by the last cluster but not placed: the next seeds
    size_t NextUnplaced = Begin;
    while (Ordered.size() < End - Begin)
    {
        int32 Seed = -1;
        while (!Frontier.empty() && Seed < 0)
        {
            const int32 Candidate = Frontier.back();
            Frontier.pop_back();
            Seed = State[size_t(Candidate)] == Waiting ? Candidate : -1;
        }
        // Between clusters nothing is Queued, so each triangle skipped here is already Placed and
        // the cursor never has to go back. While Ordered is short of the range, a Waiting triangle
        // lies ahead and the scan stays inside it.
        while (Seed < 0)
        {
            const int32 Candidate = Triangles[NextUnplaced++];
            Seed = State[size_t(Candidate)] == Waiting ? Candidate : -1;
        }
        Queue.clear();
        Queue.push_back(Seed);
        State[size_t(Seed)] = Queued;
        size_t Head = 0;
        for (int32 ClusterSize = 0; Head < Queue.size() && ClusterSize < TrianglesPerVertexCacheCluster; ++ClusterSize)
        {
            const int32 TriangleID = Queue[Head++];
            State[size_t(TriangleID)] = Placed;
            Ordered.push_back(TriangleID);
            const UE::Geometry::FIndex3i Edges = Mesh.GetTriEdges(TriangleID);
            for (int32 Side = 0; Side < 3; ++Side)
            {
                const UE::Geometry::FIndex2i EdgeTriangles = Mesh.GetEdgeT(Edges[Side]);
                const int32 Neighbour = EdgeTriangles.A == TriangleID ? EdgeTriangles.B : EdgeTriangles.A;
                // A negative id means the edge has no second triangle. InRange comes before the
                // State read, because another thread may be writing entries outside this range.
                if (Neighbour >= 0 && InRange(Neighbour) && State[size_t(Neighbour)] == Waiting)
                {
                    // Marking it now keeps a second neighbour from queueing it again.
                    State[size_t(Neighbour)] = Queued;
                    Queue.push_back(Neighbour);
                }
            }
        }
        // What this cluster reached but did not take waits for a later one, starting next to it.
        Frontier.clear();
        for (size_t Index = Head; Index < Queue.size(); ++Index)
        {
            // Left as Queued, these would be passed over by both seed searches and never placed.
            State[size_t(Queue[Index])] = Waiting;
            Frontier.push_back(Queue[Index]);
        }
    }
    // Copied back only now, since the seed scan reads Triangles in its old order.
    std::copy(Ordered.begin(), Ordered.end(), Triangles.begin() + std::ptrdiff_t(Begin));
    for (const int32 TriangleID : Ordered)
    {
        State[size_t(TriangleID)] = Waiting;
    }
}
