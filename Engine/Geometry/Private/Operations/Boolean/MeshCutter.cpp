/*
 * Turns the intersections found between triangles into a retriangulated soup. BuildSoupCut reduces
 * all hits to distinct point keys, gives each key a node, files the keys and segments under the
 * triangles and edges they touch, and welds the nodes. One FTriangleCutter per cut triangle then
 * works in parallel, reading the shared sorted lists and writing only its own FLocalCut. Points
 * that the triangulator adds get their node numbers afterwards, in a serial pass, and a second
 * weld joins their copies before children and cut edges are written out.
 */
#include "Operations/Boolean/MeshCutter.h"

#include "Async/ParallelFor.h"
#include "Operations/Boolean/CutNodeWeld.h"
#include "Operations/Boolean/CutTriangulator.h"
#include "Operations/Boolean/ExactPredicates.h"
#include "Util/ProgressCancel.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace UE::Geometry
{
namespace
{
// Triangle leads the order, so all items of one triangle form a single run that RangeOf can find;
// A and B only settle ties.
struct FTriangleItem
{
    int32_t Triangle;
    int32_t A, B; // key indices (B = -1 for a single point)
    bool operator<(const FTriangleItem& O) const { return Triangle != O.Triangle ? Triangle < O.Triangle : (A != O.A ? A < O.A : B < O.B); }
};

// Gives the half-open index range of one id by binary search, so the list must already be sorted.
// For ids 3, 5, 5, 9, asking for 5 gives {1, 3}; asking for 7 gives {3, 3}, an empty range over
// which the callers' loops do nothing.
template <typename T> std::pair<size_t, size_t> RangeOf(const std::vector<T>& Sorted, int32_t Triangle)
{
    const auto Lo = std::lower_bound(Sorted.begin(), Sorted.end(), Triangle, [](const T& I, int32_t V) { return I.Triangle < V; });
    const auto Hi = std::upper_bound(Lo, Sorted.end(), Triangle, [](int32_t V, const T& I) { return V < I.Triangle; });
    return {size_t(Lo - Sorted.begin()), size_t(Hi - Sorted.begin())};
}

// What one cut triangle became, in its own numbering until nodes are given out.
struct FLocalCut
{
    std::vector<int32_t> LocalNodes; // node per local point; -1 for the triangulator's new points
    // Runs parallel to LocalNodes: the weights of the source's corners at each local point.
    std::vector<FVector3d> LocalBary;
    // Holds only the points whose LocalNodes entry is -1, in the same order; BuildSoupCut counts
    // back from the end of LocalNodes to match them.
    std::vector<FVector3d> NewPositions;
    FCutTriangleOutput Result;
    // Stays empty when the soup has no coplanar partners, which the child loop reads as 0.
    std::vector<uint8_t> bDuplicate; // per result triangle
    bool bFailed = false;
};

// In a self-union, a same-facing coplanar partner with a smaller id: the parts of this triangle on
// top of it are doubles.
struct FCoplanarPartner
{
    int32_t Triangle; // the larger id, which holds the doubles
    int32_t Partner;
    bool operator<(const FCoplanarPartner& O) const { return Triangle != O.Triangle ? Triangle < O.Triangle : Partner < O.Partner; }
};

// Strict test in projection: P must lie on the inner side of every edge of T. A point exactly on
// an edge gives 0 and counts as outside.
bool IsInsideCoplanar(const FVector3d& P, const FSoupTriangle& T)
{
    const FVector3d N = (T.P[1] - T.P[0]).Cross(T.P[2] - T.P[0]);
    // Dropping the axis where the normal is largest keeps the projection from collapsing to a
    // line. A normal of (0.1, -2, 0.5) gives axis 1.
    const int Axis = std::fabs(N.X) >= std::fabs(N.Y) && std::fabs(N.X) >= std::fabs(N.Z) ? 0 : (std::fabs(N.Y) >= std::fabs(N.Z) ? 1 : 2);
    // The projected triangle may run either way round; multiplying each edge test by this value
    // makes the result independent of that.
    const int Side = BooleanPredicates::Orient2DProjected(T.P[0], T.P[1], T.P[2], Axis);
    for (int32_t K = 0; K < 3; ++K)
        if (BooleanPredicates::Orient2DProjected(T.P[K], T.P[(K + 1) % 3], P, Axis) * Side <= 0) return false;
    return true;
}

// Judges each result triangle by its centre alone, which relies on the partner's borders having
// been cut into this triangle, so that no piece lies half on top. The positions are indexed by
// local point and must include the triangulator's new points.
void MarkDuplicates(const FBooleanSoup& Soup, const std::vector<FCoplanarPartner>& Partners, int32_t Triangle, FLocalCut& L,
                    const std::vector<FVector3d>& NodePositionOfLocal)
{
    L.bDuplicate.assign(L.Result.Triangles.size(), 0);
    const auto [B, E] = RangeOf(Partners, Triangle);
    for (size_t I = B; I < E; ++I)
    {
        const FSoupTriangle Partner = Soup.Triangle(Partners[I].Partner);
        for (size_t C = 0; C < L.Result.Triangles.size(); ++C)
        {
            const FIndex3i& Tri = L.Result.Triangles[C];
            const FVector3d Centre = (NodePositionOfLocal[size_t(Tri.A)] + NodePositionOfLocal[size_t(Tri.B)] + NodePositionOfLocal[size_t(Tri.C)]) / 3.0;
            if (IsInsideCoplanar(Centre, Partner)) L.bDuplicate[C] = 1;
        }
    }
}

// Ids below the vertex count are input vertices and the rest index the new positions: with 100
// vertices, node 103 reads entry 3.
FVector3d SoupNodePositionOf(const FBooleanSoup& Soup, const FSoupCut& Cut, int32_t Node)
{
    return Node < Cut.NumGlobalVertices ? Soup.VertexPosition(Node) : Cut.NewNodePositions[size_t(Node - Cut.NumGlobalVertices)];
}

// Builds the triangulator's input for one triangle. The order inside Cut matters: corners take
// local indices 0 to 2, edge points follow, then inside points and segment ends, because each
// later step looks up what the earlier ones added. The referenced vectors must outlive the cutter
// and stay unchanged while it runs.
class FTriangleCutter
{
public:
    FTriangleCutter(const FBooleanSoup& InSoup, const std::vector<FPointKey>& InKeys, const std::vector<int32_t>& InNodeOfKey,
                    const std::vector<int32_t>& InWeld, const std::vector<FVector3d>& InKeyPositions, double InSnap)
        : Soup(InSoup), Keys(InKeys), NodeOfKey(InNodeOfKey), Weld(InWeld), KeyPositions(InKeyPositions), Snap(InSnap)
    {
    }

    void Cut(int32_t Triangle, const std::vector<FTriangleItem>& EdgeItems, const std::vector<FTriangleItem>& Inner,
             const std::vector<FTriangleItem>& Segs, FLocalCut& Out)
    {
        T = Soup.Triangle(Triangle);
        SetFrame();
        // The input is a member, so points of a previous call would otherwise stay in it.
        In = FCutTriangleInput();
        In.MergeDistance = Snap;
        Out.LocalNodes.clear();
        Out.LocalBary.clear();
        Nodes = &Out.LocalNodes;
        Bary = &Out.LocalBary;
        for (int32_t C = 0; C < 3; ++C)
        {
            In.Points.push_back(Corner2D[C]);
            // Uses the welded node, not the raw vertex id, because CornerOfKey compares it with
            // NodeOfKey, which holds welded roots by now.
            Nodes->push_back(Weld[size_t(SimplexID(T.V[C]))]);
            FVector3d W(0, 0, 0);
            W[C] = 1.0;
            Bary->push_back(W);
        }
        // Must come before the inside points and segments: a segment end lying on an edge is then
        // found by its node instead of being added as an inside point.
        for (int32_t K = 0; K < 3; ++K) AddEdgePoints(K, EdgeItems);
        const auto [IB, IE] = RangeOf(Inner, Triangle);
        // Called for its side effect; a point that belongs to no segment still gets its local
        // point here.
        for (size_t I = IB; I < IE; ++I) LocalOfKey(Inner[I].A);
        const auto [SB, SE] = RangeOf(Segs, Triangle);
        for (size_t I = SB; I < SE; ++I)
        {
            const int32_t A = LocalOfKey(Segs[I].A), B = LocalOfKey(Segs[I].B);
            // After welding, both ends of a short segment can be the same local point, and no edge
            // is left to enforce.
            if (A != B) In.Segments.push_back(FIndex2i(A, B));
        }
        FCutTriangulator Triangulator;
        // A failure does not stop the cut: any triangles in Result still become children, and the
        // flag only feeds NumFailedTriangles.
        Out.bFailed = !Triangulator.Triangulate(In, Out.Result);
        Out.NewPositions.clear();
        // Appended behind the existing points in the triangulator's order, since the indices in
        // Result.Triangles are looked up directly in LocalNodes and LocalBary. The -1 marks a node
        // number still to be given.
        for (const FVector2d& P : Out.Result.NewPoints)
        {
            const FVector3d W = BaryOf2D(P);
            Out.LocalBary.push_back(W);
            Out.LocalNodes.push_back(-1);
            Out.NewPositions.push_back(T.P[0] * W.X + T.P[1] * W.Y + T.P[2] * W.Z);
        }
    }

    // Edge lists are sorted by global edge id (the Triangle field holds the edge).
    static void EdgeRange(const std::vector<FTriangleItem>& EdgeItems, int32_t Edge, size_t& B, size_t& E)
    {
        const auto R = RangeOf(EdgeItems, Edge);
        B = R.first;
        E = R.second;
    }

private:
    void SetFrame()
    {
        // Each axis is divided by its own length, never held against a fixed tolerance, so the frame
        // is the same for a triangle of any size. The second axis is E2 without its part along the
        // first (its length goes with the triangle's height, not with the cube of its size).
        const FVector3d E1 = T.P[1] - T.P[0], E2 = T.P[2] - T.P[0];
        // Needs two distinct first corners, as a zero length would spread NaN through the whole
        // frame; BuildSoupCut skips degenerate triangles before it calls Cut.
        AxisX = E1 / E1.Size();
        const FVector3d Up = E2 - AxisX * E2.Dot(AxisX);
        const double Height = Up.Size();
        // With no height the second axis is zero, all corners fall on one line, and BaryOf2D takes
        // its branch for no area.
        AxisY = Height > 0.0 ? Up / Height : FVector3d(0, 0, 0);
        // Corners (0,0,0), (4,0,0), (1,3,0) become (0,0), (4,0), (1,3). The third corner's Y is
        // the height, so the flat triangle runs counterclockwise whatever its facing in space.
        Corner2D[0] = FVector2d(0, 0);
        Corner2D[1] = FVector2d(E1.Dot(AxisX), 0);
        Corner2D[2] = FVector2d(E2.Dot(AxisX), E2.Dot(AxisY));
    }

    // Weights come from ratios of signed areas. With corners (0,0), (4,0), (1,3) and P = (2,1),
    // Area is 12, W1 = 5/12, W2 = 4/12, and the first corner gets the remaining 3/12.
    FVector3d BaryOf2D(const FVector2d& P) const
    {
        const FVector2d A = Corner2D[0], B = Corner2D[1], C = Corner2D[2];
        const double Area = (B.X - A.X) * (C.Y - A.Y) - (B.Y - A.Y) * (C.X - A.X);
        // Written as a negated comparison so that a NaN area also ends here, with equal weights
        // instead of a division.
        if (!(std::fabs(Area) > 0.0)) return FVector3d(1.0 / 3, 1.0 / 3, 1.0 / 3);
        const double W1 = ((P.X - A.X) * (C.Y - A.Y) - (P.Y - A.Y) * (C.X - A.X)) / Area;
        const double W2 = ((B.X - A.X) * (P.Y - A.Y) - (B.Y - A.Y) * (P.X - A.X)) / Area;
        return FVector3d(1.0 - W1 - W2, W1, W2);
    }

    // Returns the first local point with this node, or -1. The -1 entries of new points cannot
    // match by accident, because they are appended only after the last lookup of a cut.
    int32_t FindNode(int32_t Node) const
    {
        for (size_t I = 0; I < Nodes->size(); ++I)
            if ((*Nodes)[I] == Node) return int32_t(I);
        return -1;
    }

    // Grows the three arrays together, so one index serves them all. The caller must still list
    // the index under EdgePoints or InteriorPoints.
    int32_t AddPoint(int32_t Node, const FVector2d& P, const FVector3d& W)
    {
        In.Points.push_back(P);
        Nodes->push_back(Node);
        Bary->push_back(W);
        return int32_t(In.Points.size()) - 1;
    }

    void AddEdgePoints(int32_t K, const std::vector<FTriangleItem>& EdgeItems)
    {
        size_t B, E;
        EdgeRange(EdgeItems, SimplexID(T.E[K]), B, E);
        const int32_t KN = (K + 1) % 3;
        // Parameters run from corner K to the next one in this triangle's own order. A neighbour
        // may walk the shared edge the other way and see 0.75 where this one sees 0.25; the common
        // node ties the two together.
        const FVector3d Dir = T.P[KN] - T.P[K];
        const double L2 = Dir.SizeSquared();
        std::vector<std::pair<double, int32_t>> OnEdge;
        for (size_t I = B; I < E; ++I)
        {
            const int32_t Key = EdgeItems[I].A;
            if (CornerOfKey(Key) >= 0) continue;
            // Position along the edge as a fraction: a key at distance 1 on an edge of length 4
            // gives 4 / 16 = 0.25.
            const double Param = L2 > 0.0 ? (KeyPositions[size_t(Key)] - T.P[K]).Dot(Dir) / L2 : 0.5;
            // Rounding can put a point at or beyond an end of the edge; the clamp keeps it
            // strictly between the corners.
            OnEdge.push_back({std::clamp(Param, 1e-9, 1.0 - 1e-9), Key});
        }
        // The items arrive in key order, not in order along the edge. Equal parameters fall back
        // to the key index, which keeps the result repeatable.
        std::sort(OnEdge.begin(), OnEdge.end());
        for (const auto& [Param, Key] : OnEdge)
        {
            // Two keys welded to one node make one point; the first along the edge is used.
            if (FindNode(NodeOfKey[size_t(Key)]) >= 0) continue;
            // The weight of the opposite corner stays exactly 0, so the point never drifts off the
            // edge into the triangle.
            FVector3d W(0, 0, 0);
            W[K] = 1.0 - Param;
            W[KN] = Param;
            In.EdgePoints[K].push_back(AddPoint(NodeOfKey[size_t(Key)], Corner2D[K] * (1.0 - Param) + Corner2D[KN] * Param, W));
        }
    }

    // Welded nodes: a key point that is (or was welded onto) a corner is that corner.
    int32_t CornerOfKey(int32_t Key) const
    {
        for (int32_t C = 0; C < 3; ++C)
            if (NodeOfKey[size_t(Key)] == (*Nodes)[size_t(C)]) return C;
        return -1;
    }

    // The local point of a key, adding it as an inside point when it is not there yet.
    int32_t LocalOfKey(int32_t Key)
    {
        const int32_t Corner = CornerOfKey(Key);
        if (Corner >= 0) return Corner;
        const int32_t Existing = FindNode(NodeOfKey[size_t(Key)]);
        if (Existing >= 0) return Existing;
        // Measures the key in the triangle's frame, which drops any distance from its plane.
        const FVector3d D = KeyPositions[size_t(Key)] - T.P[0];
        FVector3d W = BaryOf2D(FVector2d(D.Dot(AxisX), D.Dot(AxisY)));
        // Keep constructed points strictly inside: rounding must not carry them over an edge.
        for (int32_t I = 0; I < 3; ++I) W[I] = std::max(W[I], 1e-12);
        // Raising a weight changes the sum, so it is brought back to 1: (-0.1, 0.5, 0.6) becomes
        // about (0, 0.455, 0.545). The flat position is then rebuilt from these weights so that
        // both agree.
        W /= (W.X + W.Y + W.Z);
        const FVector2d P = Corner2D[0] * W.X + Corner2D[1] * W.Y + Corner2D[2] * W.Z;
        const int32_t Local = AddPoint(NodeOfKey[size_t(Key)], P, W);
        In.InteriorPoints.push_back(Local);
        return Local;
    }

    const FBooleanSoup& Soup;
    const std::vector<FPointKey>& Keys;
    const std::vector<int32_t>& NodeOfKey;
    const std::vector<int32_t>& Weld;
    const std::vector<FVector3d>& KeyPositions;
    double Snap;
    FSoupTriangle T;
    FVector3d AxisX, AxisY;
    FVector2d Corner2D[3];
    FCutTriangleInput In;
    // Both point into the FLocalCut passed to Cut, so they are null before the first call and
    // valid only as long as that record lives.
    std::vector<int32_t>* Nodes = nullptr;
    std::vector<FVector3d>* Bary = nullptr;
};
} // namespace

// On cancelling it returns false with Out partly filled: the cut flags are set but there are no
// children or node roots, so Out must not be used then.
bool BuildSoupCut(const FBooleanSoup& Soup, const std::vector<FSoupIntersection>& Intersections, double SnapTolerance, FSoupCut& Out,
                  FProgressCancel* Progress)
{
    Out = FSoupCut();
    Out.NumGlobalVertices = Soup.NumGlobalVertices();
    Out.bTriangleCut.assign(size_t(Soup.NumGlobalTriangles()), 0);

    // ---- named points and their nodes --------------------------------------------------------------
    std::vector<FPointKey> Keys;
    for (const FSoupIntersection& Hit : Intersections) Keys.insert(Keys.end(), Hit.Found.Points, Hit.Found.Points + Hit.Found.NumPoints);
    std::sort(Keys.begin(), Keys.end());
    // From here on a key's index in this list stands for the key itself.
    Keys.erase(std::unique(Keys.begin(), Keys.end()), Keys.end());
    // Gives a wrong index for a key that is not in the list, so the ends of a segment must also be
    // among its hit's Points.
    auto KeyIndex = [&](FPointKey Key) { return int32_t(std::lower_bound(Keys.begin(), Keys.end(), Key) - Keys.begin()); };

    std::vector<int32_t> NodeOfKey(Keys.size());
    // Entry N is the key behind node NumGlobalVertices + N.
    std::vector<int32_t> NewKeyOfNode;
    for (size_t K = 0; K < Keys.size(); ++K)
    {
        const FSimplex S0 = KeyFirst(Keys[K]);
        if (SimplexKind(S0) == ESimplexKind::Vertex) NodeOfKey[K] = SimplexID(S0);
        else
        {
            // With 100 vertices, a key on vertex 7 gets node 7, and the first two keys without a
            // vertex get nodes 100 and 101.
            NodeOfKey[K] = Out.NumGlobalVertices + int32_t(NewKeyOfNode.size());
            NewKeyOfNode.push_back(int32_t(K));
        }
    }
    std::vector<FVector3d> KeyPositions(Keys.size());
    ParallelFor(int32_t(Keys.size()), [&](int32_t K) { KeyPositions[size_t(K)] = Soup.KeyPosition(Keys[size_t(K)]); });

    // ---- what each triangle and edge receives ------------------------------------------------------
    std::vector<FTriangleItem> Segs, Inner, EdgeItems;
    for (const FSoupIntersection& Hit : Intersections)
    {
        for (int32_t S = 0; S < Hit.Found.NumSegments; ++S)
        {
            const FTriangleIntersection::FSegment& Seg = Hit.Found.Segments[S];
            const int32_t A = KeyIndex(Seg.K0), B = KeyIndex(Seg.K1);
            // The two bits are tested separately, so one segment can go into both triangles.
            if (Seg.Target & FTriangleIntersection::IntoFirst) Segs.push_back({Hit.First, A, B});
            if (Seg.Target & FTriangleIntersection::IntoSecond) Segs.push_back({Hit.Second, A, B});
        }
    }
    for (size_t K = 0; K < Keys.size(); ++K)
    {
        // A key is filed under each of its two simplices: where an edge pierces a triangle, the
        // point goes to the edge's list and also to the triangle's inside list. A vertex needs no
        // entry, being a corner already.
        for (FSimplex S : {KeyFirst(Keys[K]), KeySecond(Keys[K])})
        {
            if (SimplexKind(S) == ESimplexKind::Triangle) Inner.push_back({SimplexID(S), int32_t(K), -1});
            else if (SimplexKind(S) == ESimplexKind::Edge) EdgeItems.push_back({SimplexID(S), int32_t(K), -1});
        }
    }
    std::vector<FCoplanarPartner> Partners;
    if (Soup.NumSides() == 1)
        for (const FSoupIntersection& Hit : Intersections)
        {
            if (!Hit.Found.bCoplanar) continue;
            const FSoupTriangle A = Soup.Triangle(Hit.First), B = Soup.Triangle(Hit.Second);
            const FVector3d NA = (A.P[1] - A.P[0]).Cross(A.P[2] - A.P[0]), NB = (B.P[1] - B.P[0]).Cross(B.P[2] - B.P[0]);
            // Only the larger id is marked, so one copy of an overlap survives. Stacked triangles
            // 5, 8 and 12 give {8, 5}, {12, 5} and {12, 8}, which leaves the sheet of 5.
            if (NA.Dot(NB) > 0.0) Partners.push_back({std::max(Hit.First, Hit.Second), std::min(Hit.First, Hit.Second)});
        }
    // RangeOf searches these lists by bisection inside the parallel loop, so they must be sorted
    // before it starts.
    std::sort(Partners.begin(), Partners.end());
    std::sort(Segs.begin(), Segs.end());
    std::sort(Inner.begin(), Inner.end());
    std::sort(EdgeItems.begin(), EdgeItems.end());

    for (const FTriangleItem& I : Segs) Out.bTriangleCut[size_t(I.Triangle)] = 1;
    for (const FTriangleItem& I : Inner) Out.bTriangleCut[size_t(I.Triangle)] = 1;
    // A point on an edge splits the triangles on both sides of it, even one that met nothing
    // itself; otherwise the split side would no longer match its neighbour. The second id is
    // negative on a border edge.
    for (const FTriangleItem& I : EdgeItems)
    {
        const int32_t Side = Soup.EdgeSide(I.Triangle);
        const FIndex2i ET = Soup.Mesh(Side).GetEdgeT(I.Triangle - Soup.EdgeOffset(Side));
        for (int32_t Tid : {ET.A, ET.B})
            if (Tid >= 0) Out.bTriangleCut[size_t(Tid + Soup.TriangleOffset(Side))] = 1;
    }
    std::vector<int32_t> CutList;
    for (size_t T = 0; T < Out.bTriangleCut.size(); ++T)
        if (Out.bTriangleCut[T]) CutList.push_back(int32_t(T));
    Out.NumCutTriangles = int32_t(CutList.size());

    // Weld before cutting, so that every triangle sees one node per point. The corners of the cut
    // triangles take part: a cut point can round onto a corner it does not name.
    std::vector<int32_t> CutCorners;
    for (int32_t T : CutList)
        for (FSimplex V : Soup.Triangle(T).V) CutCorners.push_back(SimplexID(V));
    std::vector<int32_t> Weld;
    WeldKeyNodes(Soup, Keys, NodeOfKey, NewKeyOfNode, KeyPositions, CutCorners, SnapTolerance, Weld);
    // Keys now lead straight to root nodes, which the cutter compares with the welded corners.
    for (int32_t& Node : NodeOfKey) Node = Weld[size_t(Node)];
    if (Progress && Progress->Cancelled()) return false;

    // ---- retriangulate, in parallel ----------------------------------------------------------------
    std::vector<FLocalCut> Local(CutList.size());
    // Each task writes only the slot of its own triangle in Local, which was sized beforehand, so
    // the tasks need no lock.
    ParallelFor("BooleanCutTriangles", int32_t(CutList.size()), 16, [&](int32_t I) {
        // A degenerate triangle (no area, no frame) that a neighbour's cut reaches is dropped.
        const FSoupTriangle T = Soup.Triangle(CutList[size_t(I)]);
        // The slot stays empty and yields no children, while the cut flag keeps the input triangle
        // from counting as whole.
        if (IsDegenerateTriangle(T.P[0], T.P[1], T.P[2])) return;
        FTriangleCutter Cutter(Soup, Keys, NodeOfKey, Weld, KeyPositions, SnapTolerance);
        FLocalCut& L = Local[size_t(I)];
        Cutter.Cut(CutList[size_t(I)], EdgeItems, Inner, Segs, L);
        if (Partners.empty()) return;
        std::vector<FVector3d> Positions(L.LocalBary.size());
        for (size_t P = 0; P < Positions.size(); ++P)
            Positions[P] = T.P[0] * L.LocalBary[P].X + T.P[1] * L.LocalBary[P].Y + T.P[2] * L.LocalBary[P].Z;
        MarkDuplicates(Soup, Partners, CutList[size_t(I)], L, Positions);
    }, EParallelForFlags::Unbalanced);
    if (Progress && Progress->Cancelled()) return false;

    // ---- nodes, welds and children -----------------------------------------------------------------
    for (int32_t K : NewKeyOfNode) Out.NewNodePositions.push_back(KeyPositions[size_t(K)]);
    // Runs serially in CutList order, so node numbers do not depend on how the threads were
    // scheduled.
    for (FLocalCut& L : Local)
        for (size_t P = 0; P < L.LocalNodes.size(); ++P)
            if (L.LocalNodes[P] < 0)
            {
                L.LocalNodes[P] = Out.NumNodes();
                // New points sit at the end of LocalNodes: with 8 local points of which 2 are new,
                // P = 6 reads entry 0 and P = 7 reads entry 1.
                Out.NewNodePositions.push_back(L.NewPositions[P - (L.LocalNodes.size() - L.NewPositions.size())]);
            }
    Out.NodeRoot = Weld;
    for (int32_t N = int32_t(Weld.size()); N < Out.NumNodes(); ++N) Out.NodeRoot.push_back(N);
    // True only when some triangulation added points of its own; otherwise the first weld is
    // already final.
    if (Out.NumNodes() > int32_t(Weld.size()))
    {
        // Where three surfaces meet, each triangle finds the crossing on its own: weld those copies
        // together and onto the named points they fall on.
        std::vector<int32_t> Candidates(NodeOfKey.begin(), NodeOfKey.end());
        for (int32_t N = int32_t(Weld.size()); N < Out.NumNodes(); ++N) Candidates.push_back(N);
        std::sort(Candidates.begin(), Candidates.end());
        Candidates.erase(std::unique(Candidates.begin(), Candidates.end()), Candidates.end());
        WeldByPosition(Candidates, [&](int32_t Node) { return SoupNodePositionOf(Soup, Out, Node); }, SnapTolerance, Out.NodeRoot);
    }

    // Children are built only now because their nodes must be the roots of the second weld; taken
    // earlier, copies of one crossing would remain separate nodes.
    for (size_t I = 0; I < CutList.size(); ++I)
    {
        const FLocalCut& L = Local[I];
        Out.NumFailedTriangles += L.bFailed;
        for (size_t K = 0; K < L.Result.Triangles.size(); ++K)
        {
            const FIndex3i& Tri = L.Result.Triangles[K];
            FCutChild Child;
            Child.Source = CutList[I];
            for (int32_t C = 0; C < 3; ++C)
            {
                Child.Nodes[C] = Out.Root(L.LocalNodes[size_t(Tri[C])]);
                Child.Bary[C] = L.LocalBary[size_t(Tri[C])];
            }
            // Welding can pull two corners onto one node, which leaves a triangle without area.
            if (Child.Nodes.A == Child.Nodes.B || Child.Nodes.B == Child.Nodes.C || Child.Nodes.C == Child.Nodes.A) continue;
            Out.Children.push_back(Child);
            // Pushed after the collapse test, together with the child, so that both arrays keep
            // the same indices.
            Out.bChildDuplicate.push_back(K < L.bDuplicate.size() ? L.bDuplicate[K] : 0);
        }
        // Stored by root node, since BuildSoupPieces looks edges up that way.
        for (const FIndex2i& E : L.Result.SegmentEdges)
            Out.CutEdges.insert(FSoupCut::EdgeKey(Out.Root(L.LocalNodes[size_t(E.A)]), Out.Root(L.LocalNodes[size_t(E.B)])));
    }
    return true;
}
} // namespace UE::Geometry
