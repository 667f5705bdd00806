// FRemesher's whole-mesh pass: parallel classification of the edges to split and collapse, the serial
// edits, a serial flip sweep, then parallel smoothing and projection of every vertex.
#include "Operations/Remesh/Remesher.h"

#include "Async/ParallelFor.h"

#include <algorithm>

namespace UE::Geometry
{
void FRemesher::BasicRemeshPass()
{
    if (!Mesh || IsCancelled()) return;
    if (bEnableSplits) SplitPass();
    if (IsCancelled()) return;
    if (bEnableCollapses) CollapsePass();
    if (IsCancelled()) return;
    if (bEnableFlips) FlipPass();
    if (IsCancelled()) return;
    if (bEnableSmoothing || ProjectionTarget)
    {
        AllVertices.clear();
        for (int32_t Vid : Mesh->VertexIndicesItr()) AllVertices.push_back(Vid);
        SmoothAndProject(AllVertices);
        // Smoothing and projection can thin a triangle again (where the surface folds sharply): the
        // pass ends with one more sweep of quality flips, so its result holds no sliver a flip fixes.
        if (bEnableFlips && !IsCancelled()) FlipSweep(true);
    }
}

void FRemesher::SplitPass()
{
    const double MaxSqr = MaxEdgeLength * MaxEdgeLength;
    const int32_t MaxEdge = Mesh->MaxEdgeID();
    EdgeLengths.resize(size_t(MaxEdge));
    ParallelFor("RemeshFindLongEdges", MaxEdge, 4096,
                [&](int32_t Eid) { EdgeLengths[size_t(Eid)] = Mesh->IsEdge(Eid) ? EdgeLengthSqr(Eid) : 0.0; });
    // Longest first, and every long edge a split makes goes back on the heap: refining a coarse mesh
    // then cuts its long triangles evenly instead of fanning needles out of one corner.
    SplitHeap.clear();
    for (int32_t Eid = 0; Eid < MaxEdge; ++Eid)
    {
        if (EdgeLengths[size_t(Eid)] > MaxSqr) SplitHeap.push_back({EdgeLengths[size_t(Eid)], Eid});
    }
    std::make_heap(SplitHeap.begin(), SplitHeap.end());
    const auto PushIfLong = [&](int32_t Eid) {
        if (Eid < 0 || !Mesh->IsEdge(Eid)) return;
        const double LenSqr = EdgeLengthSqr(Eid);
        if (LenSqr <= MaxSqr) return;
        SplitHeap.push_back({LenSqr, Eid});
        std::push_heap(SplitHeap.begin(), SplitHeap.end());
    };
    int64_t Counter = 0;
    while (!SplitHeap.empty())
    {
        std::pop_heap(SplitHeap.begin(), SplitHeap.end());
        const auto [QueuedLenSqr, Eid] = SplitHeap.back();
        SplitHeap.pop_back();
        // An entry is stale when its edge went or changed length since it was queued.
        if (!Mesh->IsEdge(Eid) || EdgeLengthSqr(Eid) != QueuedLenSqr) continue;
        FEdgeSplitInfo Info;
        if (!TrySplitEdge(Eid, &Info)) continue;
        if (PollCancel(++Counter)) return;
        PushIfLong(Eid);
        PushIfLong(Info.NewEdges.A);
        PushIfLong(Info.NewEdges.B);
        PushIfLong(Info.NewEdges.C);
    }
}

void FRemesher::CollapsePass()
{
    const double MinSqr = MinEdgeLength * MinEdgeLength;
    const int32_t MaxEdge = Mesh->MaxEdgeID();
    EdgeLengths.resize(size_t(MaxEdge));
    ParallelFor("RemeshFindShortEdges", MaxEdge, 4096, [&](int32_t Eid) {
        double Key = -1.0;
        if (Mesh->IsEdge(Eid))
        {
            const double LenSqr = EdgeLengthSqr(Eid);
            if (LenSqr < MinSqr || (bPreventTinyTriangles && IsTinyTriangleEdge(Eid))) Key = LenSqr;
        }
        EdgeLengths[size_t(Eid)] = Key;
    });
    // Shortest first: the worst edges go before their neighbours' collapses can block them.
    SplitHeap.clear();
    for (int32_t Eid = 0; Eid < MaxEdge; ++Eid)
    {
        if (EdgeLengths[size_t(Eid)] >= 0) SplitHeap.push_back({EdgeLengths[size_t(Eid)], Eid});
    }
    std::sort(SplitHeap.begin(), SplitHeap.end());
    int64_t Counter = 0;
    for (const auto& [QueuedLenSqr, Eid] : SplitHeap)
    {
        if (!Mesh->IsEdge(Eid)) continue;
        const bool bShort = EdgeLengthSqr(Eid) < MinSqr;
        const bool bTiny = !bShort && bPreventTinyTriangles && IsTinyTriangleEdge(Eid);
        if ((bShort || bTiny) && TryCollapseEdge(Eid, bTiny) && PollCancel(++Counter)) return;
    }
}

void FRemesher::FlipPass()
{
    BoundaryVertexFlags.resize(size_t(Mesh->MaxVertexID()));
    ParallelFor("RemeshBoundaryVertices", Mesh->MaxVertexID(), 4096,
                [&](int32_t Vid) { BoundaryVertexFlags[size_t(Vid)] = Mesh->IsVertex(Vid) && Mesh->IsBoundaryVertex(Vid); });
    bBoundaryFlagsValid = true;
    // Valence first; then the pairs still holding a sliver get the flip that widens it, if any.
    FlipSweep(false);
    if (!IsCancelled()) FlipSweep(true);
    bBoundaryFlagsValid = false;
}

void FRemesher::FlipSweep(bool bForQuality)
{
    // The candidates are found in parallel; each is checked again as the flips before it change things.
    const int32_t MaxEdge = Mesh->MaxEdgeID();
    EdgeMarks.resize(size_t(MaxEdge));
    ParallelFor("RemeshFindFlips", MaxEdge, 4096, [&](int32_t Eid) { EdgeMarks[size_t(Eid)] = Mesh->IsEdge(Eid) && EvaluateFlip(Eid, bForQuality); });
    int64_t Counter = 0;
    for (int32_t Eid = 0; Eid < MaxEdge; ++Eid)
    {
        if (EdgeMarks[size_t(Eid)] && TryFlipEdge(Eid, bForQuality) && PollCancel(++Counter)) return;
    }
}
} // namespace UE::Geometry
