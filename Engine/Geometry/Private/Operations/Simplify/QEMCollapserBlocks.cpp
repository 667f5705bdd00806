// FQEMCollapser's rounds of blocks on all threads (see RunInBlocks in QEMCollapser.h): the cuts of the
// mesh into blocks, the cost bound each round shares, and the pass that lets the vertices a cut left
// on its borders collapse below the same bound.
#include "QEMCollapser.h"

#include "Async/ParallelFor.h"

#include <tbb/parallel_for.h>
#include <tbb/parallel_sort.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>

namespace UE::Geometry
{
namespace
{
// Blocks per round: a fixed number, so that the result does not depend on the machine's threads.
constexpr int32_t NumBlocks = 64;
// Rounds of blocks run until what is left is below a share of all collapses; the pass over the whole
// mesh makes those, the last round's block borders among them.
constexpr int32_t MaxBlockRounds = 12;
constexpr double FinalPassShare = 0.01;
constexpr int32_t MinFinalPassCollapses = 2000;
// Share of the collapses still to make that a round aims at, and how far the aim may be scaled up.
constexpr double RoundShare = 0.7;
constexpr double InitialReach = 3.0;
constexpr double MaxReach = 8.0;
// A vertex with more neighbours than this (the pole of a latitude-longitude sphere) takes its ring
// into its own block.
constexpr int32_t PoleValence = 32;

// Each live vertex's block for a cut: vertices in the order of their cell on a 1024^3 grid along a
// Morton curve (its axes turned with the cut, so that one cut's borders lie inside the next cut's
// blocks), cut into runs of equal length, a high-valence vertex's ring joining the vertex's block; -1
// for a vertex with live triangles in more than one block, and for dead vertices.
std::vector<int32_t> AssignBlocks(const FSimplifyWorkMesh& Work, const std::vector<uint8_t>& Alive, int32_t NumBlocks, int32_t Cut)
{
    const int32_t NumV = Work.VertexCount();
    FVector3d Min = Work.Positions.empty() ? FVector3d(0, 0, 0) : Work.Positions[0], Max = Min;
    for (const FVector3d& P : Work.Positions)
        for (int32_t A = 0; A < 3; ++A)
        {
            Min[A] = std::min(Min[A], P[A]);
            Max[A] = std::max(Max[A], P[A]);
        }
    const auto Spread = [](uint64_t X) {
        X &= 0x3ff;
        X = (X | (X << 16)) & 0x30000ff;
        X = (X | (X << 8)) & 0x300f00f;
        X = (X | (X << 4)) & 0x30c30c3;
        return (X | (X << 2)) & 0x9249249;
    };
    std::vector<int32_t> AliveVertices;
    AliveVertices.reserve(static_cast<size_t>(NumV));
    for (int32_t V = 0; V < NumV; ++V)
        if (Alive[size_t(V)]) AliveVertices.push_back(V);
    const size_t NumAlive = AliveVertices.size();
    std::vector<std::pair<uint64_t, int32_t>> Keys(NumAlive);
    ParallelFor("SimplifyBlockKeys", int32_t(NumAlive), 4096, [&](int32_t I) {
        const int32_t V = AliveVertices[size_t(I)];
        uint64_t Code = 0;
        for (int32_t A = 0; A < 3; ++A)
        {
            // The grid spans twice the box, shifted by a share of it that changes with the cut and
            // the axis: cell borders would otherwise fall on the box's halving planes in every cut,
            // and a mesh symmetric about them (a sphere's poles on its axis) would have the same
            // vertices on block borders each time.
            const double Extent = Max[A] - Min[A];
            const double Offset = std::fmod(0.382 + 0.618 * double(Cut) + 0.29 * double(A), 1.0) * Extent;
            const double Along = (Work.Positions[size_t(V)][A] - Min[A] + Offset) / (2.0 * Extent);
            const uint64_t Cell = Extent > 0 ? uint64_t(std::clamp(Along * 1023.0, 0.0, 1023.0)) : 0;
            Code |= Spread(Cell) << ((A + Cut) % 3);
        }
        Keys[size_t(I)] = {Code, V};
    });
    tbb::parallel_sort(Keys.begin(), Keys.end());
    std::vector<int32_t> Owner(static_cast<size_t>(NumV), -1);
    // Every other turn of the axes the cuts move by half a block, so no cut reuses an earlier one's.
    const size_t Shift = ((Cut / 3) % 2) * NumAlive / 2;
    for (size_t I = 0; I < NumAlive; ++I) Owner[size_t(Keys[I].second)] = int32_t(((I * size_t(NumBlocks) + Shift) / NumAlive) % size_t(NumBlocks));
    // A pole's ring is spread over several blocks whatever the cut, so the pole would wait on a border
    // round after round while its ring collapses around it, and collapse late, at many times the cost
    // one queue takes it at, into a ring that no longer holds the detail it stood next to.
    std::vector<int32_t> Ring;
    for (const int32_t V : AliveVertices)
    {
        if (Work.Lists[size_t(V)].Count <= PoleValence) continue;
        CollectNeighbours(Work, V, Ring);
        if (int32_t(Ring.size()) <= PoleValence) continue;
        for (const int32_t W : Ring) Owner[size_t(W)] = Owner[size_t(V)];
    }
    std::vector<uint8_t> Shared(static_cast<size_t>(NumV), 0);
    ParallelFor("SimplifyBlockBorders", int32_t(NumAlive), 4096, [&](int32_t I) {
        const int32_t V = AliveVertices[size_t(I)];
        for (const int32_t* It = Work.ListBegin(V); It != Work.ListEnd(V); ++It)
        {
            if (!Work.IsLive(*It)) continue;
            const FIndex3i& Tri = Work.Triangles[size_t(*It)];
            if (Owner[size_t(Tri.A)] != Owner[size_t(Tri.B)] || Owner[size_t(Tri.A)] != Owner[size_t(Tri.C)])
            {
                Shared[size_t(V)] = 1;
                return;
            }
        }
    });
    for (const int32_t V : AliveVertices)
        if (Shared[size_t(V)]) Owner[size_t(V)] = -1;
    return Owner;
}
} // namespace

bool FQEMCollapser::RunInBlocks(FSimplifyWorkMesh& Work, const FQEMSimplificationOptions& Options, int32_t TargetTriangles, FProgressCancel* Progress,
                                FQEMSimplificationResult& Result)
{
    FQEMCollapser Whole(Work, Options);
    Whole.InitialiseStates();
    const int32_t FinalPassCollapses = std::max(MinFinalPassCollapses, int32_t(FinalPassShare * 0.5 * double(Work.LiveTriangles - TargetTriangles)));
    double Reach = InitialReach;
    for (int32_t Round = 0; Round < MaxBlockRounds; ++Round)
    {
        const int32_t Remaining = (Whole.LiveTriangles - TargetTriangles) / 2;
        if (Remaining <= FinalPassCollapses) break;
        const int32_t Made = Whole.RunBlockRound(Round, Remaining, Reach, Progress, Result);
        if (Made < 0) return false;
        if (Made == 0) break;
    }
    Whole.BuildQueue(Work.VertexCount(), nullptr);
    const bool bDone = Whole.Collapse(TargetTriangles, 0, std::numeric_limits<int32_t>::max(), 0.0, Progress, Result);
    Work.LiveTriangles = Whole.LiveTriangles;
    Work.LiveVertices = Whole.LiveVertices;
    return bDone;
}

int32_t FQEMCollapser::RunBlockRound(int32_t Round, int32_t Remaining, double& Reach, FProgressCancel* Progress, FQEMSimplificationResult& Result)
{
    std::vector<uint8_t> Alive(States.size());
    const auto MarkAlive = [&] {
        for (size_t V = 0; V < States.size(); ++V) Alive[V] = States[V].bAlive && Work.Lists[V].Count > 0 ? 1 : 0;
    };
    MarkAlive();
    std::vector<int32_t> BlockOwner = AssignBlocks(Work, Alive, NumBlocks, 2 * Round);
    // One queue over the whole mesh takes every collapse below some cost before any above it. The
    // blocks share one cost bound, so each collapses where the mesh is cheap and no block goes
    // further than the whole queue would there: the bound is the cost of the cheapest edges the round
    // aims to collapse. Collapses raise the cost of the edges around them, so fewer than that many
    // come under it; Reach, learnt from the rounds before, scales the aim to make up for that.
    size_t Aim = std::max<size_t>(1, size_t(RoundShare * double(Remaining) * Reach));
    double Bound = 0;
    int32_t Made = CollapseInBlocks(BlockOwner, nullptr, Remaining, Aim, Bound, Progress, Result);
    if (Made < 0) return -1;
    // The vertices the blocks shared waited while the mesh around them collapsed up to the bound; one
    // queue would have taken their cheap edges among the first. Blocks cut elsewhere take them now,
    // below the same bound, before the next round raises it.
    if (Made > 0 && Made < Remaining)
    {
        std::vector<uint8_t> Waited(States.size(), 0);
        MarkAlive();
        for (size_t V = 0; V < States.size(); ++V) Waited[V] = Alive[V] && BlockOwner[V] < 0 ? 1 : 0;
        BlockOwner = AssignBlocks(Work, Alive, NumBlocks, 2 * Round + 1);
        size_t NoAim = 0;
        const int32_t MadeAtBorders = CollapseInBlocks(BlockOwner, &Waited, Remaining - Made, NoAim, Bound, Progress, Result);
        if (MadeAtBorders < 0) return -1;
        Made += MadeAtBorders;
    }
    if (Made > 0) Reach = std::clamp(double(Aim) / double(Made), 1.0, MaxReach);
    if (Progress) Progress->SetProgress(float(Result.CollapseCount) / float(Result.CollapseCount + Remaining - Made));
    return Made;
}

int32_t FQEMCollapser::CollapseInBlocks(const std::vector<int32_t>& BlockOwner, const std::vector<uint8_t>* Seeds, int32_t Remaining, size_t& Aim,
                                        double& Bound, FProgressCancel* Progress, FQEMSimplificationResult& Result)
{
    // With seeds, the collapses stay near them: the pool stretches are sized by the lists there.
    std::vector<uint8_t> NearSeed;
    if (Seeds)
    {
        NearSeed.assign(Seeds->size(), 0);
        ParallelFor("SimplifyNearSeeds", Work.VertexCount(), 1024, [&](int32_t V) {
            if (!(*Seeds)[size_t(V)]) return;
            std::atomic_ref<uint8_t>(NearSeed[size_t(V)]).store(1, std::memory_order_relaxed);
            for (const int32_t* It = Work.ListBegin(V); It != Work.ListEnd(V); ++It)
            {
                if (!Work.IsLive(*It)) continue;
                const FIndex3i& Tri = Work.Triangles[size_t(*It)];
                for (int32_t J = 0; J < 3; ++J) std::atomic_ref<uint8_t>(NearSeed[size_t(Tri[J])]).store(1, std::memory_order_relaxed);
            }
        });
    }
    std::vector<std::vector<int32_t>> BlockVertices(static_cast<size_t>(NumBlocks));
    std::vector<int64_t> PoolStart(size_t(NumBlocks) + 1, int64_t(Work.ListPool.size()));
    std::vector<int64_t> ListEntries(size_t(NumBlocks), 0), LongestList(size_t(NumBlocks), 0);
    for (int32_t V = 0; V < Work.VertexCount(); ++V)
        if (BlockOwner[size_t(V)] >= 0)
        {
            const size_t B = size_t(BlockOwner[size_t(V)]);
            if (!Seeds || (*Seeds)[size_t(V)]) BlockVertices[B].push_back(V);
            if (Seeds && !NearSeed[size_t(V)]) continue;
            ListEntries[B] += Work.Lists[size_t(V)].Count;
            LongestList[B] = std::max<int64_t>(LongestList[B], Work.Lists[size_t(V)].Count);
        }
    // Each block rewrites its lists into its own stretch: the pool is sized once here, so no block
    // moves it under another. Twice its lists' length, and room for a high-valence vertex (a pole)
    // to take in its ring one collapse at a time, rewriting its long list at each; a block whose
    // stretch is full stops for the round.
    for (int32_t B = 0; B < NumBlocks; ++B)
    {
        const int64_t LongListRoom = std::min(LongestList[size_t(B)] * LongestList[size_t(B)], 4 * ListEntries[size_t(B)]);
        PoolStart[size_t(B) + 1] = PoolStart[size_t(B)] + 2 * ListEntries[size_t(B)] + LongListRoom + 64;
    }
    if (PoolStart.back() > std::numeric_limits<int32_t>::max()) return 0;
    Work.ListPool.resize(size_t(PoolStart.back()), -1);

    std::vector<std::unique_ptr<FQEMCollapser>> Parts(static_cast<size_t>(NumBlocks));
    tbb::parallel_for(0, NumBlocks, [&](int32_t B) {
        const std::vector<int32_t>& Vertices = BlockVertices[size_t(B)];
        Parts[size_t(B)].reset(new FQEMCollapser(Work, Options, States, BlockOwner, B, PoolStart[size_t(B)], PoolStart[size_t(B) + 1]));
        Parts[size_t(B)]->BuildQueue(int32_t(Vertices.size()), Vertices.data(), Seeds);
    });
    if (Aim > 0)
    {
        std::vector<float> Costs;
        for (const std::unique_ptr<FQEMCollapser>& Part : Parts)
            for (const FCollapseEntry& Entry : Part->Queue.Entries()) Costs.push_back(Entry.Cost);
        // An aim past the queued edges still bounds the round, by the dearest of them: with no bound,
        // each block would collapse in its own order up to its share, far past where one queue stops.
        Aim = std::min(Aim, Costs.size());
        const size_t Nth = std::min(Aim, Costs.size() - std::min<size_t>(Costs.size(), 1));
        Bound = std::numeric_limits<double>::min();
        if (!Costs.empty())
        {
            std::nth_element(Costs.begin(), Costs.begin() + std::ptrdiff_t(Nth), Costs.end());
            Bound = std::max(double(Costs[Nth]), std::numeric_limits<double>::min());
        }
    }
    // No block takes more than its share of what is left by its edges under the bound, so the blocks
    // together never pass the target (each collapse removes at most two triangles).
    std::vector<int64_t> CheapEdges(static_cast<size_t>(NumBlocks), 0);
    tbb::parallel_for(0, NumBlocks, [&](int32_t B) {
        for (const FCollapseEntry& Entry : Parts[size_t(B)]->Queue.Entries()) CheapEdges[size_t(B)] += Entry.Cost <= Bound ? 1 : 0;
    });
    const double AllCheapEdges = double(std::max<int64_t>(1, std::accumulate(CheapEdges.begin(), CheapEdges.end(), int64_t(0))));
    std::vector<FQEMSimplificationResult> BlockResults(static_cast<size_t>(NumBlocks));
    std::vector<int32_t> TrianglesGone(size_t(NumBlocks), 0), VerticesGone(size_t(NumBlocks), 0);
    tbb::parallel_for(0, NumBlocks, [&](int32_t B) {
        FQEMCollapser& Part = *Parts[size_t(B)];
        const int32_t Cap = int32_t(double(Remaining) * double(CheapEdges[size_t(B)]) / AllCheapEdges);
        Part.Collapse(0, 0, Cap, Bound, Progress, BlockResults[size_t(B)]);
        TrianglesGone[size_t(B)] = Work.LiveTriangles - Part.LiveTriangles;
        VerticesGone[size_t(B)] = Work.LiveVertices - Part.LiveVertices;
        Parts[size_t(B)].reset();
    });
    if (Progress && Progress->Cancelled()) return -1;
    ResumeWhole(BlockOwner);
    int32_t Made = 0;
    for (int32_t B = 0; B < NumBlocks; ++B)
    {
        Work.LiveTriangles -= TrianglesGone[size_t(B)];
        Work.LiveVertices -= VerticesGone[size_t(B)];
        Made += BlockResults[size_t(B)].CollapseCount;
        Result.MaxCollapseError = std::max(Result.MaxCollapseError, BlockResults[size_t(B)].MaxCollapseError);
    }
    Result.CollapseCount += Made;
    LiveTriangles = Work.LiveTriangles;
    LiveVertices = Work.LiveVertices;
    return Made;
}

void FQEMCollapser::ResumeWhole(const std::vector<int32_t>& BlockOwner)
{
    // Vertices a round's blocks shared kept their kinds while the blocks collapsed around them; the
    // blocks kept their own vertices' kinds up to date.
    ParallelFor("SimplifyResumeVertices", Work.VertexCount(), 1024, [&](int32_t V) {
        thread_local std::vector<int64_t> LocalScratch;
        FVertexState& State = States[size_t(V)];
        if (!State.bAlive || BlockOwner[size_t(V)] >= 0) return;
        bool bAnyLive = false;
        for (const int32_t* It = Work.ListBegin(V); It != Work.ListEnd(V) && !bAnyLive; ++It) bAnyLive = Work.IsLive(*It);
        if (bAnyLive) State.Kind = ClassifyVertex(Work, V, Options.bLockBoundaryVertices, LocalScratch);
    });
}
} // namespace UE::Geometry
