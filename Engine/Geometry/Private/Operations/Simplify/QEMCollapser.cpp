// The simplifier's collapse loop (see QEMCollapser.h); the block rounds on all threads are in
// QEMCollapserBlocks.cpp.
#include "QEMCollapser.h"

#include "Async/ParallelFor.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace UE::Geometry
{
namespace
{
// Simplifies the work mesh by greedy edge collapses, cheapest first, until a target or limit stops
// it. Vertex states are computed before the queue, whose costs read them. Each popped entry is
// checked for staleness, costed again and tested without changing the mesh; a collapse that passes
// is then applied. Applying it raises the remaining vertex's stamp, which outdates its old
// entries, and queues its edges anew. The test leaves neighbour lists, surviving triangles and
// element maps in members that the apply step reads, so the two must run back to back.
constexpr int32_t CancelCheckInterval = 4096;

// List is sorted.
bool Contains(const std::vector<int32_t>& List, int32_t Value) { return std::binary_search(List.begin(), List.end(), Value); }
} // namespace

FQEMCollapser::FQEMCollapser(FSimplifyWorkMesh& InWork, const FQEMSimplificationOptions& InOptions, FDeviationBound* InBound)
    : Work(InWork), Options(InOptions), Bound(InBound), States(OwnStates)
{
}

// This form works on one block: the states are shared with the other collapsers, and new triangle
// lists must fit between PoolStart and InPoolEnd. The live counts are private copies, and no
// distance bound is set. ElementMaps is sized here because InitialiseStates, which does it
// otherwise, would also reset the shared states.
FQEMCollapser::FQEMCollapser(FSimplifyWorkMesh& InWork, const FQEMSimplificationOptions& InOptions, std::vector<FVertexState>& SharedStates,
                             const std::vector<int32_t>& InOwner, int32_t InBlock, int64_t PoolStart, int64_t InPoolEnd)
    : Work(InWork), Options(InOptions), States(SharedStates), Owner(&InOwner), Block(InBlock), PoolCursor(PoolStart), PoolEnd(InPoolEnd),
      LiveTriangles(InWork.LiveTriangles), LiveVertices(InWork.LiveVertices)
{
    ElementMaps.assign(Work.Overlays.size(), {});
}

// The states come first, since costing an edge reads the quadrics and kinds of both ends. The null
// candidate list makes each index stand for the vertex itself.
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

    // One byte per triangle corner, where slot T * 3 + J describes the edge from corner J to the
    // next. The threads write separate bytes, and the loop must finish before the quadrics below
    // read the flags of several triangles.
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
    // Each iteration fills one vertex's state and reads only the mesh and the finished flags, so
    // the order of vertices does not matter. The scratch vector is kept per thread to save an
    // allocation per vertex.
    ParallelFor("SimplifyClassifyVertices", NumV, 1024, [&](int32_t V) {
        thread_local std::vector<int64_t> LocalScratch;
        FVertexState& State = States[size_t(V)];
        ComputeVertexQuadric(Work, FeatureCorner, Options.FeatureEdgeWeight, V, State.Quadric, State.Weight);
        State.Kind = ClassifyVertex(Work, V, Options.bLockBoundaryVertices, LocalScratch);
    });
    ElementMaps.assign(Work.Overlays.size(), {});
}

// Fills the queue in two parallel passes: the first counts the edges of each candidate, the second
// writes entries into slots reserved by those counts. Both passes must apply the same Queues test
// to an unchanged mesh, or the slots would no longer match.
void FQEMCollapser::BuildQueue(int32_t NumCandidates, const int32_t* Candidates, const std::vector<uint8_t>* Seeds)
{
    const auto VertexAt = [Candidates](int32_t I) { return Candidates ? Candidates[size_t(I)] : I; };
    // Each edge once: from its lower end, or from its seed end when only one end is a seed.
    const auto Queues = [Seeds](int32_t V, int32_t W) { return W > V || (Seeds && !(*Seeds)[size_t(W)]); };
    std::vector<int32_t> EdgeCounts(size_t(NumCandidates) + 1, 0);
    ParallelFor("SimplifyCountEdges", NumCandidates, 1024, [&](int32_t I) {
        thread_local std::vector<int32_t> LocalNeighbours;
        const int32_t V = VertexAt(I);
        CollectNeighbours(Work, V, LocalNeighbours);
        int32_t Count = 0;
        for (const int32_t W : LocalNeighbours) Count += Queues(V, W) ? 1 : 0;
        EdgeCounts[size_t(I) + 1] = Count;
    });
    // The running sum turns counts into start slots: counts 3, 0, 2 give 0, 3, 3, 5, so the third
    // candidate writes slots 3 and 4 and the array holds 5 entries.
    for (int32_t I = 0; I < NumCandidates; ++I) EdgeCounts[size_t(I) + 1] += EdgeCounts[size_t(I)];
    std::vector<FCollapseEntry> Entries(static_cast<size_t>(EdgeCounts[size_t(NumCandidates)]));
    ParallelFor("SimplifyInitialCosts", NumCandidates, 256, [&](int32_t I) {
        thread_local std::vector<int32_t> LocalNeighbours;
        const int32_t V = VertexAt(I);
        CollectNeighbours(Work, V, LocalNeighbours);
        size_t Slot = size_t(EdgeCounts[size_t(I)]);
        for (const int32_t W : LocalNeighbours)
        {
            if (!Queues(V, W)) continue;
            const FCollapseChoice Choice = Evaluate(V, W);
            // The slot was reserved before the edge was costed, so an edge that cannot collapse
            // still fills it, with an infinite cost that the sweep below removes.
            Entries[Slot++] = FCollapseEntry{Choice.bValid ? float(Choice.Cost) : std::numeric_limits<float>::infinity(), V, W,
                                             Choice.bValid ? States[size_t(V)].Stamp + States[size_t(W)].Stamp : 0u};
        }
    });
    // Edges that cannot collapse now come back when a collapse next to them queues them again.
    Entries.erase(std::remove_if(Entries.begin(), Entries.end(), [](const FCollapseEntry& E) { return !std::isfinite(E.Cost); }), Entries.end());
    Queue.Build(std::move(Entries));
}

// Stamps are raised by increments, so a change at one end cannot be cancelled by the other: an
// entry made at 2 + 3 = 5 no longer matches once either stamp rises. Comparing the sum saves
// storing two stamps per entry.
bool FQEMCollapser::IsStale(const FCollapseEntry& Entry) const
{
    const FVertexState& A = States[size_t(Entry.A)];
    const FVertexState& B = States[size_t(Entry.B)];
    return !A.bAlive || !B.bAlive || Entry.Stamp != A.Stamp + B.Stamp;
}

// The stamps are read now, so a caller that changes a vertex must raise its stamp before queuing
// its edges, or the new entry would be stale at once.
void FQEMCollapser::PushEdge(int32_t A, int32_t B)
{
    const FCollapseChoice Choice = Evaluate(A, B);
    if (!Choice.bValid) return;
    Queue.Push(FCollapseEntry{float(Choice.Cost), A, B, States[size_t(A)].Stamp + States[size_t(B)].Stamp});
}

double FQEMCollapser::CostAt(const FQuadricErrord& Q, double Weight, const FVector3d& P) const
{
    // Dividing by the weight makes the cost a weighted mean of squared distances. Rounding can
    // push the quadric slightly below zero, hence the clamp, and the smallest positive double
    // stands in for a zero weight.
    return std::max(0.0, Q.Evaluate(P)) / std::max(Weight, std::numeric_limits<double>::min());
}

// Picks the cheapest permitted direction and position for an edge, or returns an invalid choice.
// It changes nothing, which lets BuildQueue call it from several threads. On equal cost the
// candidate considered first wins.
FCollapseChoice FQEMCollapser::Evaluate(int32_t A, int32_t B) const
{
    FCollapseChoice Best;
    if (!Movable(A) || !Movable(B)) return Best;
    const FVertexState& SA = States[size_t(A)];
    const FVertexState& SB = States[size_t(B)];
    const EVertexKind KA = SA.Kind, KB = SB.Kind;
    if (KA == EVertexKind::Locked && KB == EVertexKind::Locked) return Best;
    bool bFeatureEdge = false;
    // The triangle lookup is needed only when a Feature vertex takes part, since a Free vertex may
    // leave along any edge and a Locked one never leaves.
    if (KA == EVertexKind::Feature || KB == EVertexKind::Feature)
    {
        const FEdgeTriangles EdgeTris = FindEdgeTriangles(Work, A, B);
        if (EdgeTris.Count == 0 || EdgeTris.Count > 2) return Best;
        bFeatureEdge = IsFeatureEdge(Work, A, B, EdgeTris);
    }
    // These flags say which end may disappear. A Feature vertex can collapse onto a Locked one
    // along a feature edge, but the Locked one cannot go the other way.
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
    // A new position moves the remaining vertex as well, so it is tried only when both ends are
    // Free.
    if (Options.bOptimalPlacement && KA == EVertexKind::Free && KB == EVertexKind::Free)
    {
        const FVector3d Edge = PA - PB;
        const double EdgeLenSq = Edge.SquaredLength();
        FVector3d Optimal;
        // A minimiser far from the edge comes from nearly parallel planes: the midpoint is safer then.
        if (!Q.SolveMinimum(Optimal) || (Optimal - (PA + PB) * 0.5).SquaredLength() > EdgeLenSq) Optimal = (PA + PB) * 0.5;
        // T runs from 0 at B to 1 at A, matching a collapse of A into B: the midpoint gives 0.5,
        // and attribute values are later blended by the same share.
        const double T = EdgeLenSq > 0 ? std::clamp(((Optimal - PB) | Edge) / EdgeLenSq, 0.0, 1.0) : 0.0;
        Consider(A, B, Optimal, T);
    }
    return Best;
}

// Works out, per overlay, which element of To replaces each element of From, using the triangles
// along the edge, where both appear in one triangle. It needs SurvivingFrom to be complete and
// returns false if a kept seam would be broken.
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

// Runs the topology, orientation, attribute, distance and pool tests, and changes the mesh only
// after the last one passes. A false result thus leaves the mesh as it was, though the scratch
// members have been overwritten.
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
        // A common neighbour that is not across an edge triangle means a ring of three edges
        // without a face, and collapsing would pinch the surface there.
        if (W != Opposite[0] && W != Opposite[1]) return false;
        ++Shared;
    }
    // An interior edge needs two different shared neighbours. If both its triangles have the same
    // opposite vertex, Shared is 1 against a count of 2, and the collapse is refused.
    if (Shared != EdgeTris.Count) return false;
    // A border triangle whose other two edges are border edges too would vanish with its corner.
    if (EdgeTris.Count == 1 && FindEdgeTrianglesAt(Work, From, Opposite[0]).Count == 1 && FindEdgeTrianglesAt(Work, To, Opposite[0]).Count == 1) return false;

    SurvivingFrom.clear();
    for (const int32_t* It = Work.ListBegin(From); It != Work.ListEnd(From); ++It)
    {
        const int32_t T = *It;
        // On a border edge the second entry of T is -1, which matches no triangle.
        if (!Work.IsLive(T) || T == EdgeTris.T[0] || T == EdgeTris.T[1]) continue;
        const FIndex3i& Tri = Work.Triangles[size_t(T)];
        int32_t OppositeCorners = 0;
        for (int32_t J = 0; J < 3; ++J) OppositeCorners += (Tri[J] == Opposite[0] || Tri[J] == Opposite[1]) ? 1 : 0;
        // Both other corners across the edge: the triangle would land on one of To's (a tetrahedron folding).
        if (OppositeCorners == 2) return false;
        if (!KeepsOrientation(Work, T, Work.CornerOf(T, From), Choice.Position, Options.MinNormalDot)) return false;
        SurvivingFrom.push_back(T);
    }
    // To's own triangles change shape only if To moves. Collapsing onto To uses its stored
    // position unchanged, so the exact comparison recognises that case.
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
    // SurvivingFrom and EdgeTris describe the mesh after the collapse, which is not yet applied,
    // so the bound can judge it while refusal is still possible.
    if (Bound && !Bound->Allows(Work, From, To, Choice.Position, SurvivingFrom, EdgeTris.T)) return false;
    // To's stored count may include dead triangles, so this is an upper limit on the new list.
    // With the cursor at 100, a count of 6 and 4 survivors, an end of 109 refuses the collapse;
    // bPoolFull then stops the loop.
    if (PoolEnd >= 0 && PoolCursor + Work.Lists[size_t(To)].Count + int64_t(SurvivingFrom.size()) > PoolEnd)
    {
        bPoolFull = true;
        return false;
    }
    ApplyCollapse(Choice, EdgeTris);
    return true;
}

// Carries out a collapse that TryCollapse has accepted. Attributes are rewritten first, while the
// triangles still name From and its corners can be found; then come the mesh and its lists, then
// the kinds, and last the new queue entries, whose costs depend on all of these.
void FQEMCollapser::ApplyCollapse(const FCollapseChoice& Choice, const FEdgeTriangles& EdgeTris)
{
    const int32_t From = Choice.From, To = Choice.To;
    // Taken before To's position is overwritten below, after which the comparison would always say
    // unmoved.
    const bool bMoved = Choice.Position != Work.Positions[size_t(To)];
    for (size_t K = 0; K < Work.Overlays.size(); ++K)
    {
        FSimplifyOverlay& Overlay = Work.Overlays[K];
        const std::vector<FElementPair>& Map = ElementMaps[K];
        for (const int32_t T : SurvivingFrom)
        {
            int32_t& Element = Overlay.Corners[size_t(T) * 3 + size_t(Work.CornerOf(T, From))];
            const auto Found = std::find_if(Map.begin(), Map.end(), [Element](const FElementPair& P) { return P.FromElement == Element; });
            // An element without a pairing takes the first one's target. The map cannot be empty
            // here, because the edge has at least one triangle.
            Element = Found != Map.end() ? Found->ToElement : Map.front().ToElement;
        }
        // When To stays in place its attribute values stay as well, and only the element IDs of
        // From's corners change.
        if (!bMoved || Choice.LerpT <= 0.0) continue;
        for (const FElementPair& Pair : Map)
        {
            if (Pair.FromElement < 0 || Pair.ToElement < 0 || Pair.FromElement == Pair.ToElement) continue;
            float* To3 = &Overlay.Values[size_t(Pair.ToElement) * size_t(Overlay.ElementSize)];
            const float* From3 = &Overlay.Values[size_t(Pair.FromElement) * size_t(Overlay.ElementSize)];
            double LengthSq = 0;
            for (int32_t C = 0; C < Overlay.ElementSize; ++C)
            {
                // Moves To's value towards From's by LerpT: 2 and 4 with LerpT 0.25 give 2.5.
                To3[C] = float(double(To3[C]) + (double(From3[C]) - double(To3[C])) * Choice.LerpT);
                LengthSq += double(To3[C]) * double(To3[C]);
            }
            // Blending two unit vectors shortens them unless they are equal, so the length is
            // restored; a zero result has no direction and is left alone.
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
        // The opposite corners' lists still name the dead triangle, which is why list walks test
        // IsLive.
        Work.Kill(T);
        --LiveTriangles;
    }
    for (const int32_t T : SurvivingFrom)
    {
        FIndex3i& Tri = Work.Triangles[size_t(T)];
        Tri[Work.CornerOf(T, From)] = To;
    }
    Work.Positions[size_t(To)] = Choice.Position;
    // The merged vertex keeps the sums, so later costs still measure distance to the planes From
    // stood for.
    States[size_t(To)].Quadric += States[size_t(From)].Quadric;
    States[size_t(To)].Weight += States[size_t(From)].Weight;

    // To's list becomes its live triangles plus From's survivors, written at the end of the pool.
    NewList.clear();
    // The edge triangles were killed above, so the live test drops them from To's list along with
    // older dead entries.
    for (const int32_t* It = Work.ListBegin(To); It != Work.ListEnd(To); ++It)
        if (Work.IsLive(*It)) NewList.push_back(*It);
    NewList.insert(NewList.end(), SurvivingFrom.begin(), SurvivingFrom.end());
    if (PoolEnd < 0)
    {
        // The start must be read before the insert makes the pool longer. To's old range is simply
        // no longer referenced.
        Work.Lists[size_t(To)].Start = int32_t(Work.ListPool.size());
        Work.ListPool.insert(Work.ListPool.end(), NewList.begin(), NewList.end());
    }
    else
    {
        // A block writes inside its reserved range and never resizes the pool, so other blocks'
        // pointers into it stay valid.
        Work.Lists[size_t(To)].Start = int32_t(PoolCursor);
        std::copy(NewList.begin(), NewList.end(), Work.ListPool.begin() + PoolCursor);
        PoolCursor += int64_t(NewList.size());
    }
    Work.Lists[size_t(To)].Count = int32_t(NewList.size());
    Work.Lists[size_t(From)].Count = 0;
    States[size_t(From)].bAlive = false;
    if (Bound) Bound->Join(From, To);
    --LiveVertices;

    // Raised before the edges are queued again at the end: old entries at To become stale, and the
    // new ones carry the current stamp.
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
        // An opposite corner has lost triangles, so one that is not Free may have changed kind or
        // have none left.
        for (const int32_t O : Opposite)
            if (O >= 0 && States[size_t(O)].Kind != EVertexKind::Free) UpdateKind(O);
    }
    // To's neighbours now: both rings joined, without the two ends.
    UpdateNeighbours.clear();
    // Both lists were gathered before the collapse and are sorted, as set_union requires.
    // UpdateKind collects into a separate vector, so they are still intact here.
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

// Reclassifies a vertex whose triangles changed. One with no live triangle left is retired, and
// the alive flag keeps it from being counted twice. If the kind differs, the stamp rises and the
// edges are queued again, because the kind decides which collapses are allowed.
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

// Prepares the states and queue, then collapses with no cap on the number. The live counts are
// written back even after a cancellation part-way, as the mesh has already changed by then.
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

// Pops entries until either target is met, a limit is hit or the queue runs dry. True means it was
// not cancelled, not that a target was reached. Result is added to, not reset, so several calls
// can share it.
bool FQEMCollapser::Collapse(int32_t TargetTriangles, int32_t TargetVertices, int32_t MaxCollapses, double MaxErrorSquared, FProgressCancel* Progress,
                             FQEMSimplificationResult& Result)
{
    const int32_t StartTriangles = LiveTriangles;
    int64_t Pops = 0;
    int32_t Made = 0;
    while (!Queue.IsEmpty() && LiveTriangles > TargetTriangles && LiveVertices > TargetVertices && Made < MaxCollapses && !bPoolFull)
    {
        // Stale and refused entries count as pops, so cancellation is noticed even during a long
        // run without a collapse.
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
        // The heap gives the cheapest entry first, so the rest cost at least as much and the loop
        // can end. A limit of 0 or less means no limit.
        if (MaxErrorSquared > 0 && Entry.Cost > MaxErrorSquared) break;
        if (IsStale(Entry)) continue;
        const FCollapseChoice Choice = Evaluate(Entry.A, Entry.B);
        if (!Choice.bValid) continue;
        // Comparing as floats matters: the stored cost was rounded, so an unchanged cost must be
        // rounded the same way, or it could look higher and be queued again without end.
        if (float(Choice.Cost) > Entry.Cost)
        {
            // The kinds around the edge changed since the entry was made: queue it at its true cost.
            Queue.Push(FCollapseEntry{float(Choice.Cost), Entry.A, Entry.B, Entry.Stamp});
            continue;
        }
        // The stored float can round down to the limit while the exact cost is just above it, so
        // the double is tested too.
        if (MaxErrorSquared > 0 && Choice.Cost > MaxErrorSquared) continue;
        // A refused edge is dropped, not queued again; it returns when a change at one of its ends
        // queues it anew.
        if (!TryCollapse(Choice)) continue;
        ++Made;
        ++Result.CollapseCount;
        // Costs are squared distances, so the root gives the reported error in the mesh's own
        // length unit.
        Result.MaxCollapseError = std::max(Result.MaxCollapseError, std::sqrt(Choice.Cost));
    }
    return true;
}
} // namespace UE::Geometry
