/*
 * Finds the meeting triangle pairs in two stages, cheap box tests first and IntersectSoupTriangles
 * on what is left. Triangles of the first mesh are handled in blocks that run in parallel, share a
 * read-only box tree and fill one hit list each. The lists are joined in block order, so the
 * result is ordered by first and then second triangle, however the threads ran.
 */
#include "Operations/Boolean/MeshIntersections.h"

#include "Async/ParallelFor.h"
#include "Operations/Boolean/TriangleBoxTree.h"
#include "Util/ProgressCancel.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace UE::Geometry
{
namespace
{
constexpr int32_t TrianglesPerBlock = 512;

// The padding grows with the triangle's size and its distance from the origin, where floats are
// coarser: a box from (1000,0,0) to (1002,1,1) grows by about 0.002 on each side. The small
// constant covers a box at the origin.
FAxisAlignedBox3d PaddedBounds(const FSoupTriangle& T)
{
    FAxisAlignedBox3d Box = FAxisAlignedBox3d::Empty();
    for (const FVector3d& P : T.P) Box.Contain(P);
    // The tree keeps float boxes: pad ours so that touching triangles are never missed.
    const double Pad = 1e-6 * (Box.MaxDim() + std::fabs(Box.Min.GetAbsMax()) + std::fabs(Box.Max.GetAbsMax())) + 1e-12;
    Box.Min -= FVector3d(Pad);
    Box.Max += FVector3d(Pad);
    return Box;
}

// A meeting in nothing but a corner the two triangles share says nothing new (self-union neighbours).
bool OnlySharedCorner(const FTriangleIntersection& Found)
{
    // A segment is reason enough to keep the hit. Otherwise a single key whose two halves differ
    // keeps it, since equal halves name the same simplex twice.
    if (Found.NumSegments > 0) return false;
    for (int32_t I = 0; I < Found.NumPoints; ++I)
        if (KeyFirst(Found.Points[I]) != KeySecond(Found.Points[I])) return false;
    return true;
}

// Compares global vertex ids, not positions: (1,2,3) and (3,2,9) share two corners, while separate
// vertices at the same place share none.
int32_t SharedCorners(const FSoupTriangle& A, const FSoupTriangle& B)
{
    int32_t Count = 0;
    for (FSimplex VA : A.V)
        for (FSimplex VB : B.V) Count += VA == VB;
    return Count;
}

// The tree over the other mesh's triangles that reach into Reach.
void BuildOtherTree(const FBooleanSoup& Soup, const FAxisAlignedBox3d& Reach, FTriangleBoxTree& Tree)
{
    // Picks mesh 1 when there are two and mesh 0 for a self-union.
    const int32_t Side = Soup.NumSides() - 1;
    const FDynamicMesh3& Mesh = Soup.Mesh(Side);
    std::vector<FAxisAlignedBox3d> Boxes(size_t(Mesh.MaxTriangleID()), FAxisAlignedBox3d::Empty());
    ParallelFor("BooleanTriangleBoxes", Mesh.MaxTriangleID(), 4096, [&](int32_t T) {
        if (!Mesh.IsTriangle(T)) return;
        const FSoupTriangle Tri = Soup.Triangle(T + Soup.TriangleOffset(Side));
        // Degenerate triangles take no part: their empty box keeps them out of the tree.
        if (!IsDegenerateTriangle(Tri.P[0], Tri.P[1], Tri.P[2])) Boxes[size_t(T)] = PaddedBounds(Tri);
    });
    std::vector<int32_t> Ids;
    std::vector<FAxisAlignedBox3d> Kept;
    Ids.reserve(size_t(Mesh.TriangleCount()));
    Kept.reserve(size_t(Mesh.TriangleCount()));
    for (int32_t T = 0; T < Mesh.MaxTriangleID(); ++T)
    {
        // Unused triangle ids still have their empty box and drop out here as well.
        if (!Boxes[size_t(T)].Intersects(Reach)) continue;
        // The tree holds ids local to this mesh; FindSoupIntersections adds the offset to make
        // them global.
        Ids.push_back(T);
        Kept.push_back(Boxes[size_t(T)]);
    }
    Tree.Build(std::move(Ids), std::move(Kept));
}
} // namespace

// Out is touched only after the cancel check, so a cancelled call leaves its old content in place.
bool FindSoupIntersections(const FBooleanSoup& Soup, std::vector<FSoupIntersection>& Out, FProgressCancel* Progress)
{
    const bool bSelf = Soup.NumSides() == 1;
    const FDynamicMesh3& First = Soup.Mesh(0);
    FAxisAlignedBox3d FirstBounds = First.GetBounds(true);
    const double Pad = 1e-6 * (FirstBounds.MaxDim() + FirstBounds.Min.GetAbsMax() + FirstBounds.Max.GetAbsMax()) + 1e-12;
    FirstBounds.Min -= FVector3d(Pad);
    FirstBounds.Max += FVector3d(Pad);
    FTriangleBoxTree Other;
    BuildOtherTree(Soup, FirstBounds, Other);
    const FAxisAlignedBox3d OtherBounds = Other.Bounds();
    const int32_t OtherOffset = Soup.TriangleOffset(bSelf ? 0 : 1);
    const int32_t NumTriangles = First.MaxTriangleID();
    // Rounds up so the last, partly filled block is not lost: 1000 triangles make 2 blocks.
    const int32_t NumBlocks = (NumTriangles + TrianglesPerBlock - 1) / TrianglesPerBlock;
    std::vector<std::vector<FSoupIntersection>> PerBlock{size_t(NumBlocks)};
    std::atomic<bool> bCancelled{false};

    ParallelFor("BooleanIntersections", NumBlocks, 1, [&](int32_t Block) {
        // A relaxed read is enough, because the flag guards no other data; a block that misses it
        // merely does some extra work.
        if (bCancelled.load(std::memory_order_relaxed)) return;
        if (Progress && Progress->Cancelled())
        {
            bCancelled = true;
            return;
        }
        std::vector<int32_t> Candidates;
        std::vector<FSoupIntersection>& Hits = PerBlock[size_t(Block)];
        const int32_t End = std::min(NumTriangles, (Block + 1) * TrianglesPerBlock);
        for (int32_t Tid = Block * TrianglesPerBlock; Tid < End; ++Tid)
        {
            if (!First.IsTriangle(Tid)) continue;
            const FSoupTriangle A = Soup.Triangle(Tid);
            if (IsDegenerateTriangle(A.P[0], A.P[1], A.P[2])) continue;
            const FAxisAlignedBox3d Box = PaddedBounds(A);
            if (!Box.Intersects(OtherBounds)) continue;
            Candidates.clear();
            Other.FindOverlapping(Box, Candidates);
            // Makes the order of hits independent of how the tree is walked.
            std::sort(Candidates.begin(), Candidates.end());
            for (int32_t Candidate : Candidates)
            {
                // Tests each pair from its smaller id only, and never a triangle against itself: 3
                // and 8 meet when Tid is 3.
                if (bSelf && Candidate <= Tid) continue;
                const FSoupTriangle B = Soup.Triangle(Candidate + OtherOffset);
                if (bSelf && SharedCorners(A, B) >= 2) continue;
                FSoupIntersection Hit;
                if (!IntersectSoupTriangles(A, B, Soup, Hit.Found) || OnlySharedCorner(Hit.Found)) continue;
                Hit.First = Tid;
                Hit.Second = Candidate + OtherOffset;
                Hits.push_back(Hit);
            }
        }
    }, EParallelForFlags::Unbalanced);
    if (bCancelled) return false;

    size_t Total = 0;
    for (const auto& Hits : PerBlock) Total += Hits.size();
    Out.clear();
    Out.reserve(Total);
    for (const auto& Hits : PerBlock) Out.insert(Out.end(), Hits.begin(), Hits.end());
    return true;
}
} // namespace UE::Geometry
