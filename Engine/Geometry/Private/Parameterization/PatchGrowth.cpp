// Patch growth over the triangles' edge graph: a multi-source shortest-path front, so each patch is
// connected by construction (every triangle joins through a neighbour already in its patch).
#include "PatchGrowth.h"

#include "Async/ParallelFor.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <queue>

namespace UE::Geometry::UVCharts
{
namespace
{
// Normal turn raises a step's cost by up to this factor times the weight (at a right angle).
constexpr double NormalCostScale = 8.0;

// Moves the low 21 bits of V apart so that two zero bits follow each one, leaving room to
// interleave three coordinates in 63 bits. Higher bits are dropped first. For example 3, binary
// 11, becomes 9, binary 1001.
uint64_t SpreadBits(uint64_t V)
{
    V &= 0x1fffff;
    V = (V | V << 32) & 0x1f00000000ffffULL;
    V = (V | V << 16) & 0x1f0000ff0000ffULL;
    V = (V | V << 8) & 0x100f00f00f00f00fULL;
    V = (V | V << 4) & 0x10c30c30c30c30c3ULL;
    V = (V | V << 2) & 0x1249249249249249ULL;
    return V;
}

// Queue entry for the growth front. The comparison uses cost alone, and with std::greater it puts
// the cheapest entry on top.
struct FQueued
{
    double Cost;
    int32_t Tid;
    bool operator>(const FQueued& O) const { return Cost > O.Cost; }
};

// Grow assigns triangles to seeds and Relax moves the seeds to suit the result; the caller
// alternates the two. The object keeps no state between calls, so seeds and normals travel through
// the arguments.
class FGrower
{
public:
    FGrower(const FTriangleData& InData, double InWeight) : Data(InData), Weight(InWeight) {}

    // Grows patches from the seeds (one per patch, with the patch normal); triangles no seed reaches
    // start patches of their own.
    std::vector<int32_t> Grow(std::vector<int32_t>& Seeds, std::vector<FVector3d>& PatchNormals) const
    {
        const size_t MaxT = Data.Normals.size();
        std::vector<int32_t> Patch(MaxT, -1);
        std::vector<double> Cost(MaxT, HUGE_VAL);
        std::priority_queue<FQueued, std::vector<FQueued>, std::greater<FQueued>> Queue;
        // Runs the front until the queue is empty. It is called once for all seeds and again for
        // each part of the mesh they did not reach, with costs and patches carried over.
        const auto Run = [&]() {
            while (!Queue.empty())
            {
                const FQueued Top = Queue.top();
                Queue.pop();
                // Outdated entry: a cheaper path to this triangle was found after it was queued.
                if (Top.Cost > Cost[size_t(Top.Tid)]) continue;
                const int32_t P = Patch[size_t(Top.Tid)];
                const FIndex3i Nbrs = Data.Neighbours[size_t(Top.Tid)];
                for (int32_t J = 0; J < 3; ++J)
                {
                    const int32_t N = Nbrs[J];
                    if (N < 0) continue;
                    // 0 when the neighbour faces the same way as the patch, 1 at a right angle, 2
                    // when opposite. Comparing with the patch normal and not the previous
                    // triangle's makes a slow bend add up in cost too.
                    const double Turn = 1.0 - (Data.Normals[size_t(N)] | PatchNormals[size_t(P)]);
                    // With centroids 2 apart, weight 0.5 and a right-angle turn, the step costs 2
                    // * (1 + 0.5 * 8 * 1) = 10 instead of 2.
                    const double Step = (Data.Centroids[size_t(N)] - Data.Centroids[size_t(Top.Tid)]).Size() * (1.0 + Weight * NormalCostScale * Turn);
                    if (Top.Cost + Step < Cost[size_t(N)])
                    {
                        Cost[size_t(N)] = Top.Cost + Step;
                        // Patch and cost change together, so a triangle can still pass to another
                        // patch that reaches it more cheaply.
                        Patch[size_t(N)] = P;
                        Queue.push({Cost[size_t(N)], N});
                    }
                }
            }
        };
        // A seed costs 0 and no path can undercut that, so each seed keeps its own triangle and no
        // patch ends up empty.
        for (size_t P = 0; P < Seeds.size(); ++P)
        {
            Cost[size_t(Seeds[P])] = 0;
            Patch[size_t(Seeds[P])] = int32_t(P);
            Queue.push({0, Seeds[P]});
        }
        Run();
        // What is left lies in parts of the mesh without a seed. The first such triangle becomes a
        // seed and the front fills its whole part, so the patch count can rise above the number of
        // seeds passed in.
        for (int32_t Tid : Data.Triangles)
        {
            if (Patch[size_t(Tid)] >= 0) continue;
            Patch[size_t(Tid)] = int32_t(Seeds.size());
            Seeds.push_back(Tid);
            // The normal has to be in place before Run, which looks it up by patch number.
            PatchNormals.push_back(Data.Normals[size_t(Tid)]);
            Cost[size_t(Tid)] = 0;
            Queue.push({0, Tid});
            Run();
        }
        return Patch;
    }

    // Moves every seed to its patch's centre and the patch normal to the patch's mean normal.
    void Relax(const std::vector<int32_t>& Patch, std::vector<int32_t>& Seeds, std::vector<FVector3d>& PatchNormals) const
    {
        const size_t NumP = Seeds.size();
        std::vector<FVector3d> Centre(NumP, FVector3d(0, 0, 0)), NormalSum(NumP, FVector3d(0, 0, 0));
        std::vector<double> Area(NumP, 0);
        for (int32_t Tid : Data.Triangles)
        {
            const size_t P = size_t(Patch[size_t(Tid)]);
            const double A = Data.Areas[size_t(Tid)];
            // Weighting by area keeps the centre and the mean normal from leaning towards finely
            // triangulated regions.
            Centre[P] += Data.Centroids[size_t(Tid)] * A;
            NormalSum[P] += Data.Normals[size_t(Tid)] * A;
            Area[P] += A;
        }
        std::vector<double> Best(NumP, HUGE_VAL);
        for (size_t P = 0; P < NumP; ++P)
        {
            if (Area[P] > 0) Centre[P] *= 1.0 / Area[P];
            // If the normals cancel out, the patch keeps the normal it had.
            PatchNormals[P] = NormalSum[P].GetSafeNormal(1e-300, PatchNormals[P]);
        }
        for (int32_t Tid : Data.Triangles)
        {
            const size_t P = size_t(Patch[size_t(Tid)]);
            const double Turn = 1.0 - (Data.Normals[size_t(Tid)] | PatchNormals[P]);
            // The mean centre may lie off the surface, so the new seed is the triangle closest to
            // it, with the same penalty for facing away from the patch. Candidates come only from
            // the patch itself, so two patches cannot get the same seed.
            const double Score = (Data.Centroids[size_t(Tid)] - Centre[P]).SizeSquared() * (1.0 + Weight * NormalCostScale * Turn);
            if (Score < Best[P]) Best[P] = Score, Seeds[P] = Tid;
        }
    }

private:
    const FTriangleData& Data;
    double Weight;
};

int32_t FindRoot(std::vector<int32_t>& Parent, int32_t I)
{
    while (Parent[size_t(I)] != I) I = Parent[size_t(I)] = Parent[size_t(Parent[size_t(I)])];
    return I;
}

// Absorbs patches under MinSize into the neighbour they share most edges with, then numbers patches densely.
int32_t AbsorbSmallPatches(const FTriangleData& Data, std::vector<int32_t>& Patch, int32_t NumPatches, int32_t MinSize)
{
    // Parent links an absorbed patch to the one that took it in. Count is up to date for roots
    // only, as merged totals are added there.
    std::vector<int32_t> Parent(static_cast<size_t>(NumPatches)), Count(static_cast<size_t>(NumPatches), 0);
    std::iota(Parent.begin(), Parent.end(), 0);
    for (int32_t Tid : Data.Triangles) ++Count[size_t(Patch[size_t(Tid)])];
    std::vector<std::vector<int32_t>> Members(static_cast<size_t>(NumPatches));
    for (int32_t Tid : Data.Triangles) Members[size_t(Patch[size_t(Tid)])].push_back(Tid);
    std::vector<int32_t> Order(static_cast<size_t>(NumPatches));
    std::iota(Order.begin(), Order.end(), 0);
    // Smallest first, so tiny patches can join up and reach the minimum before larger ones are
    // looked at. The order rests on the starting sizes and is not refreshed.
    std::sort(Order.begin(), Order.end(), [&](int32_t A, int32_t B) { return Count[size_t(A)] < Count[size_t(B)]; });
    for (int32_t P : Order)
    {
        const int32_t Root = FindRoot(Parent, P);
        if (Count[size_t(Root)] >= MinSize) continue;
        std::vector<std::pair<int32_t, int32_t>> Shared;
        for (int32_t Tid : Members[size_t(P)])
            for (int32_t J = 0; J < 3; ++J)
            {
                const int32_t N = Data.Neighbours[size_t(Tid)][J];
                if (N < 0) continue;
                const int32_t Other = FindRoot(Parent, Patch[size_t(N)]);
                if (Other != Root) Shared.emplace_back(Other, 1);
            }
        // A patch with no neighbouring patch has nothing to join and stays, however small.
        if (Shared.empty()) continue;
        std::sort(Shared.begin(), Shared.end());
        int32_t BestPatch = -1, BestCount = 0;
        // After sorting, equal ids form runs whose length is the number of shared edges. For 4, 4,
        // 7 patch 4 wins with 2 edges; on a tie the lower id stays.
        for (size_t I = 0; I < Shared.size();)
        {
            size_t J = I;
            while (J < Shared.size() && Shared[J].first == Shared[I].first) ++J;
            if (int32_t(J - I) > BestCount) BestCount = int32_t(J - I), BestPatch = Shared[I].first;
            I = J;
        }
        Parent[size_t(Root)] = BestPatch;
        // The enlarged total may lift the receiving patch over the minimum, and then it is left
        // alone when its turn comes.
        Count[size_t(BestPatch)] += Count[size_t(Root)];
    }
    // Roots are numbered in the order their first triangle appears, so roots 5, 5, 2 become 0, 0,
    // 1 and the numbers have no gaps.
    std::vector<int32_t> Dense(static_cast<size_t>(NumPatches), -1);
    int32_t Next = 0;
    for (int32_t Tid : Data.Triangles)
    {
        const int32_t Root = FindRoot(Parent, Patch[size_t(Tid)]);
        if (Dense[size_t(Root)] < 0) Dense[size_t(Root)] = Next++;
        Patch[size_t(Tid)] = Dense[size_t(Root)];
    }
    return Next;
}
} // namespace

void FTriangleData::Build(const FDynamicMesh3& Mesh)
{
    Triangles.clear();
    for (int32_t Tid : Mesh.TriangleIndicesItr()) Triangles.push_back(Tid);
    // The arrays are indexed by triangle id, and ids may have gaps, so they span the largest id.
    // Unused slots keep zero values and -1 neighbours.
    const size_t MaxT = size_t(Mesh.MaxTriangleID());
    Normals.assign(MaxT, FVector3d(0, 0, 0));
    Areas.assign(MaxT, 0);
    Centroids.assign(MaxT, FVector3d(0, 0, 0));
    Neighbours.assign(MaxT, FIndex3i(-1, -1, -1));
    // Triangle ids are distinct, so each task writes to slots of its own.
    ParallelFor(int32_t(Triangles.size()), [&](int32_t I) {
        const int32_t Tid = Triangles[size_t(I)];
        Mesh.GetTriInfo(Tid, Normals[size_t(Tid)], Areas[size_t(Tid)], Centroids[size_t(Tid)]);
        Neighbours[size_t(Tid)] = Mesh.GetTriNeighbourTris(Tid);
    });
}

// Spreads seeds evenly by area, grows patches, recentres and regrows twice, then absorbs the small
// ones. The result is indexed by triangle id with -1 for unused ids, and OutNumPatches may end up
// above or below the target.
std::vector<int32_t> GrowMeshPatches(const FTriangleData& Data, int32_t TargetPatchCount, double NormalWeight, int32_t MinPatchSize,
                                     int32_t& OutNumPatches)
{
    OutNumPatches = 0;
    if (Data.Triangles.empty()) return std::vector<int32_t>(Data.Normals.size(), -1);

    // Seeds every TotalArea / K along a Morton order of the triangle centres.
    FVector3d Min(HUGE_VAL, HUGE_VAL, HUGE_VAL), Max(-HUGE_VAL, -HUGE_VAL, -HUGE_VAL);
    double TotalArea = 0;
    for (int32_t Tid : Data.Triangles)
    {
        const FVector3d& C = Data.Centroids[size_t(Tid)];
        Min = FVector3d(std::min(Min.X, C.X), std::min(Min.Y, C.Y), std::min(Min.Z, C.Z));
        Max = FVector3d(std::max(Max.X, C.X), std::max(Max.Y, C.Y), std::max(Max.Z, C.Z));
        TotalArea += Data.Areas[size_t(Tid)];
    }
    // One extent for all three axes keeps the mesh's proportions. The lower bound avoids dividing
    // by zero when all centroids coincide.
    const double Extent = std::max({Max.X - Min.X, Max.Y - Min.Y, Max.Z - Min.Z, 1e-300});
    std::vector<std::pair<uint64_t, int32_t>> Keyed(Data.Triangles.size());
    ParallelFor(int32_t(Keyed.size()), [&](int32_t I) {
        const int32_t Tid = Data.Triangles[size_t(I)];
        // Scales to 0 to 2097151, which is 0x1fffff, the largest value SpreadBits keeps.
        const FVector3d Q = (Data.Centroids[size_t(Tid)] - Min) * (2097151.0 / Extent);
        // X takes bits 0, 3, 6 and so on, Y the next ones up and Z those after. Cell (1, 1, 0)
        // gets key 1 | 2 = 3. The triangle id settles the order of equal keys.
        Keyed[size_t(I)] = {SpreadBits(uint64_t(Q.X)) | SpreadBits(uint64_t(Q.Y)) << 1 | SpreadBits(uint64_t(Q.Z)) << 2, Tid};
    });
    std::sort(Keyed.begin(), Keyed.end());
    const int32_t K = std::clamp(TargetPatchCount, 1, int32_t(Data.Triangles.size()));
    std::vector<int32_t> Seeds;
    std::vector<FVector3d> PatchNormals;
    double Accumulated = 0;
    for (const auto& [Key, Tid] : Keyed)
    {
        Accumulated += Data.Areas[size_t(Tid)];
        // The half places each seed in the middle of its share of the area. With a total of 100
        // and K = 4, seeds fall where the running sum reaches 12.5, 37.5, 62.5 and 87.5.
        const double Next = (double(Seeds.size()) + 0.5) * TotalArea / K;
        // Without any area the thresholds mean nothing, so the first K triangles in order become
        // the seeds.
        if ((Accumulated >= Next || TotalArea <= 0) && int32_t(Seeds.size()) < K)
        {
            Seeds.push_back(Tid);
            PatchNormals.push_back(Data.Normals[size_t(Tid)]);
        }
    }
    if (Seeds.empty()) Seeds.push_back(Keyed.front().second), PatchNormals.push_back(Data.Normals[size_t(Keyed.front().second)]);

    const FGrower Grower(Data, NormalWeight);
    std::vector<int32_t> Patch = Grower.Grow(Seeds, PatchNormals);
    // Each round ends with Grow, so the labels always match the current seeds, whose number is
    // passed on below.
    for (int32_t Round = 0; Round < 2; ++Round)
    {
        Grower.Relax(Patch, Seeds, PatchNormals);
        Patch = Grower.Grow(Seeds, PatchNormals);
    }
    OutNumPatches = AbsorbSmallPatches(Data, Patch, int32_t(Seeds.size()), std::max(1, MinPatchSize));
    return Patch;
}
} // namespace UE::Geometry::UVCharts
