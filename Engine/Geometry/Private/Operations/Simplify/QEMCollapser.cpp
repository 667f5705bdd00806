// The simplifier's collapse loop (see QEMCollapser.h).
#include "QEMCollapser.h"

#include "Async/ParallelFor.h"

#include <tbb/parallel_for.h>
#include <tbb/parallel_sort.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <numeric>

namespace UE::Geometry
{
namespace
{
constexpr int32_t CancelCheckInterval = 4096;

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

// Each live vertex's block for a round: vertices in the order of their cell on a 1024^3 grid along a
// Morton curve (its axes turned with the round, so that one round's borders lie inside the next
// round's blocks), cut into runs of equal length; -1 for a vertex with live triangles in more than
// one block, and for dead vertices.
std::vector<int32_t> AssignBlocks(const FSimplifyWorkMesh& Work, const std::vector<uint8_t>& Alive, int32_t NumBlocks, int32_t Round)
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
    std::vector<std::pair<uint64_t, int32_t>> Keys(static_cast<size_t>(NumV));
    ParallelFor("SimplifyBlockKeys", NumV, 4096, [&](int32_t V) {
        uint64_t Code = 0;
        for (int32_t A = 0; A < 3; ++A)
        {
            // The grid spans twice the box, shifted by a share of it that changes with the round and
            // the axis: cell borders would otherwise fall on the box's halving planes in every round,
            // and a mesh symmetric about them (a sphere's poles on its axis) would have the same
            // vertices on block borders each time.
            const double Extent = Max[A] - Min[A];
            const double Offset = std::fmod(0.382 + 0.618 * double(Round) + 0.29 * double(A), 1.0) * Extent;
            const double Along = (Work.Positions[size_t(V)][A] - Min[A] + Offset) / (2.0 * Extent);
            const uint64_t Cell = Extent > 0 ? uint64_t(std::clamp(Along * 1023.0, 0.0, 1023.0)) : 0;
            Code |= Spread(Cell) << ((A + Round) % 3);
        }
        Keys[size_t(V)] = {Alive[size_t(V)] ? Code : std::numeric_limits<uint64_t>::max(), V};
    });
    tbb::parallel_sort(Keys.begin(), Keys.end());
    const size_t NumAlive = size_t(std::count(Alive.begin(), Alive.end(), uint8_t(1)));
    std::vector<int32_t> Owner(static_cast<size_t>(NumV), -1);
    // Every other turn of the axes the cuts move by half a block, so no round reuses an earlier one's.
    const size_t Shift = ((Round / 3) % 2) * NumAlive / 2;
    for (size_t I = 0; I < NumAlive; ++I) Owner[size_t(Keys[I].second)] = int32_t(((I * size_t(NumBlocks) + Shift) / NumAlive) % size_t(NumBlocks));
    std::vector<uint8_t> Shared(static_cast<size_t>(NumV), 0);
    for (int32_t T = 0; T < Work.TriangleCount(); ++T)
    {
        if (!Work.IsLive(T)) continue;
        const FIndex3i& Tri = Work.Triangles[size_t(T)];
        if (Owner[size_t(Tri.A)] != Owner[size_t(Tri.B)] || Owner[size_t(Tri.A)] != Owner[size_t(Tri.C)])
            Shared[size_t(Tri.A)] = Shared[size_t(Tri.B)] = Shared[size_t(Tri.C)] = 1;
    }
    for (int32_t V = 0; V < NumV; ++V)
        if (Shared[size_t(V)]) Owner[size_t(V)] = -1;
    return Owner;
}

// List is sorted.
bool Contains(const std::vector<int32_t>& List, int32_t Value) { return std::binary_search(List.begin(), List.end(), Value); }
} // namespace

FQEMCollapser::FQEMCollapser(FSimplifyWorkMesh& InWork, const FQEMSimplificationOptions& InOptions, FDeviationBound* InBound)
    : Work(InWork), Options(InOptions), Bound(InBound), States(OwnStates)
{
}

FQEMCollapser::FQEMCollapser(FSimplifyWorkMesh& InWork, const FQEMSimplificationOptions& InOptions, std::vector<FVertexState>& SharedStates,
                             const std::vector<int32_t>& InOwner, int32_t InBlock, int64_t PoolStart, int64_t InPoolEnd)
    : Work(InWork), Options(InOptions), States(SharedStates), Owner(&InOwner), Block(InBlock), PoolCursor(PoolStart), PoolEnd(InPoolEnd),
      LiveTriangles(InWork.LiveTriangles), LiveVertices(InWork.LiveVertices)
{
    ElementMaps.assign(Work.Overlays.size(), {});
}

void FQEMCollapser::Initialise()
{
    InitialiseStates();
    BuildQueue(Work.VertexCount(), nullptr);
}

void FQEMCollapser::InitialiseStates()
{
    const int32_t NumV = Work.VertexCount();
    const int32_t NumT = Work.TriangleCount();
    LiveTriangles = Work.LiveTriangles;
    LiveVertices = Work.LiveVertices;

    std::vector<uint8_t> FeatureCorner(size_t(NumT) * 3, 0);
    ParallelFor("SimplifyFeatureEdges", NumT, 1024, [&](int32_t T) {
        const FIndex3i& Tri = Work.Triangles[size_t(T)];
        for (int32_t J = 0; J < 3; ++J)
        {
            const int32_t A = Tri[J], B = Tri[(J + 1) % 3];
            FeatureCorner[size_t(T) * 3 + size_t(J)] = IsFeatureEdge(Work, A, B, FindEdgeTriangles(Work, A, B)) ? 1 : 0;
        }
    });
    States.assign(size_t(NumV), FVertexState());
    ParallelFor("SimplifyClassifyVertices", NumV, 1024, [&](int32_t V) {
        thread_local std::vector<int64_t> LocalScratch;
        FVertexState& State = States[size_t(V)];
        ComputeVertexQuadric(Work, FeatureCorner, Options.FeatureEdgeWeight, V, State.Quadric, State.Weight);
        State.Kind = ClassifyVertex(Work, V, Options.bLockBoundaryVertices, LocalScratch);
    });
    ElementMaps.assign(Work.Overlays.size(), {});
}

void FQEMCollapser::BuildQueue(int32_t NumCandidates, const int32_t* Candidates)
{
    const auto VertexAt = [Candidates](int32_t I) { return Candidates ? Candidates[size_t(I)] : I; };
    std::vector<int32_t> EdgeCounts(size_t(NumCandidates) + 1, 0);
    ParallelFor("SimplifyCountEdges", NumCandidates, 1024, [&](int32_t I) {
        thread_local std::vector<int32_t> LocalNeighbours;
        const int32_t V = VertexAt(I);
        CollectNeighbours(Work, V, LocalNeighbours);
        int32_t Count = 0;
        for (const int32_t W : LocalNeighbours) Count += W > V ? 1 : 0;
        EdgeCounts[size_t(I) + 1] = Count;
    });
    for (int32_t I = 0; I < NumCandidates; ++I) EdgeCounts[size_t(I) + 1] += EdgeCounts[size_t(I)];
    std::vector<FCollapseEntry> Entries(static_cast<size_t>(EdgeCounts[size_t(NumCandidates)]));
    ParallelFor("SimplifyInitialCosts", NumCandidates, 256, [&](int32_t I) {
        thread_local std::vector<int32_t> LocalNeighbours;
        const int32_t V = VertexAt(I);
        CollectNeighbours(Work, V, LocalNeighbours);
        size_t Slot = size_t(EdgeCounts[size_t(I)]);
        for (const int32_t W : LocalNeighbours)
        {
            if (W < V) continue;
            const FCollapseChoice Choice = Evaluate(V, W);
            Entries[Slot++] = FCollapseEntry{Choice.bValid ? float(Choice.Cost) : std::numeric_limits<float>::infinity(), V, W,
                                             Choice.bValid ? States[size_t(V)].Stamp + States[size_t(W)].Stamp : 0u};
        }
    });
    // Edges that cannot collapse now come back when a collapse next to them queues them again.
    Entries.erase(std::remove_if(Entries.begin(), Entries.end(), [](const FCollapseEntry& E) { return !std::isfinite(E.Cost); }), Entries.end());
    Queue.Build(std::move(Entries));
}

bool FQEMCollapser::IsStale(const FCollapseEntry& Entry) const
{
    const FVertexState& A = States[size_t(Entry.A)];
    const FVertexState& B = States[size_t(Entry.B)];
    return !A.bAlive || !B.bAlive || Entry.Stamp != A.Stamp + B.Stamp;
}

void FQEMCollapser::PushEdge(int32_t A, int32_t B)
{
    const FCollapseChoice Choice = Evaluate(A, B);
    if (!Choice.bValid) return;
    Queue.Push(FCollapseEntry{float(Choice.Cost), A, B, States[size_t(A)].Stamp + States[size_t(B)].Stamp});
}

double FQEMCollapser::CostAt(const FQuadricErrord& Q, double Weight, const FVector3d& P) const
{
    return std::max(0.0, Q.Evaluate(P)) / std::max(Weight, std::numeric_limits<double>::min());
}

FCollapseChoice FQEMCollapser::Evaluate(int32_t A, int32_t B) const
{
    FCollapseChoice Best;
    if (!Movable(A) || !Movable(B)) return Best;
    const FVertexState& SA = States[size_t(A)];
    const FVertexState& SB = States[size_t(B)];
    const EVertexKind KA = SA.Kind, KB = SB.Kind;
    if (KA == EVertexKind::Locked && KB == EVertexKind::Locked) return Best;
    bool bFeatureEdge = false;
    if (KA == EVertexKind::Feature || KB == EVertexKind::Feature)
    {
        const FEdgeTriangles EdgeTris = FindEdgeTriangles(Work, A, B);
        if (EdgeTris.Count == 0 || EdgeTris.Count > 2) return Best;
        bFeatureEdge = IsFeatureEdge(Work, A, B, EdgeTris);
    }
    const bool bCanAToB = KA == EVertexKind::Free || (KA == EVertexKind::Feature && bFeatureEdge);
    const bool bCanBToA = KB == EVertexKind::Free || (KB == EVertexKind::Feature && bFeatureEdge);
    if (!bCanAToB && !bCanBToA) return Best;

    const FQuadricErrord Q = SA.Quadric + SB.Quadric;
    const double W = SA.Weight + SB.Weight;
    const FVector3d& PA = Work.Positions[size_t(A)];
    const FVector3d& PB = Work.Positions[size_t(B)];
    const auto Consider = [&](int32_t From, int32_t To, const FVector3d& P, double LerpT) {
        const double Cost = CostAt(Q, W, P);
        if (!Best.bValid || Cost < Best.Cost) Best = FCollapseChoice{true, From, To, P, LerpT, Cost};
    };
    if (bCanAToB) Consider(A, B, PB, 0.0);
    if (bCanBToA) Consider(B, A, PA, 0.0);
    if (Options.bOptimalPlacement && KA == EVertexKind::Free && KB == EVertexKind::Free)
    {
        const FVector3d Edge = PA - PB;
        const double EdgeLenSq = Edge.SquaredLength();
        FVector3d Optimal;
        // A minimiser far from the edge comes from nearly parallel planes: the midpoint is safer then.
        if (!Q.SolveMinimum(Optimal) || (Optimal - (PA + PB) * 0.5).SquaredLength() > EdgeLenSq) Optimal = (PA + PB) * 0.5;
        const double T = EdgeLenSq > 0 ? std::clamp(((Optimal - PB) | Edge) / EdgeLenSq, 0.0, 1.0) : 0.0;
        Consider(A, B, Optimal, T);
    }
    return Best;
}

bool FQEMCollapser::BuildElementMaps(int32_t From, int32_t To, const FEdgeTriangles& EdgeTris)
{
    for (size_t K = 0; K < Work.Overlays.size(); ++K)
    {
        const FSimplifyOverlay& Overlay = Work.Overlays[K];
        std::vector<FElementPair>& Map = ElementMaps[K];
        Map.clear();
        for (int32_t I = 0; I < std::min(EdgeTris.Count, 2); ++I)
        {
            const int32_t T = EdgeTris.T[I];
            const int32_t EF = Overlay.Corners[size_t(T) * 3 + size_t(Work.CornerOf(T, From))];
            const int32_t ET = Overlay.Corners[size_t(T) * 3 + size_t(Work.CornerOf(T, To))];
            const auto Found = std::find_if(Map.begin(), Map.end(), [EF](const FElementPair& P) { return P.FromElement == EF; });
            if (Found == Map.end()) Map.push_back({EF, ET});
            else if (Found->ToElement != ET && Overlay.bSeamsAreFeatures) return false;
        }
        for (const int32_t T : SurvivingFrom)
        {
            const int32_t EF = Overlay.Corners[size_t(T) * 3 + size_t(Work.CornerOf(T, From))];
            const bool bMapped = std::any_of(Map.begin(), Map.end(), [EF](const FElementPair& P) { return P.FromElement == EF; });
            // An element of From that no edge triangle carries over would be left on the far side of a
            // seam; where the seam is not kept, it joins the first element instead.
            if (!bMapped && (Overlay.bSeamsAreFeatures || Map.empty())) return false;
        }
    }
    return true;
}

bool FQEMCollapser::TryCollapse(const FCollapseChoice& Choice)
{
    const int32_t From = Choice.From, To = Choice.To;
    const FEdgeTriangles EdgeTris = FindEdgeTriangles(Work, From, To);
    if (EdgeTris.Count < 1 || EdgeTris.Count > 2) return false;
    int32_t Opposite[2] = {-1, -1};
    for (int32_t I = 0; I < EdgeTris.Count; ++I)
    {
        const FIndex3i& Tri = Work.Triangles[size_t(EdgeTris.T[I])];
        for (int32_t J = 0; J < 3; ++J)
            if (Tri[J] != From && Tri[J] != To) Opposite[I] = Tri[J];
    }
    // Link condition: the ends share exactly the neighbours across the edge's triangles.
    CollectNeighbours(Work, From, NeighboursFrom);
    CollectNeighbours(Work, To, NeighboursTo);
    int32_t Shared = 0;
    for (const int32_t W : NeighboursFrom)
    {
        if (W == To || !Contains(NeighboursTo, W)) continue;
        if (W != Opposite[0] && W != Opposite[1]) return false;
        ++Shared;
    }
    if (Shared != EdgeTris.Count) return false;
    // A border triangle whose other two edges are border edges too would vanish with its corner.
    if (EdgeTris.Count == 1 && FindEdgeTrianglesAt(Work, From, Opposite[0]).Count == 1 && FindEdgeTrianglesAt(Work, To, Opposite[0]).Count == 1) return false;

    SurvivingFrom.clear();
    for (const int32_t* It = Work.ListBegin(From); It != Work.ListEnd(From); ++It)
    {
        const int32_t T = *It;
        if (!Work.IsLive(T) || T == EdgeTris.T[0] || T == EdgeTris.T[1]) continue;
        const FIndex3i& Tri = Work.Triangles[size_t(T)];
        int32_t OppositeCorners = 0;
        for (int32_t J = 0; J < 3; ++J) OppositeCorners += (Tri[J] == Opposite[0] || Tri[J] == Opposite[1]) ? 1 : 0;
        // Both other corners across the edge: the triangle would land on one of To's (a tetrahedron folding).
        if (OppositeCorners == 2) return false;
        if (!KeepsOrientation(Work, T, Work.CornerOf(T, From), Choice.Position, Options.MinNormalDot)) return false;
        SurvivingFrom.push_back(T);
    }
    if (Choice.Position != Work.Positions[size_t(To)])
    {
        for (const int32_t* It = Work.ListBegin(To); It != Work.ListEnd(To); ++It)
        {
            const int32_t T = *It;
            if (!Work.IsLive(T) || T == EdgeTris.T[0] || T == EdgeTris.T[1]) continue;
            if (!KeepsOrientation(Work, T, Work.CornerOf(T, To), Choice.Position, Options.MinNormalDot)) return false;
        }
    }
    if (!BuildElementMaps(From, To, EdgeTris)) return false;
    if (Bound && !Bound->Allows(Work, From, To, Choice.Position, SurvivingFrom, EdgeTris.T)) return false;
    if (PoolEnd >= 0 && PoolCursor + Work.Lists[size_t(To)].Count + int64_t(SurvivingFrom.size()) > PoolEnd)
    {
        bPoolFull = true;
        return false;
    }
    ApplyCollapse(Choice, EdgeTris);
    return true;
}

void FQEMCollapser::ApplyCollapse(const FCollapseChoice& Choice, const FEdgeTriangles& EdgeTris)
{
    const int32_t From = Choice.From, To = Choice.To;
    const bool bMoved = Choice.Position != Work.Positions[size_t(To)];
    for (size_t K = 0; K < Work.Overlays.size(); ++K)
    {
        FSimplifyOverlay& Overlay = Work.Overlays[K];
        const std::vector<FElementPair>& Map = ElementMaps[K];
        for (const int32_t T : SurvivingFrom)
        {
            int32_t& Element = Overlay.Corners[size_t(T) * 3 + size_t(Work.CornerOf(T, From))];
            const auto Found = std::find_if(Map.begin(), Map.end(), [Element](const FElementPair& P) { return P.FromElement == Element; });
            Element = Found != Map.end() ? Found->ToElement : Map.front().ToElement;
        }
        if (!bMoved || Choice.LerpT <= 0.0) continue;
        for (const FElementPair& Pair : Map)
        {
            if (Pair.FromElement < 0 || Pair.ToElement < 0 || Pair.FromElement == Pair.ToElement) continue;
            float* To3 = &Overlay.Values[size_t(Pair.ToElement) * size_t(Overlay.ElementSize)];
            const float* From3 = &Overlay.Values[size_t(Pair.FromElement) * size_t(Overlay.ElementSize)];
            double LengthSq = 0;
            for (int32_t C = 0; C < Overlay.ElementSize; ++C)
            {
                To3[C] = float(double(To3[C]) + (double(From3[C]) - double(To3[C])) * Choice.LerpT);
                LengthSq += double(To3[C]) * double(To3[C]);
            }
            if (Overlay.bUnitValues && LengthSq > 0)
                for (int32_t C = 0; C < Overlay.ElementSize; ++C) To3[C] = float(To3[C] / std::sqrt(LengthSq));
        }
    }

    int32_t Opposite[2] = {-1, -1};
    for (int32_t I = 0; I < EdgeTris.Count; ++I)
    {
        const int32_t T = EdgeTris.T[I];
        const FIndex3i& Tri = Work.Triangles[size_t(T)];
        for (int32_t J = 0; J < 3; ++J)
            if (Tri[J] != From && Tri[J] != To) Opposite[I] = Tri[J];
        Work.Kill(T);
        --LiveTriangles;
    }
    for (const int32_t T : SurvivingFrom)
    {
        FIndex3i& Tri = Work.Triangles[size_t(T)];
        Tri[Work.CornerOf(T, From)] = To;
    }
    Work.Positions[size_t(To)] = Choice.Position;
    States[size_t(To)].Quadric += States[size_t(From)].Quadric;
    States[size_t(To)].Weight += States[size_t(From)].Weight;

    // To's list becomes its live triangles plus From's survivors, written at the end of the pool.
    NewList.clear();
    for (const int32_t* It = Work.ListBegin(To); It != Work.ListEnd(To); ++It)
        if (Work.IsLive(*It)) NewList.push_back(*It);
    NewList.insert(NewList.end(), SurvivingFrom.begin(), SurvivingFrom.end());
    if (PoolEnd < 0)
    {
        Work.Lists[size_t(To)].Start = int32_t(Work.ListPool.size());
        Work.ListPool.insert(Work.ListPool.end(), NewList.begin(), NewList.end());
    }
    else
    {
        Work.Lists[size_t(To)].Start = int32_t(PoolCursor);
        std::copy(NewList.begin(), NewList.end(), Work.ListPool.begin() + PoolCursor);
        PoolCursor += int64_t(NewList.size());
    }
    Work.Lists[size_t(To)].Count = int32_t(NewList.size());
    Work.Lists[size_t(From)].Count = 0;
    States[size_t(From)].bAlive = false;
    if (Bound) Bound->Join(From, To);
    --LiveVertices;

    ++States[size_t(To)].Stamp;
    // Collapsing a free vertex changes no vertex's kind: its edges carry no feature, and the edges it
    // merges into To's take over To's elements unchanged. Only a collapse along a feature reclassifies.
    const bool bFromWasFree = States[size_t(From)].Kind == EVertexKind::Free;
    if (!bFromWasFree)
    {
        States[size_t(To)].Kind = ClassifyVertex(Work, To, Options.bLockBoundaryVertices, Scratch);
        for (const int32_t O : Opposite)
            if (O >= 0) UpdateKind(O);
    }
    else
    {
        for (const int32_t O : Opposite)
            if (O >= 0 && States[size_t(O)].Kind != EVertexKind::Free) UpdateKind(O);
    }
    // To's neighbours now: both rings joined, without the two ends.
    UpdateNeighbours.clear();
    std::set_union(NeighboursFrom.begin(), NeighboursFrom.end(), NeighboursTo.begin(), NeighboursTo.end(), std::back_inserter(UpdateNeighbours));
    // The neighbours' records are read at random: asking for all of them first lets the reads overlap.
    for (const int32_t W : UpdateNeighbours)
    {
        __builtin_prefetch(&States[size_t(W)]);
        __builtin_prefetch(&Work.Positions[size_t(W)]);
    }
    for (const int32_t W : UpdateNeighbours)
        if (W != From && W != To) PushEdge(To, W);
}

void FQEMCollapser::UpdateKind(int32_t V)
{
    // A vertex another block shares is reclassified when the whole mesh resumes.
    if (!Movable(V)) return;
    bool bAnyLive = false;
    for (const int32_t* It = Work.ListBegin(V); It != Work.ListEnd(V) && !bAnyLive; ++It) bAnyLive = Work.IsLive(*It);
    if (!bAnyLive)
    {
        if (States[size_t(V)].bAlive) --LiveVertices;
        States[size_t(V)].bAlive = false;
        return;
    }
    const EVertexKind Kind = ClassifyVertex(Work, V, Options.bLockBoundaryVertices, Scratch);
    if (Kind == States[size_t(V)].Kind) return;
    States[size_t(V)].Kind = Kind;
    ++States[size_t(V)].Stamp;
    CollectNeighbours(Work, V, KindNeighbours);
    for (const int32_t W : KindNeighbours) PushEdge(V, W);
}

bool FQEMCollapser::Run(int32_t TargetTriangles, int32_t TargetVertices, double MaxErrorSquared, FProgressCancel* Progress,
                        FQEMSimplificationResult& Result)
{
    Initialise();
    if (Progress && Progress->Cancelled()) return false;
    const bool bDone = Collapse(TargetTriangles, TargetVertices, std::numeric_limits<int32_t>::max(), MaxErrorSquared, Progress, Result);
    Work.LiveTriangles = LiveTriangles;
    Work.LiveVertices = LiveVertices;
    return bDone;
}

bool FQEMCollapser::Collapse(int32_t TargetTriangles, int32_t TargetVertices, int32_t MaxCollapses, double MaxErrorSquared, FProgressCancel* Progress,
                             FQEMSimplificationResult& Result)
{
    const int32_t StartTriangles = LiveTriangles;
    int64_t Pops = 0;
    int32_t Made = 0;
    while (!Queue.IsEmpty() && LiveTriangles > TargetTriangles && LiveVertices > TargetVertices && Made < MaxCollapses && !bPoolFull)
    {
        if (++Pops % CancelCheckInterval == 0 && Progress)
        {
            if (Progress->Cancelled()) return false;
            const int32_t ToGo = std::max(1, StartTriangles - TargetTriangles);
            // Blocks run at once: only the pass over the whole mesh reports progress.
            if (!Owner) Progress->SetProgress(float(StartTriangles - LiveTriangles) / float(ToGo));
        }
        // Most entries go stale before they come up; clearing them out now and then keeps the heap
        // near the size of the live edge set, which makes every later pop cheaper.
        if (Queue.Num() > size_t(3 * LiveTriangles) + 4096)
        {
            Queue.RemoveStale([this](const FCollapseEntry& E) { return IsStale(E); },
                              [this](const FCollapseEntry& E) {
                                  __builtin_prefetch(&States[size_t(E.A)]);
                                  __builtin_prefetch(&States[size_t(E.B)]);
                              });
            if (Queue.IsEmpty()) break;
        }
        const FCollapseEntry Entry = Queue.Pop();
        if (!std::isfinite(Entry.Cost)) break;
        if (MaxErrorSquared > 0 && Entry.Cost > MaxErrorSquared) break;
        if (IsStale(Entry)) continue;
        const FCollapseChoice Choice = Evaluate(Entry.A, Entry.B);
        if (!Choice.bValid) continue;
        if (float(Choice.Cost) > Entry.Cost)
        {
            // The kinds around the edge changed since the entry was made: queue it at its true cost.
            Queue.Push(FCollapseEntry{float(Choice.Cost), Entry.A, Entry.B, Entry.Stamp});
            continue;
        }
        if (MaxErrorSquared > 0 && Choice.Cost > MaxErrorSquared) continue;
        if (!TryCollapse(Choice)) continue;
        ++Made;
        ++Result.CollapseCount;
        Result.MaxCollapseError = std::max(Result.MaxCollapseError, std::sqrt(Choice.Cost));
    }
    return true;
}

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
    for (size_t V = 0; V < States.size(); ++V) Alive[V] = States[V].bAlive && Work.Lists[V].Count > 0 ? 1 : 0;
    const std::vector<int32_t> BlockOwner = AssignBlocks(Work, Alive, NumBlocks, Round);
    std::vector<std::vector<int32_t>> BlockVertices(static_cast<size_t>(NumBlocks));
    std::vector<int64_t> PoolStart(size_t(NumBlocks) + 1, int64_t(Work.ListPool.size()));
    std::vector<int64_t> ListEntries(size_t(NumBlocks), 0), LongestList(size_t(NumBlocks), 0);
    for (int32_t V = 0; V < Work.VertexCount(); ++V)
        if (BlockOwner[size_t(V)] >= 0)
        {
            const size_t B = size_t(BlockOwner[size_t(V)]);
            BlockVertices[B].push_back(V);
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
        Parts[size_t(B)]->BuildQueue(int32_t(Vertices.size()), Vertices.data());
    });
    // One queue over the whole mesh takes every collapse below some cost before any above it. The
    // blocks share one cost bound, so each collapses where the mesh is cheap and no block goes
    // further than the whole queue would there: the bound is the cost of the cheapest edges the round
    // aims to collapse. Collapses raise the cost of the edges around them, so fewer than that many
    // come under it; Reach, learnt from the rounds before, scales the aim to make up for that.
    std::vector<float> Costs;
    for (const std::unique_ptr<FQEMCollapser>& Part : Parts)
        for (const FCollapseEntry& Entry : Part->Queue.Entries()) Costs.push_back(Entry.Cost);
    const size_t Aim = std::min(Costs.size(), size_t(RoundShare * double(Remaining) * Reach));
    double Bound = std::numeric_limits<double>::max();
    if (Aim < Costs.size())
    {
        std::nth_element(Costs.begin(), Costs.begin() + std::ptrdiff_t(Aim), Costs.end());
        Bound = std::max(double(Costs[Aim]), std::numeric_limits<double>::min());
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
    if (Made > 0) Reach = std::clamp(double(Aim) / double(Made), 1.0, MaxReach);
    if (Progress) Progress->SetProgress(float(Result.CollapseCount) / float(Result.CollapseCount + Remaining - Made));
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
