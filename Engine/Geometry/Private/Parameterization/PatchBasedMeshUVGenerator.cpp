// The patch-based UV generator as a pipeline: grow patches, flatten each (cutting in two the ones whose
// flattening folds or stretches too far, until every piece flattens cleanly; a single triangle always
// does), merge neighbouring charts while the merged flattening stays valid and under the merging
// threshold, then align, pack and write the overlay. Flattening runs in parallel across charts.
#include "Parameterization/PatchBasedMeshUVGenerator.h"

#include "Async/ParallelFor.h"
#include "ChartFlattening.h"
#include "Parameterization/UVChartPacker.h"
#include "PatchGrowth.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <queue>
#include <set>

namespace UE::Geometry
{
namespace
{
using namespace UVCharts;

// Turns a triangle mesh into UV charts and writes them to an overlay. FChartBuilder owns the chart
// records, and a record's index is its chart id, so records are marked dead on merging and never
// erased. FlattenPatches has to fill the list before MergeCharts runs, since merging starts by
// labelling each triangle with its chart and summing up every chart's normal, area and perimeter.
// AutoComputeUVs drives both, takes the flattened charts out of the live records, places them and
// appends their elements. The overlay is cleared only after the last cancellation check, so a
// cancelled run leaves it as it was.
struct FChartRecord
{
    // Mesh triangle ids in the order they were given to FlattenChart. The overlay write pairs
    // entry T here with entry T of the flat chart's triangles, so the two must never be reordered
    // apart.
    std::vector<int32_t> Triangles;
    FFlatChart Flat;
    FVector3d NormalSum{0, 0, 0}; // area-weighted
    double Area = 0;
    // Length of the edges that have no neighbour or a neighbour in another chart, as summed by
    // Summarise.
    double Perimeter = 0;
    // Cleared when the chart is merged into another. The record stays in place because ChartOf and
    // the candidate pairs refer to charts by index.
    bool bAlive = true;
};

// Splits a patch into two edge-connected halves grown from two far-apart triangles.
void SplitPatch(const FTriangleData& Data, const std::vector<int32_t>& Triangles, std::vector<int32_t>& OutA, std::vector<int32_t>& OutB)
{
    // Maps a mesh triangle id to its position in the patch. The search below works in positions,
    // so its arrays are as long as the patch and not the mesh.
    std::unordered_map<int32_t, int32_t> Index;
    Index.reserve(Triangles.size());
    for (size_t I = 0; I < Triangles.size(); ++I) Index.emplace(Triangles[I], int32_t(I));
    // Shortest-path search from all sources at once, with centroid distance as step length. It
    // returns the last position settled, which is the farthest one reached, and if Owner is given
    // it records which source each position is nearest to.
    const auto Farthest = [&](const std::vector<int32_t>& Sources, std::vector<double>& Dist, std::vector<int32_t>* Owner) {
        Dist.assign(Triangles.size(), HUGE_VAL);
        using FItem = std::pair<double, int32_t>;
        std::priority_queue<FItem, std::vector<FItem>, std::greater<FItem>> Queue;
        for (size_t S = 0; S < Sources.size(); ++S)
        {
            Dist[size_t(Sources[S])] = 0;
            if (Owner) (*Owner)[size_t(Sources[S])] = int32_t(S);
            Queue.push({0, Sources[S]});
        }
        int32_t Last = Sources[0];
        while (!Queue.empty())
        {
            const auto [D, I] = Queue.top();
            Queue.pop();
            // A position is queued again whenever a shorter path to it is found, so entries with
            // an outdated distance are dropped here.
            if (D > Dist[size_t(I)]) continue;
            Last = I;
            const int32_t Tid = Triangles[size_t(I)];
            for (int32_t J = 0; J < 3; ++J)
            {
                // Neighbours outside the patch, and the -1 of a border edge, are not in the index,
                // which keeps the search inside the patch.
                const auto Found = Index.find(Data.Neighbours[size_t(Tid)][J]);
                if (Found == Index.end()) continue;
                // The tiny constant makes a step count even between coinciding centroids, unless
                // the distance so far is large enough to round it away.
                const double ND = D + (Data.Centroids[size_t(Data.Neighbours[size_t(Tid)][J])] - Data.Centroids[size_t(Tid)]).Size() + 1e-12;
                if (ND < Dist[size_t(Found->second)])
                {
                    Dist[size_t(Found->second)] = ND;
                    // The owner is passed on along the path, so each triangle is joined to its
                    // source through triangles of the same owner.
                    if (Owner) (*Owner)[size_t(Found->second)] = (*Owner)[size_t(I)];
                    Queue.push({ND, Found->second});
                }
            }
        }
        return Last;
    };
    std::vector<double> Dist;
    // Start anywhere, go to the farthest triangle, then to the farthest from that one. This gives
    // two seeds near opposite ends without comparing all pairs.
    const int32_t A = Farthest({0}, Dist, nullptr);
    const int32_t B = Farthest({A}, Dist, nullptr);
    std::vector<int32_t> Owner(Triangles.size(), 0);
    Farthest({A, B}, Dist, &Owner);
    // In an evenly spaced strip with positions 0 to 5, the first search ends at 5 and the second
    // at 0, so 3, 4, 5 go to OutA and 0, 1, 2 to OutB.
    for (size_t I = 0; I < Triangles.size(); ++I) (Owner[I] == 0 ? OutA : OutB).push_back(Triangles[I]);
    // Triangles all at one spot give no two far-apart seeds: halve the list, so every split shrinks.
    if (OutB.empty())
    {
        OutB.assign(OutA.begin() + std::ptrdiff_t(OutA.size() / 2), OutA.end());
        OutA.resize(OutA.size() / 2);
    }
}

// Recomputes a chart's sums from its triangle list. ChartOf must already hold Id for exactly these
// triangles, or inner edges would be counted as border.
void Summarise(const FDynamicMesh3& Mesh, const FTriangleData& Data, const std::vector<int32_t>& ChartOf, FChartRecord& Chart, int32_t Id)
{
    Chart.NormalSum = FVector3d(0, 0, 0);
    Chart.Area = Chart.Perimeter = 0;
    for (int32_t Tid : Chart.Triangles)
    {
        Chart.NormalSum += Data.Normals[size_t(Tid)] * Data.Areas[size_t(Tid)];
        Chart.Area += Data.Areas[size_t(Tid)];
        const FIndex3i T = Mesh.GetTriangle(Tid);
        for (int32_t J = 0; J < 3; ++J)
        {
            const int32_t N = Data.Neighbours[size_t(Tid)][J];
            // Neighbour J lies across the edge from corner J to corner J + 1, wrapping at 3, so
            // the same index gives both the test and the edge length.
            if (N < 0 || ChartOf[size_t(N)] != Id) Chart.Perimeter += (Mesh.GetVertex(T[J]) - Mesh.GetVertex(T[(J + 1) % 3])).Size();
        }
    }
}

// Holds the charts through flattening and merging. It keeps references to the mesh, the triangle
// data and the settings, so all three must outlive it.
class FChartBuilder
{
public:
    FChartBuilder(const FDynamicMesh3& InMesh, const FTriangleData& InData, const FPatchBasedMeshUVGenerator& InSettings)
        : Mesh(InMesh), Data(InData), S(InSettings)
    {
    }

    // Flattens every patch, cutting the ones that do not flatten well until all pieces do.
    bool FlattenPatches(std::vector<std::vector<int32_t>> Work, FProgressCancel* Progress)
    {
        while (!Work.empty())
        {
            if (Progress && Progress->Cancelled()) return false;
            std::vector<FFlatChart> Flat(Work.size());
            // Each task writes only its own slot of Flat, so no locking is needed. Patches differ
            // in size, hence the unbalanced scheduling.
            ParallelFor(int32_t(Work.size()), [&](int32_t I) {
                FlattenChart(Mesh, Work[size_t(I)], S.NormalSmoothingRounds, S.NormalSmoothingAlpha, Flat[size_t(I)]);
            }, EParallelForFlags::Unbalanced);
            std::vector<std::vector<int32_t>> Next;
            for (size_t I = 0; I < Work.size(); ++I)
            {
                const bool bGood = Flat[I].IsValid() && Flat[I].Distortion <= S.MaxChartDistortion;
                // A single triangle is taken whatever its result, because it cannot be cut
                // further. Together with splits that always shrink a piece, this is what ends the
                // outer loop.
                if (bGood || Work[I].size() == 1)
                {
                    Charts.push_back(FChartRecord{std::move(Work[I]), std::move(Flat[I])});
                    continue;
                }
                std::vector<int32_t> A, B;
                SplitPatch(Data, Work[I], A, B);
                Next.push_back(std::move(A));
                if (!B.empty()) Next.push_back(std::move(B));
            }
            // Only the halves of rejected pieces go into the next pass; accepted charts are not
            // flattened again.
            Work = std::move(Next);
        }
        return true;
    }

    // Rounds of merging: neighbouring charts whose union is flat enough are merged when the union's
    // flattening is valid and under the merging threshold; each chart takes part in one merge a round.
    bool MergeCharts(FProgressCancel* Progress)
    {
        ChartOf.assign(Data.Normals.size(), -1);
        for (size_t C = 0; C < Charts.size(); ++C)
            for (int32_t Tid : Charts[C].Triangles) ChartOf[size_t(Tid)] = int32_t(C);
        for (size_t C = 0; C < Charts.size(); ++C) Summarise(Mesh, Data, ChartOf, Charts[C], int32_t(C));
        // Pairs whose union flattened badly, smaller id first as in SharedBorders. They are
        // remembered so the costly flattening is not repeated while both charts stay unchanged.
        std::set<std::pair<int32_t, int32_t>> Refused;
        const double MinCos = std::cos(S.MaxNormalDeviationDeg * std::numbers::pi / 180.0);
        for (int32_t Round = 0; Round < 16; ++Round)
        {
            if (Progress && Progress->Cancelled()) return false;
            struct FCandidate { double Cos; int32_t A, B; };
            std::vector<FCandidate> Candidates;
            for (const auto& [Pair, Shared] : SharedBorders())
            {
                const FChartRecord &A = Charts[size_t(Pair.first)], &B = Charts[size_t(Pair.second)];
                const double Area = A.Area + B.Area;
                // The area test also keeps the two divisions below from dividing by zero.
                if (Refused.count(Pair) || !(Area > 0)) continue;
                // The length of the summed normals over the area is 1 when all triangles face one
                // way and falls as they spread. Two flat charts of equal area at a right angle
                // give 1.414 / 2, about 0.71, which is a deviation of 45 degrees.
                const double MeanCos = (A.NormalSum + B.NormalSum).Size() / Area;
                // The shared border is in both perimeters and vanishes from the union, so it is
                // taken off twice.
                const double Perimeter = A.Perimeter + B.Perimeter - 2.0 * Shared;
                // Perimeter squared over 4 pi times the area is 1 for a circle and grows for long
                // or ragged outlines. Two unit squares sharing an edge have perimeter 4 + 4 - 2 =
                // 6 and area 2, giving 36 / 25.13, about 1.43.
                if (MeanCos < MinCos || Perimeter * Perimeter / (4.0 * std::numbers::pi * Area) > S.CompactnessThreshold) continue;
                Candidates.push_back({MeanCos, Pair.first, Pair.second});
            }
            // Flattest unions come first, so the greedy pick below gives them precedence when a
            // chart appears in several pairs.
            std::sort(Candidates.begin(), Candidates.end(), [](const FCandidate& X, const FCandidate& Y) { return X.Cos > Y.Cos; });
            // No chart may be in two chosen pairs: the unions are built in parallel from the
            // current triangle lists, and a second merge of the same chart would work from an
            // outdated one.
            std::vector<uint8_t> Taken(Charts.size(), 0);
            std::vector<FCandidate> Chosen;
            for (const FCandidate& C : Candidates)
                if (!Taken[size_t(C.A)] && !Taken[size_t(C.B)]) Taken[size_t(C.A)] = Taken[size_t(C.B)] = 1, Chosen.push_back(C);
            if (Chosen.empty()) break;
            std::vector<std::vector<int32_t>> Unions(Chosen.size());
            std::vector<FFlatChart> Flat(Chosen.size());
            ParallelFor(int32_t(Chosen.size()), [&](int32_t I) {
                // The union is only a trial copy. The charts themselves are read here and change
                // in the serial loop below, once the result is accepted.
                std::vector<int32_t>& U = Unions[size_t(I)];
                U = Charts[size_t(Chosen[size_t(I)].A)].Triangles;
                const std::vector<int32_t>& B = Charts[size_t(Chosen[size_t(I)].B)].Triangles;
                U.insert(U.end(), B.begin(), B.end());
                FlattenChart(Mesh, U, S.NormalSmoothingRounds, S.NormalSmoothingAlpha, Flat[size_t(I)]);
            }, EParallelForFlags::Unbalanced);
            int32_t Merged = 0;
            for (size_t I = 0; I < Chosen.size(); ++I)
            {
                const FCandidate& C = Chosen[I];
                if (!Flat[I].IsValid() || Flat[I].Distortion > S.MergingThreshold)
                {
                    Refused.insert({C.A, C.B});
                    continue;
                }
                Charts[size_t(C.B)].bAlive = false;
                Charts[size_t(C.B)].Triangles.clear();
                FChartRecord& Into = Charts[size_t(C.A)];
                // The triangle list and the flattening are replaced together, since their order
                // has to match.
                Into.Triangles = std::move(Unions[I]);
                Into.Flat = std::move(Flat[I]);
                for (int32_t Tid : Into.Triangles) ChartOf[size_t(Tid)] = C.A;
                // Merging changes a chart: its refusals no longer hold.
                for (auto It = Refused.begin(); It != Refused.end();)
                    It = (It->first == C.A || It->second == C.A) ? Refused.erase(It) : std::next(It);
                ++Merged;
            }
            // Only the first chart of a chosen pair can have gained triangles. For the other live
            // charts a border edge stays a border edge whichever id lies across it, so their sums
            // still hold.
            for (size_t I = 0; I < Chosen.size(); ++I)
                if (Charts[size_t(Chosen[I].A)].bAlive) Summarise(Mesh, Data, ChartOf, Charts[size_t(Chosen[I].A)], Chosen[I].A);
            if (Merged == 0) break;
        }
        return true;
    }

    std::vector<FChartRecord> Charts;

private:
    // Border length shared by each pair of live charts (smaller id first).
    std::map<std::pair<int32_t, int32_t>, double> SharedBorders() const
    {
        std::map<std::pair<int32_t, int32_t>, double> Shared;
        for (int32_t Tid : Data.Triangles)
        {
            const int32_t C = ChartOf[size_t(Tid)];
            const FIndex3i T = Mesh.GetTriangle(Tid);
            for (int32_t J = 0; J < 3; ++J)
            {
                const int32_t N = Data.Neighbours[size_t(Tid)][J];
                // Skips mesh borders and inner edges, and counts each shared edge once, from the
                // side with the smaller id. Between charts 2 and 5 only the triangles of chart 2
                // add to the entry {2, 5}.
                if (N < 0 || ChartOf[size_t(N)] <= C) continue;
                Shared[{C, ChartOf[size_t(N)]}] += (Mesh.GetVertex(T[J]) - Mesh.GetVertex(T[(J + 1) % 3])).Size();
            }
        }
        return Shared;
    }

    const FDynamicMesh3& Mesh;
    const FTriangleData& Data;
    const FPatchBasedMeshUVGenerator& S;
    // Chart index for each mesh triangle id, or -1 for ids not in use. MergeCharts fills it and
    // updates it with every merge.
    std::vector<int32_t> ChartOf;
};
} // namespace

FPatchBasedMeshUVGenerator::FResult FPatchBasedMeshUVGenerator::AutoComputeUVs(const FDynamicMesh3& Mesh, FDynamicMeshUVOverlay& UVOverlay,
                                                                               FProgressCancel* Progress) const
{
    FResult Result;
    // Triangle ids are shared between mesh and overlay, so an overlay belonging to another mesh is
    // turned down before anything is touched.
    if (UVOverlay.GetParentMesh() != &Mesh) return Result;
    FTriangleData Data;
    Data.Build(Mesh);
    // An empty mesh counts as success with an empty overlay.
    if (Data.Triangles.empty())
    {
        UVOverlay.ClearElements();
        Result.bSuccess = true;
        return Result;
    }
    int32_t NumPatches = 0;
    // With weighting switched off the weight is 0, and patches grow by distance alone.
    const std::vector<int32_t> PatchOf =
        GrowMeshPatches(Data, TargetPatchCount, bNormalWeightedPatches ? PatchNormalWeight : 0.0, MinPatchSize, NumPatches);
    std::vector<std::vector<int32_t>> Patches(static_cast<size_t>(NumPatches));
    for (int32_t Tid : Data.Triangles) Patches[size_t(PatchOf[size_t(Tid)])].push_back(Tid);

    FChartBuilder Builder(Mesh, Data, *this);
    if (!Builder.FlattenPatches(std::move(Patches), Progress) || !Builder.MergeCharts(Progress))
    {
        Result.bCancelled = true;
        return Result;
    }
    // These pointers go into Builder.Charts, so that vector must not grow or shrink from here on.
    std::vector<FChartRecord*> Live;
    for (FChartRecord& C : Builder.Charts)
        if (C.bAlive) Live.push_back(&C);
    std::vector<FUVChart> Charts(Live.size());
    ParallelFor(int32_t(Live.size()), [&](int32_t I) {
        // Only the flat chart is moved out. The record keeps its triangle ids, which the overlay
        // write still needs.
        Charts[size_t(I)] = std::move(Live[size_t(I)]->Flat.Chart);
        if (bAutoAlignPatches) AlignUVChartToMinimalBox(Charts[size_t(I)]);
    });
    // Last point at which the run can be cancelled; past it the overlay gets rewritten.
    if (Progress && Progress->Cancelled())
    {
        Result.bCancelled = true;
        return Result;
    }
    if (bAutoPack)
    {
        FUVChartPackOptions Pack;
        Pack.TextureResolution = PackingTextureResolution;
        Pack.GutterTexels = PackingGutterWidth;
        Result.PackingEfficiency = PackUVCharts(Charts, Pack);
    }
    else
    {
        // Side by side along U in mesh units, so charts still do not overlap.
        double Cursor = 0;
        for (FUVChart& C : Charts)
        {
            FVector2d Min(HUGE_VAL, HUGE_VAL);
            double MaxX = -HUGE_VAL;
            for (const FVector2d& P : C.UVs) Min = FVector2d(std::min(Min.X, P.X), std::min(Min.Y, P.Y)), MaxX = std::max(MaxX, P.X);
            for (FVector2d& P : C.UVs) P = P - Min + FVector2d(Cursor, 0);
            // Leaves a gap of 2 percent of the chart's width plus a small constant, which
            // separates even charts of zero width. A chart 10 wide placed at 0 puts the next one
            // at 10.200001.
            Cursor += (MaxX - Min.X) * 1.02 + 1e-6;
        }
    }

    UVOverlay.ClearElements();
    for (size_t I = 0; I < Live.size(); ++I)
    {
        std::vector<int32_t> Elements(Charts[I].UVs.size());
        // Every chart gets elements of its own, so a mesh vertex on the border of two charts has
        // one element in each, and that makes the seam.
        for (size_t V = 0; V < Elements.size(); ++V) Elements[V] = UVOverlay.AppendElement(FVector2f(float(Charts[I].UVs[V].X), float(Charts[I].UVs[V].Y)));
        for (size_t T = 0; T < Live[I]->Triangles.size(); ++T)
        {
            // Local corners index the chart's UVs, and Elements turns them into overlay element
            // ids.
            const FIndex3i& Local = Charts[I].Triangles[T];
            UVOverlay.SetTriangle(Live[I]->Triangles[T], FIndex3i(Elements[size_t(Local.A)], Elements[size_t(Local.B)], Elements[size_t(Local.C)]));
        }
    }
    Result.NumCharts = int32_t(Live.size());
    Result.bSuccess = true;
    return Result;
}
} // namespace UE::Geometry
