/*
 * Groups the nodes of a cut that stand for one point, using a union-find stored in a plain array
 * of node ids. Keys that name two vertices are joined first, by identity; a hash grid then joins
 * candidates that lie within the snap distance. Both steps hang the larger root under the smaller,
 * which is what makes the final entry the smallest id of its group.
 */
#include "Operations/Boolean/CutNodeWeld.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>

namespace UE::Geometry
{
namespace
{
// Each step points a node at its grandparent, which shortens the path for later lookups without
// changing the root.
int32_t FindRoot(std::vector<int32_t>& Parent, int32_t X)
{
    while (Parent[size_t(X)] != X)
    {
        Parent[size_t(X)] = Parent[size_t(Parent[size_t(X)])];
        X = Parent[size_t(X)];
    }
    return X;
}

// Integer coordinates of one grid cell, used as an exact hash key.
struct FCellKey
{
    int64_t X, Y, Z;
    bool operator==(const FCellKey& O) const { return X == O.X && Y == O.Y && Z == O.Z; }
};
struct FCellKeyHash
{
    size_t operator()(const FCellKey& K) const
    {
        // The cast to unsigned makes negative cells wrap in a defined way. Each axis has its own
        // odd multiplier so that exchanged coordinates tend to hash apart; equality settles any
        // collision.
        return size_t((uint64_t(K.X) * 0x9E3779B97F4A7C15ull) ^ (uint64_t(K.Y) * 0xC2B2AE3D27D4EB4Full) ^ (uint64_t(K.Z) * 0x165667B19E3779F9ull));
    }
};

} // namespace

// Weld must already be a valid union-find over all the nodes. Joining is transitive: points at 0,
// 0.8 and 1.6 times Snap become one group although the outer two are farther apart than Snap.
void WeldByPosition(const std::vector<int32_t>& Candidates, const std::function<FVector3d(int32_t)>& PositionOf, double Snap,
                    std::vector<int32_t>& Weld)
{
    const auto Join = [&](int32_t A, int32_t B) {
        A = FindRoot(Weld, A);
        B = FindRoot(Weld, B);
        if (A != B) Weld[size_t(std::max(A, B))] = std::min(A, B);
    };
    // Cells are twice Snap wide, so two points within Snap differ by at most one cell per axis and
    // the 27 cells around a point are enough. With Snap 0.001, x = 0.0019 and x = 0.0021 fall into
    // cells 0 and 1 and still meet.
    const double Cell = std::max(Snap, 1e-300) * 2.0;
    std::unordered_map<FCellKey, std::vector<int32_t>, FCellKeyHash> Grid;
    for (int32_t Node : Candidates)
    {
        const FVector3d P = PositionOf(Node);
        const FCellKey Key{int64_t(std::floor(P.X / Cell)), int64_t(std::floor(P.Y / Cell)), int64_t(std::floor(P.Z / Cell))};
        for (int64_t DX = -1; DX <= 1; ++DX)
            for (int64_t DY = -1; DY <= 1; ++DY)
                for (int64_t DZ = -1; DZ <= 1; ++DZ)
                {
                    const auto Found = Grid.find(FCellKey{Key.X + DX, Key.Y + DY, Key.Z + DZ});
                    if (Found == Grid.end()) continue;
                    for (int32_t Other : Found->second)
                        if ((PositionOf(Other) - P).Size() <= Snap) Join(Node, Other);
                }
        // The node enters the grid after its own search, so it does not meet itself and a pair is
        // compared once.
        Grid[Key].push_back(Node);
    }
    for (size_t N = 0; N < Weld.size(); ++N) Weld[N] = FindRoot(Weld, int32_t(N));
}

void WeldKeyNodes(const FBooleanSoup& Soup, const std::vector<FPointKey>& Keys, const std::vector<int32_t>& NodeOfKey,
                  const std::vector<int32_t>& NewKeyOfNode, const std::vector<FVector3d>& KeyPositions, const std::vector<int32_t>& ExtraVertices,
                  double Snap, std::vector<int32_t>& Weld)
{
    const int32_t NumVertices = Soup.NumGlobalVertices();
    Weld.resize(size_t(NumVertices) + NewKeyOfNode.size());
    // Every node starts as its own root, so whatever Weld held before is discarded.
    for (size_t N = 0; N < Weld.size(); ++N) Weld[N] = int32_t(N);
    std::vector<int32_t> Candidates;
    for (size_t K = 0; K < Keys.size(); ++K)
    {
        Candidates.push_back(NodeOfKey[K]);
        const FSimplex S0 = KeyFirst(Keys[K]), S1 = KeySecond(Keys[K]);
        if (SimplexKind(S0) == ESimplexKind::Vertex && SimplexKind(S1) == ESimplexKind::Vertex)
        {
            // This join ignores distance: the key itself says that the two vertices are one point.
            const int32_t A = FindRoot(Weld, SimplexID(S0)), B = FindRoot(Weld, SimplexID(S1));
            if (A != B) Weld[size_t(std::max(A, B))] = std::min(A, B);
            // NodeOfKey supplies one node per key, so the second vertex is added here to take part
            // in the positional weld.
            Candidates.push_back(SimplexID(S1));
        }
    }
    Candidates.insert(Candidates.end(), ExtraVertices.begin(), ExtraVertices.end());
    // Many keys can share a node; without removing the repeats it would be stored and compared
    // several times in the grid.
    std::sort(Candidates.begin(), Candidates.end());
    Candidates.erase(std::unique(Candidates.begin(), Candidates.end()), Candidates.end());
    WeldByPosition(Candidates,
                   [&](int32_t Node) {
                       // Nodes past the vertices index NewKeyOfNode: with 100 vertices, node 103
                       // reads entry 3 and takes that key's position.
                       return Node < NumVertices ? Soup.VertexPosition(Node) : KeyPositions[size_t(NewKeyOfNode[size_t(Node - NumVertices)])];
                   },
                   Snap, Weld);
}

} // namespace UE::Geometry
