/*
 * Groups the triangles of the cut soup into connected pieces and measures the winding number just
 * in front of and just behind each one. BuildSoupPieces must run before ClassifySoupPieces, which
 * reads the piece numbers and sides it assigns. Both share one numbering, with global input
 * triangles first and the children of the cut after them. A single sample triangle speaks for its
 * whole piece, which rests on pieces ending at the cut edges.
 */
#include "Operations/Boolean/PieceClassifier.h"

#include "Async/ParallelFor.h"
#include "Spatial/DynamicMeshAABBTree3.h"
#include "Spatial/FastWindingTree.h"

#include <atomic>
#include <cmath>
#include <unordered_map>

namespace UE::Geometry
{
namespace
{
// A union-find that many threads may join into at once: a set's root is always its smallest member,
// linked by compare-and-swap, so the sets (and their roots) do not depend on the order of the joins.
class FConcurrentUnionFind
{
public:
    explicit FConcurrentUnionFind(int32_t N) : Parent(size_t(N))
    {
        for (int32_t I = 0; I < N; ++I) Parent[size_t(I)].store(I, std::memory_order_relaxed);
    }
    // A parent is never larger than its child, so the walk goes steadily down and ends even while
    // other threads are linking. The root may be out of date on return; Union guards against that.
    int32_t Find(int32_t X) const
    {
        int32_t P = Parent[size_t(X)].load(std::memory_order_relaxed);
        while (P != X)
        {
            X = P;
            P = Parent[size_t(X)].load(std::memory_order_relaxed);
        }
        return X;
    }
    void Union(int32_t A, int32_t B)
    {
        for (;;)
        {
            A = Find(A);
            B = Find(B);
            if (A == B) return;
            if (A < B) std::swap(A, B);
            int32_t Expected = A;
            // Succeeds only while A is still a root. If another thread linked it first, or the
            // weak exchange fails for no reason, the loop looks up both roots again. Joining roots
            // 7 and 3 makes 3 the parent of 7.
            if (Parent[size_t(A)].compare_exchange_weak(Expected, B, std::memory_order_relaxed)) return;
        }
    }

private:
    std::vector<std::atomic<int32_t>> Parent;
};

// True for an input triangle that exists and was left whole; a cut one is represented by its
// children instead.
bool IsLiveInput(const FBooleanSoup& Soup, const FSoupCut& Cut, int32_t Global)
{
    const int32_t Side = Soup.TriangleSide(Global);
    return !Cut.bTriangleCut[size_t(Global)] && Soup.Mesh(Side).IsTriangle(Global - Soup.TriangleOffset(Side));
}

int32_t SoupTriangleSide(const FBooleanSoup& Soup, const FSoupCut& Cut, int32_t I, int32_t NumGlobal)
{
    return Soup.TriangleSide(I < NumGlobal ? I : Cut.Children[size_t(I - NumGlobal)].Source);
}
} // namespace

FVector3d SoupNodePosition(const FBooleanSoup& Soup, const FSoupCut& Cut, int32_t Node)
{
    return Node < Cut.NumGlobalVertices ? Soup.VertexPosition(Node) : Cut.NewNodePositions[size_t(Node - Cut.NumGlobalVertices)];
}

// Takes an index in the shared numbering and returns welded roots for both kinds of triangle, so
// an edge between a child and an uncut neighbour has the same key from either side. An input index
// must belong to an existing triangle.
FIndex3i SoupTriangleNodes(const FBooleanSoup& Soup, const FSoupCut& Cut, int32_t I)
{
    const int32_t NumGlobal = Soup.NumGlobalTriangles();
    if (I >= NumGlobal) return Cut.Children[size_t(I - NumGlobal)].Nodes;
    const int32_t Side = Soup.TriangleSide(I);
    const FIndex3i T = Soup.Mesh(Side).GetTriangle(I - Soup.TriangleOffset(Side));
    const int32_t Offset = Soup.VertexOffset(Side);
    return FIndex3i(Cut.Root(T.A + Offset), Cut.Root(T.B + Offset), Cut.Root(T.C + Offset));
}

void BuildSoupPieces(const FBooleanSoup& Soup, const FSoupCut& Cut, FSoupPieces& Out)
{
    const int32_t NumGlobal = Soup.NumGlobalTriangles();
    const int32_t Total = NumGlobal + int32_t(Cut.Children.size());
    Out.NumGlobalTriangles = NumGlobal;
    FConcurrentUnionFind Sets(Total);

    // Uncut neighbours join through the input adjacency, in parallel; only triangles next to cuts
    // need edge hashing.
    constexpr int32_t Block = 4096;
    const int32_t NumBlocks = (NumGlobal + Block - 1) / Block;
    std::vector<std::vector<int32_t>> NearCutPerBlock{size_t(NumBlocks)};
    ParallelFor("BooleanPieces", NumBlocks, 1, [&](int32_t B) {
        const int32_t End = std::min(NumGlobal, (B + 1) * Block);
        for (int32_t G = B * Block; G < End; ++G)
        {
            if (!IsLiveInput(Soup, Cut, G)) continue;
            const int32_t Side = Soup.TriangleSide(G);
            const FIndex3i Nbrs = Soup.Mesh(Side).GetTriNeighbourTris(G - Soup.TriangleOffset(Side));
            bool bNearCut = false;
            for (int32_t K = 0; K < 3; ++K)
            {
                if (Nbrs[K] < 0) continue;
                const int32_t N = Nbrs[K] + Soup.TriangleOffset(Side);
                // Both triangles of a pair see each other, so the join is made once, from the
                // smaller id. A cut neighbour is gone, and its place along the edge is found later
                // by hashing.
                if (Cut.bTriangleCut[size_t(N)]) bNearCut = true;
                else if (N > G) Sets.Union(G, N);
            }
            if (bNearCut) NearCutPerBlock[size_t(B)].push_back(G);
        }
    });
    std::vector<int32_t> NearCut;
    for (const auto& List : NearCutPerBlock) NearCut.insert(NearCut.end(), List.begin(), List.end());
    std::unordered_map<uint64_t, int32_t> FirstOnEdge;
    // Three edges per triangle is the most that can be inserted, so the map does not rehash while
    // it fills.
    FirstOnEdge.reserve((Cut.Children.size() + NearCut.size()) * 3);
    auto JoinAcross = [&](int32_t I) {
        const FIndex3i N = SoupTriangleNodes(Soup, Cut, I);
        const int32_t Side = SoupTriangleSide(Soup, Cut, I, NumGlobal);
        for (int32_t K = 0; K < 3; ++K)
        {
            const uint64_t Key = FSoupCut::EdgeKey(N[K], N[(K + 1) % 3]);
            // This is what separates pieces: nothing is joined across a cut edge.
            if (Cut.CutEdges.count(Key)) continue;
            const auto [It, bNew] = FirstOnEdge.emplace(Key, I);
            // The first triangle seen on an edge stays in the map and later ones join it.
            // Triangles of different meshes stay apart even where welding gave them a common edge.
            if (!bNew && SoupTriangleSide(Soup, Cut, It->second, NumGlobal) == Side) Sets.Union(It->second, I);
        }
    };
    for (int32_t G : NearCut) JoinAcross(G);
    for (int32_t C = 0; C < int32_t(Cut.Children.size()); ++C) JoinAcross(NumGlobal + C);

    Out.PieceOfTriangle.assign(size_t(Total), -1);
    // Maps a set's root to its piece number. Numbers are given in order of first appearance, so
    // roots 0, 4 and 9 become pieces 0, 1 and 2.
    std::vector<int32_t> PieceOfRoot(size_t(Total), -1);
    Out.PieceSide.clear();
    for (int32_t I = 0; I < Total; ++I)
    {
        // Cut and unused input triangles keep -1, which later loops take as belonging to no piece.
        if (I < NumGlobal && !IsLiveInput(Soup, Cut, I)) continue;
        const int32_t Root = Sets.Find(I);
        if (PieceOfRoot[size_t(Root)] < 0)
        {
            PieceOfRoot[size_t(Root)] = int32_t(Out.PieceSide.size());
            Out.PieceSide.push_back(SoupTriangleSide(Soup, Cut, I, NumGlobal));
        }
        Out.PieceOfTriangle[size_t(I)] = PieceOfRoot[size_t(Root)];
    }
    Out.NumPieces = int32_t(Out.PieceSide.size());
}

namespace
{
// Counts points, not pieces: each asking piece brings two, so up to 128 pieces are measured
// exactly.
constexpr int32_t MaxExactQueries = 256;
constexpr int32_t TrianglesPerBlock = 2048;

// Sample points of the pieces: centre of the chosen triangle moved a little along its normal.
void SamplePoints(const FBooleanSoup& Soup, const FSoupCut& Cut, FSoupPieces& Pieces, std::vector<FVector3d>& Front,
                  std::vector<FVector3d>& Back, std::vector<uint8_t>& bValid)
{
    // The sample triangle of a piece: its largest, and one away from the cut when there is one.
    std::vector<double> Score(size_t(Pieces.SoupTriangleCount()), -1.0);
    ParallelFor("BooleanSampleScores", Pieces.SoupTriangleCount(), 4096, [&](int32_t I) {
        if (Pieces.PieceOfTriangle[size_t(I)] < 0) return;
        const FIndex3i N = SoupTriangleNodes(Soup, Cut, I);
        const FVector3d A = SoupNodePosition(Soup, Cut, N.A), B = SoupNodePosition(Soup, Cut, N.B), C = SoupNodePosition(Soup, Cut, N.C);
        const double Area = 0.5 * (B - A).Cross(C - A).Size();
        // A child must have more than four times the area to win over an uncut triangle: a child
        // of area 3 scores 0.75 and loses to an input triangle of area 1.
        Score[size_t(I)] = I < Pieces.NumGlobalTriangles ? Area : 0.25 * Area;
    });
    std::vector<double> BestScore(size_t(Pieces.NumPieces), -1.0);
    std::vector<int32_t> Sample(size_t(Pieces.NumPieces), -1);
    for (int32_t I = 0; I < Pieces.SoupTriangleCount(); ++I)
    {
        const int32_t P = Pieces.PieceOfTriangle[size_t(I)];
        // Scores start at -1, so even a triangle without area can be the sample. On a tie the
        // lower index stays.
        if (P >= 0 && Score[size_t(I)] > BestScore[size_t(P)])
        {
            BestScore[size_t(P)] = Score[size_t(I)];
            Sample[size_t(P)] = I;
        }
    }
    Pieces.bDuplicate.assign(size_t(Pieces.NumPieces), 0);
    for (int32_t P = 0; P < Pieces.NumPieces; ++P)
    {
        const int32_t I = Sample[size_t(P)];
        // The sample's flag is taken for the whole piece; a piece sampled on an uncut triangle is
        // never a duplicate.
        if (I >= Pieces.NumGlobalTriangles) Pieces.bDuplicate[size_t(P)] = Cut.bChildDuplicate[size_t(I - Pieces.NumGlobalTriangles)];
    }
    Front.assign(size_t(Pieces.NumPieces), FVector3d(0, 0, 0));
    Back.assign(size_t(Pieces.NumPieces), FVector3d(0, 0, 0));
    bValid.assign(size_t(Pieces.NumPieces), 0);
    for (int32_t P = 0; P < Pieces.NumPieces; ++P)
    {
        const int32_t I = Sample[size_t(P)];
        if (I < 0) continue;
        const FIndex3i N = SoupTriangleNodes(Soup, Cut, I);
        const FVector3d A = SoupNodePosition(Soup, Cut, N.A), B = SoupNodePosition(Soup, Cut, N.B), C = SoupNodePosition(Soup, Cut, N.C);
        // The mesh's own facing: normal = (C - A) x (B - A).
        const FVector3d Cross = (C - A).Cross(B - A);
        const double TwiceArea = Cross.Size();
        // A sample without area has no normal to step along, so the piece stays invalid and both
        // its winding numbers remain 0.
        if (!(TwiceArea > 0.0)) continue;
        const FVector3d Normal = Cross / TwiceArea;
        const FVector3d Centroid = (A + B + C) / 3.0;
        // Twice the area over the longest edge is the triangle's smallest height. Legs of 3 and 4
        // give 12 / 5 = 2.4, and so an offset of 0.0024 unless the rounding term is larger.
        const double MaxEdge = std::max({(B - A).Size(), (C - B).Size(), (A - C).Size()});
        // Small against the triangle (other surfaces meet it only at its border), large against rounding.
        const double Offset = std::max(1e-3 * TwiceArea / MaxEdge, 1e-9 * (Centroid.GetAbsMax() + MaxEdge));
        Front[size_t(P)] = Centroid + Normal * Offset;
        Back[size_t(P)] = Centroid - Normal * Offset;
        bValid[size_t(P)] = 1;
    }
}

// Exact winding numbers of Mesh at Points, summed in parallel over blocks of triangles.
void ExactWindingNumbers(const FDynamicMesh3& Mesh, const std::vector<FVector3d>& Points, std::vector<double>& Out)
{
    const int32_t NumBlocks = (Mesh.MaxTriangleID() + TrianglesPerBlock - 1) / TrianglesPerBlock;
    // One row of sums per block, one column per point, so blocks never write to the same entry:
    // with 3 points, block 2 starts at entry 6. Adding the rows serially afterwards keeps the
    // floating-point result the same on every run.
    std::vector<double> Partial(size_t(NumBlocks) * Points.size(), 0.0);
    ParallelFor("BooleanExactWinding", NumBlocks, 1, [&](int32_t Block) {
        double* Sums = Partial.data() + size_t(Block) * Points.size();
        const int32_t End = std::min(Mesh.MaxTriangleID(), (Block + 1) * TrianglesPerBlock);
        for (int32_t T = Block * TrianglesPerBlock; T < End; ++T)
        {
            if (!Mesh.IsTriangle(T)) continue;
            FVector3d A, B, C;
            Mesh.GetTriVertices(T, A, B, C);
            for (size_t Q = 0; Q < Points.size(); ++Q) Sums[Q] += FFastWindingTree::TriangleWindingNumber(Points[Q], A, B, C);
        }
    });
    Out.assign(Points.size(), 0.0);
    for (int32_t Block = 0; Block < NumBlocks; ++Block)
        for (size_t Q = 0; Q < Points.size(); ++Q) Out[Q] += Partial[size_t(Block) * Points.size() + Q];
}

// Serves larger sets of points, where summing over every triangle for every point would cost too
// much; the tree is built anew for each call.
void TreeWindingNumbers(const FDynamicMesh3& Mesh, const std::vector<FVector3d>& Points, std::vector<double>& Out)
{
    FDynamicMeshAABBTree3 Tree(&Mesh, true);
    FFastWindingTree Winding(&Tree, true);
    Winding.FastWindingNumbers(Points, Out);
}
} // namespace

void ClassifySoupPieces(const FBooleanSoup& Soup, const FSoupCut& Cut, FSoupPieces& Pieces)
{
    std::vector<FVector3d> Front, Back;
    std::vector<uint8_t> bValid;
    SamplePoints(Soup, Cut, Pieces, Front, Back, bValid);
    Pieces.WindingFront.assign(size_t(Pieces.NumPieces), 0.0);
    Pieces.WindingBack.assign(size_t(Pieces.NumPieces), 0.0);
    // With two meshes a piece is measured only against the other one, so its entries are written
    // once. In a self-union the single mesh is measured against all its own valid pieces.
    for (int32_t Measured = 0; Measured < Soup.NumSides(); ++Measured)
    {
        // The pieces that look at mesh Measured, and their two points each.
        std::vector<int32_t> Asking;
        std::vector<FVector3d> Points;
        for (int32_t P = 0; P < Pieces.NumPieces; ++P)
        {
            if (!bValid[size_t(P)] || (Soup.NumSides() == 2 && Pieces.PieceSide[size_t(P)] == Measured)) continue;
            Asking.push_back(P);
            Points.push_back(Front[size_t(P)]);
            Points.push_back(Back[size_t(P)]);
        }
        if (Asking.empty()) continue;
        std::vector<double> Winding;
        if (int32_t(Points.size()) <= MaxExactQueries) ExactWindingNumbers(Soup.Mesh(Measured), Points, Winding);
        else TreeWindingNumbers(Soup.Mesh(Measured), Points, Winding);
        for (size_t I = 0; I < Asking.size(); ++I)
        {
            Pieces.WindingFront[size_t(Asking[I])] = Winding[2 * I];
            Pieces.WindingBack[size_t(Asking[I])] = Winding[2 * I + 1];
        }
    }
}
} // namespace UE::Geometry
