// FQEMCollapser: the collapse loop of the simplifier. Edge costs are kept in a priority queue; an entry
// remembers the change stamps of its two vertices and is skipped when either moved on since, and the
// cost of an entry that comes up is checked again before its collapse is made.
#pragma once

#include "CollapsePredicates.h"
#include "CollapseQueue.h"
#include "DeviationBound.h"
#include "Operations/Simplify/QEMSimplification.h"

#include <cstdint>
#include <vector>

namespace UE::Geometry
{
struct FCollapseChoice
{
    bool bValid = false;
    int32_t From = -1; // removed
    int32_t To = -1;   // kept, moved to Position
    FVector3d Position;
    double LerpT = 0.0; // share of From's attribute values in To's when the vertex moved between them
    double Cost = 0.0;
};

class FQEMCollapser
{
public:
    // What a collapse reads of a vertex, in one record: the queue's checks and the cost of an edge
    // then touch two cache lines per vertex rather than one per array.
    struct FVertexState
    {
        FQuadricErrord Quadric;
        double Weight = 0.0;
        uint32_t Stamp = 0;
        EVertexKind Kind = EVertexKind::Free;
        bool bAlive = true;
    };

    // Bound, when given, must stand on the same work mesh: collapses it refuses are not made.
    FQEMCollapser(FSimplifyWorkMesh& InWork, const FQEMSimplificationOptions& InOptions, FDeviationBound* InBound = nullptr);

    // Collapses until a target is met, the error limit (squared; <= 0 for none) is passed or nothing
    // more can go. False when cancelled.
    bool Run(int32_t TargetTriangles, int32_t TargetVertices, double MaxErrorSquared, FProgressCancel* Progress, FQEMSimplificationResult& Result);

    // Run to a triangle count on several threads: in rounds, the mesh is cut into a fixed number of
    // spatial blocks that collapse at once, each leaving the vertices it shares with others alone and
    // writing its triangle lists into its own stretch of the pool, in cost order up to one cost bound
    // shared by all blocks, so that every block stops where one queue over the whole mesh would have
    // reached; then blocks cut elsewhere let the vertices the first cut shared collapse below the
    // same bound, and each later round cuts the blocks elsewhere again; one pass over the whole mesh,
    // with the quadrics the blocks gathered, then takes the last collapses in cost order. The result
    // does not depend on the number of threads. False when cancelled.
    static bool RunInBlocks(FSimplifyWorkMesh& Work, const FQEMSimplificationOptions& Options, int32_t TargetTriangles, FProgressCancel* Progress,
                            FQEMSimplificationResult& Result);

private:
    struct FElementPair
    {
        int32_t FromElement, ToElement;
    };

    // A block's collapser: States are shared, only vertices whose Owner is Block move, and lists
    // are written into the pool from PoolStart up to PoolEnd.
    FQEMCollapser(FSimplifyWorkMesh& InWork, const FQEMSimplificationOptions& InOptions, std::vector<FVertexState>& SharedStates,
                  const std::vector<int32_t>& InOwner, int32_t InBlock, int64_t PoolStart, int64_t PoolEnd);

    void Initialise();
    // One round of RunInBlocks: blocks cut as Round says collapse at once, below one shared cost bound,
    // towards Remaining collapses, then blocks cut another way at the vertices the first cut shared;
    // returns the collapses made, -1 when cancelled. Reach carries what the rounds learnt of how many
    // collapses a bound allows.
    int32_t RunBlockRound(int32_t Round, int32_t Remaining, double& Reach, FProgressCancel* Progress, FQEMSimplificationResult& Result);
    // The blocks of one cut (BlockOwner) collapse at once, each up to its share of Remaining, below
    // Bound, or, when Aim > 0, below the cost of the Aim-th cheapest queued edge (Aim lowered to the
    // number of queued edges when it passes it), written to Bound. With
    // Seeds, only edges at a seed are queued. Returns the collapses made, -1 when cancelled.
    int32_t CollapseInBlocks(const std::vector<int32_t>& BlockOwner, const std::vector<uint8_t>* Seeds, int32_t Remaining, size_t& Aim, double& Bound,
                             FProgressCancel* Progress, FQEMSimplificationResult& Result);
    // After a cut's blocks: reclassifies the vertices no block owned (BlockOwner -1).
    void ResumeWhole(const std::vector<int32_t>& BlockOwner);
    void InitialiseStates();
    // Queues the edges at the candidate vertices (all vertices when Candidates is null); with Seeds
    // (a flag per vertex, the candidates among them) only the edges with a seed end.
    void BuildQueue(int32_t NumCandidates, const int32_t* Candidates, const std::vector<uint8_t>* Seeds = nullptr);
    bool Collapse(int32_t TargetTriangles, int32_t TargetVertices, int32_t MaxCollapses, double MaxErrorSquared, FProgressCancel* Progress,
                  FQEMSimplificationResult& Result);
    bool Movable(int32_t V) const { return !Owner || (*Owner)[size_t(V)] == Block; }
    void PushEdge(int32_t A, int32_t B);
    bool IsStale(const FCollapseEntry& Entry) const;
    FCollapseChoice Evaluate(int32_t A, int32_t B) const;
    double CostAt(const FQuadricErrord& Q, double Weight, const FVector3d& P) const;
    bool TryCollapse(const FCollapseChoice& Choice);
    bool BuildElementMaps(int32_t From, int32_t To, const FEdgeTriangles& EdgeTris);
    void ApplyCollapse(const FCollapseChoice& Choice, const FEdgeTriangles& EdgeTris);
    void UpdateKind(int32_t V);

    FSimplifyWorkMesh& Work;
    const FQEMSimplificationOptions& Options;
    FDeviationBound* Bound = nullptr;
    std::vector<FVertexState> OwnStates;
    std::vector<FVertexState>& States;
    const std::vector<int32_t>* Owner = nullptr;
    int32_t Block = -1;
    // Where this collapser writes rewritten lists: at the pool's end (PoolEnd < 0), or in its stretch.
    int64_t PoolCursor = 0, PoolEnd = -1;
    bool bPoolFull = false;
    int32_t LiveTriangles = 0, LiveVertices = 0;
    FCollapseQueue Queue;

    // Scratch of one collapse.
    std::vector<int32_t> NeighboursFrom, NeighboursTo, SurvivingFrom, NewList, UpdateNeighbours, KindNeighbours;
    std::vector<int64_t> Scratch;
    std::vector<std::vector<FElementPair>> ElementMaps; // per overlay
};
} // namespace UE::Geometry
