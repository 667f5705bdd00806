// FQueueRemesher: the incremental form of the remesher. Instead of sweeping the whole mesh every
// pass, it keeps a queue of edges that may need work: it starts with every edge (or the seeds it is
// given), and each edit or vertex move queues only the edges around it for the next pass. Smoothing
// runs over the vertices the pass touched. It stops when a pass makes no edit or after
// MaxRemeshIterations passes, which makes it fast on meshes that are mostly at the target already.
// Each pass first finds, in parallel, which queued edges could need an edit at all; the serial walk
// then looks again only at those and at the edges an edit of this pass reached (the edges of its
// vertices, and after a collapse of the kept vertex's neighbours too, whose short edges' long-edge and
// normal checks read its position; with flips on, every edge of their triangles, as a flip reads the
// valences at its far corners), so its result is the same as visiting every queued edge in turn. When
// no seed could be edited, no pass is run at all; the last pass allowed queues nothing.
#pragma once

#include "Operations/Remesh/Remesher.h"

#include <vector>

namespace UE::Geometry
{
class FQueueRemesher : public FRemesher
{
public:
    using FRemesher::FRemesher;

    int32_t MaxRemeshIterations = 20;

    // Remeshes starting from every edge; returns the number of passes run.
    int32_t FastestRemesh();

protected:
    // Remeshes starting from these edges only (with a single pass allowed, they must be distinct).
    int32_t RemeshFromEdges(const std::vector<int32_t>& SeedEdges);
    // Visits every queued edge, as the look-ahead promises to give the same result as (for checks).
    bool bVisitEveryQueuedEdge = false;

    void OnEdgeSplit(const FEdgeSplitInfo& Info) override;
    void OnEdgeCollapse(const FEdgeCollapseInfo& Info) override;
    void OnEdgeFlip(const FEdgeFlipInfo& Info) override;
    void OnVertexMoved(int32_t VertexID) override;

private:
    bool ProcessEdge(int32_t EdgeID);
    // Whether ProcessEdge would try an edit of the edge as the mesh is now; safe from several threads.
    bool MayEditEdge(int32_t EdgeID) const;
    // Sets MayEdit for these edges (the queue of the pass about to run, or the seeds).
    void FindEdgesToVisit(const std::vector<int32_t>& Edges);
    // An edit changed the lengths, triangles or valences the edges around this vertex were judged by.
    void MarkForRevisit(int32_t VertexID);
    void MarkEdgeForRevisit(int32_t EdgeID);
    // The vertex's own edges only (not the far edges of its triangles).
    void MarkSpokesForRevisit(int32_t VertexID);
    void ForgetRevisits();
    // False when the edge was queued already.
    bool QueueEdge(int32_t EdgeID);
    void QueueVertexEdges(int32_t VertexID);
    void TouchVertex(int32_t VertexID);

    std::vector<int32_t> Queue;
    std::vector<int32_t> NextQueue;
    std::vector<uint8_t> Queued;  // by edge id: in Queue (not yet processed) or NextQueue
    std::vector<int32_t> TouchedVertices;
    std::vector<uint8_t> Touched; // by vertex id
    std::vector<uint8_t> MayEdit; // parallel to Queue
    std::vector<uint8_t> Revisit; // by edge id: reached by an edit of the running pass
    std::vector<int32_t> RevisitList;
    // Whether the running pass's edits and moves queue edges (not on the last pass allowed).
    bool bQueueForNextPass = true;
};
} // namespace UE::Geometry
