// FQueueRemesher: a pass processes the queued edges in order; the edits queue their neighbourhoods for
// the next pass and mark their vertices for the pass's smoothing.
#include "Operations/Remesh/QueueRemesher.h"

#include "Async/ParallelFor.h"

#include <algorithm>

namespace UE::Geometry
{
int32_t FQueueRemesher::FastestRemesh()
{
    std::vector<int32_t> AllEdges;
    AllEdges.reserve(size_t(Mesh->EdgeCount()));
    for (int32_t Eid : Mesh->EdgeIndicesItr()) AllEdges.push_back(Eid);
    return RemeshFromEdges(AllEdges);
}

int32_t FQueueRemesher::RemeshFromEdges(const std::vector<int32_t>& SeedEdges)
{
    // The first pass's look-ahead runs on the seeds before anything is queued: when it finds no edge
    // that could be edited, that pass would make no edit and so smooth nothing, and none is run.
    FindEdgesToVisit(SeedEdges);
    if (!bVisitEveryQueuedEdge && std::find(MayEdit.begin(), MayEdit.end(), uint8_t(1)) == MayEdit.end()) return 0;
    NextQueue.clear();
    // The queued flags keep an edge off the next pass's queue while this one has it still to come; a
    // single pass queues nothing, so its distinct seeds go to it as they are.
    const bool bFlagSeeds = MaxRemeshIterations > 1;
    if (bFlagSeeds)
    {
        size_t Kept = 0;
        for (size_t I = 0; I < SeedEdges.size(); ++I)
        {
            if (QueueEdge(SeedEdges[I])) MayEdit[Kept++] = MayEdit[I];
        }
        MayEdit.resize(Kept);
    }
    else
    {
        NextQueue.assign(SeedEdges.begin(), SeedEdges.end());
    }
    int32_t Passes = 0;
    while (Passes < MaxRemeshIterations && !NextQueue.empty() && !IsCancelled())
    {
        ++Passes;
        // The last pass's edits queue nothing: no pass would read it.
        bQueueForNextPass = Passes < MaxRemeshIterations;
        std::swap(Queue, NextQueue);
        NextQueue.clear();
        const int64_t EditsBefore = Stats.Splits + Stats.Collapses + Stats.Flips;
        ForgetRevisits();
        if (Passes > 1) FindEdgesToVisit(Queue);
        const bool bFlagged = bFlagSeeds || Passes > 1;
        for (size_t I = 0; I < Queue.size(); ++I)
        {
            const int32_t Eid = Queue[I];
            if (bFlagged) Queued[size_t(Eid)] = 0;
            if (bVisitEveryQueuedEdge || MayEdit[I] || (size_t(Eid) < Revisit.size() && Revisit[size_t(Eid)])) ProcessEdge(Eid);
            if ((I & 4095) == 4095 && IsCancelled())
            {
                // The edges a cancel leaves unvisited must not stay flagged, or the next call could not queue them.
                for (size_t Rest = I + 1; bFlagged && Rest < Queue.size(); ++Rest) Queued[size_t(Queue[Rest])] = 0;
                break;
            }
        }
        Queue.clear();
        ForgetRevisits();
        if (bEnableSmoothing || ProjectionTarget) SmoothAndProject(TouchedVertices);
        for (int32_t Vid : TouchedVertices) Touched[size_t(Vid)] = 0;
        TouchedVertices.clear();
        if (Stats.Splits + Stats.Collapses + Stats.Flips == EditsBefore) break;
    }
    // Leave the flags clear for the next call (unflagged seeds are left only when no pass ran).
    if (bFlagSeeds || Passes > 0)
    {
        for (int32_t Eid : NextQueue) Queued[size_t(Eid)] = 0;
    }
    NextQueue.clear();
    bQueueForNextPass = true;
    return Passes;
}

bool FQueueRemesher::MayEditEdge(int32_t EdgeID) const
{
    if (!Mesh->IsEdge(EdgeID) || !CanEditEdge(EdgeID)) return false;
    const double LenSqr = EdgeLengthSqr(EdgeID);
    if (bEnableSplits && LenSqr > MaxEdgeLength * MaxEdgeLength) return true;
    // A short edge whose collapse would leave a long edge or turn a triangle is refused as ProcessEdge
    // refuses it; in a region already at its length that is every short edge, stamp after stamp.
    if (bEnableCollapses && LenSqr < MinEdgeLength * MinEdgeLength) return ShortEdgeMayCollapse(EdgeID);
    if (bEnableCollapses && bPreventTinyTriangles && IsTinyTriangleEdge(EdgeID)) return true;
    return bEnableFlips && (EvaluateFlip(EdgeID, false) || EvaluateFlip(EdgeID, true));
}

void FQueueRemesher::FindEdgesToVisit(const std::vector<int32_t>& Edges)
{
    MayEdit.assign(Edges.size(), 0);
    ParallelFor("RemeshFindEdgesToVisit", int32_t(Edges.size()), 1024,
                [&](int32_t I) { MayEdit[size_t(I)] = MayEditEdge(Edges[size_t(I)]) ? 1 : 0; });
}

void FQueueRemesher::ForgetRevisits()
{
    for (int32_t Eid : RevisitList) Revisit[size_t(Eid)] = 0;
    RevisitList.clear();
}

void FQueueRemesher::MarkEdgeForRevisit(int32_t EdgeID)
{
    if (size_t(EdgeID) >= Revisit.size()) Revisit.resize(std::max(size_t(EdgeID) + 1, Revisit.size() * 2), 0);
    if (Revisit[size_t(EdgeID)]) return;
    Revisit[size_t(EdgeID)] = 1;
    RevisitList.push_back(EdgeID);
}

void FQueueRemesher::MarkSpokesForRevisit(int32_t VertexID)
{
    if (VertexID >= 0 && Mesh->IsVertex(VertexID)) Mesh->EnumerateVertexEdges(VertexID, [&](int32_t Eid) { MarkEdgeForRevisit(Eid); });
}

void FQueueRemesher::MarkForRevisit(int32_t VertexID)
{
    if (VertexID < 0 || !Mesh->IsVertex(VertexID)) return;
    Mesh->EnumerateVertexTriangles(VertexID, [&](int32_t Tid) {
        const FIndex3i TriEdges = Mesh->GetTriEdges(Tid);
        for (int32_t J = 0; J < 3; ++J) MarkEdgeForRevisit(TriEdges[J]);
    });
}

bool FQueueRemesher::ProcessEdge(int32_t EdgeID)
{
    if (!Mesh->IsEdge(EdgeID) || !CanEditEdge(EdgeID)) return false;
    const double LenSqr = EdgeLengthSqr(EdgeID);
    if (bEnableSplits && LenSqr > MaxEdgeLength * MaxEdgeLength) return TrySplitEdge(EdgeID);
    if (bEnableCollapses && LenSqr < MinEdgeLength * MinEdgeLength) return TryCollapseEdge(EdgeID, false);
    if (bEnableCollapses && bPreventTinyTriangles && IsTinyTriangleEdge(EdgeID)) return TryCollapseEdge(EdgeID, true);
    return bEnableFlips && (TryFlipEdge(EdgeID) || TryFlipEdge(EdgeID, true));
}

bool FQueueRemesher::QueueEdge(int32_t EdgeID)
{
    if (EdgeID < 0) return false;
    if (size_t(EdgeID) >= Queued.size()) Queued.resize(std::max(size_t(EdgeID) + 1, Queued.size() * 2), 0);
    if (Queued[size_t(EdgeID)]) return false;
    Queued[size_t(EdgeID)] = 1;
    NextQueue.push_back(EdgeID);
    return true;
}

void FQueueRemesher::QueueVertexEdges(int32_t VertexID)
{
    if (bQueueForNextPass && Mesh->IsVertex(VertexID)) Mesh->EnumerateVertexEdges(VertexID, [&](int32_t Eid) { QueueEdge(Eid); });
}

void FQueueRemesher::TouchVertex(int32_t VertexID)
{
    if (VertexID < 0 || !Mesh->IsVertex(VertexID)) return;
    if (size_t(VertexID) >= Touched.size()) Touched.resize(std::max(size_t(VertexID) + 1, Touched.size() * 2), 0);
    if (Touched[size_t(VertexID)]) return;
    Touched[size_t(VertexID)] = 1;
    TouchedVertices.push_back(VertexID);
}

void FQueueRemesher::OnEdgeSplit(const FEdgeSplitInfo& Info)
{
    QueueVertexEdges(Info.NewVertex);
    // Every changed triangle has the new vertex, so its edges are the five vertices' own; only a flip
    // also reads the valences at an edge's far corners, which the split raised at the other vertices.
    for (int32_t Vid : {Info.NewVertex, Info.OriginalVertices.A, Info.OriginalVertices.B, Info.OtherVertices.A, Info.OtherVertices.B})
    {
        TouchVertex(Vid);
        bEnableFlips ? MarkForRevisit(Vid) : MarkSpokesForRevisit(Vid);
    }
}

void FQueueRemesher::OnEdgeCollapse(const FEdgeCollapseInfo& Info)
{
    QueueVertexEdges(Info.KeptVertex);
    for (int32_t Vid : {Info.KeptVertex, Info.OpposingVerts.A, Info.OpposingVerts.B})
    {
        TouchVertex(Vid);
        // The opposing vertices lost an edge: a flip of an edge across from them reads that valence.
        if (bEnableFlips) MarkForRevisit(Vid);
    }
    // The kept vertex moved and took over the removed one's neighbours, so the long-edge check of a
    // collapse at any of its neighbours may read differently now. The edges of the kept vertex and
    // of its neighbours (the opposing vertices among them) are every edge of a changed triangle too.
    MarkSpokesForRevisit(Info.KeptVertex);
    if (Mesh->IsVertex(Info.KeptVertex)) Mesh->EnumerateVertexVertices(Info.KeptVertex, [&](int32_t Vid) { MarkSpokesForRevisit(Vid); });
}

void FQueueRemesher::OnEdgeFlip(const FEdgeFlipInfo& Info)
{
    for (int32_t Vid : {Info.OriginalVerts.A, Info.OriginalVerts.B, Info.OpposingVerts.A, Info.OpposingVerts.B})
    {
        QueueVertexEdges(Vid);
        TouchVertex(Vid);
        MarkForRevisit(Vid);
    }
}

void FQueueRemesher::OnVertexMoved(int32_t VertexID) { QueueVertexEdges(VertexID); }
} // namespace UE::Geometry
