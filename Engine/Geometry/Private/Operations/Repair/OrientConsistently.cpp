// OrientConsistently: a breadth-first walk per part that decides a flip flag for every triangle from
// its neighbour's, then the outward choice per part, then the flips, on a copy.
#include "Operations/Repair/OrientConsistently.h"

#include "Async/ParallelFor.h"
#include "RepairPredicates.h"
#include "Spatial/FastWindingTree.h"

#include <deque>

namespace UE::Geometry
{
namespace
{
// True when triangles T and N, which share edge (A, B), traverse it in the same direction, i.e. one of
// them is wound against the other.
bool TraverseAlike(const FDynamicMesh3& Mesh, int32_t T, int32_t N, int32_t A, int32_t B)
{
    const auto Forward = [&](int32_t Tid) {
        const FIndex3i V = Mesh.GetTriangle(Tid);
        for (int32_t I = 0; I < 3; ++I)
            if (V[I] == A && V[(I + 1) % 3] == B) return true;
        return false;
    };
    return Forward(T) == Forward(N);
}

struct FPartWalk
{
    std::vector<int32_t> Part;   // part index per triangle id, -1 for free ids
    std::vector<uint8_t> Flip;   // 1: flip this triangle to agree with its part's seed
    std::vector<std::vector<int32_t>> Parts;
    std::vector<uint8_t> NonOrientable;
};

FPartWalk WalkParts(const FDynamicMesh3& Mesh)
{
    FPartWalk W;
    W.Part.assign(size_t(Mesh.MaxTriangleID()), -1);
    W.Flip.assign(size_t(Mesh.MaxTriangleID()), 0);
    std::deque<int32_t> Queue;
    for (int32_t Seed : Mesh.TriangleIndicesItr())
    {
        if (W.Part[size_t(Seed)] >= 0) continue;
        const int32_t PartIndex = int32_t(W.Parts.size());
        W.Parts.emplace_back();
        W.NonOrientable.push_back(0);
        W.Part[size_t(Seed)] = PartIndex;
        Queue.push_back(Seed);
        while (!Queue.empty())
        {
            const int32_t T = Queue.front();
            Queue.pop_front();
            W.Parts.back().push_back(T);
            for (int32_t J = 0; J < 3; ++J)
            {
                const int32_t Eid = Mesh.GetTriEdge(T, J);
                const FDynamicMesh3::FEdge Edge = Mesh.GetEdge(Eid);
                const int32_t N = Edge.Tri.A == T ? Edge.Tri.B : Edge.Tri.A;
                if (N < 0) continue;
                const uint8_t Wanted = uint8_t(W.Flip[size_t(T)] ^ uint8_t(TraverseAlike(Mesh, T, N, Edge.Vert.A, Edge.Vert.B)));
                if (W.Part[size_t(N)] >= 0)
                {
                    if (W.Flip[size_t(N)] != Wanted) W.NonOrientable.back() = 1;
                    continue;
                }
                W.Part[size_t(N)] = PartIndex;
                W.Flip[size_t(N)] = Wanted;
                Queue.push_back(N);
            }
        }
    }
    return W;
}

// Positive when the part, wound as the flags say, faces outward.
double OutwardScore(const FDynamicMesh3& Mesh, const std::vector<int32_t>& Part, const std::vector<uint8_t>& Flip, const FOrientConsistentlyOptions& Options)
{
    if (Options.Outward == EOrientOutwardMethod::SignedVolume)
    {
        double Volume = 0;
        for (int32_t Tid : Part) Volume += Flip[size_t(Tid)] ? -Repair::TriangleSignedVolume(Mesh, Tid) : Repair::TriangleSignedVolume(Mesh, Tid);
        return Volume;
    }
    // The winding number of the part alone, summed exactly (parts are probed a few times only).
    const auto PartWinding = [&](const FVector3d& P) {
        double Sum = 0;
        for (int32_t Tid : Part)
        {
            FVector3d A, B, C;
            Mesh.GetTriVertices(Tid, A, B, C);
            Sum += Flip[size_t(Tid)] ? FFastWindingTree::TriangleWindingNumber(P, A, C, B) : FFastWindingTree::TriangleWindingNumber(P, A, B, C);
        }
        return Sum;
    };
    const int32_t Probes = std::max(1, std::min<int32_t>(Options.WindingProbes, int32_t(Part.size())));
    std::vector<double> Scores(static_cast<size_t>(Probes));
    ParallelFor("OrientProbes", Probes, 1, [&](int32_t I) {
        const int32_t Tid = Part[(Part.size() * size_t(I)) / size_t(Probes)];
        FVector3d Normal = Mesh.GetTriNormal(Tid);
        if (Flip[size_t(Tid)]) Normal = -Normal;
        int32_t Unused = 0;
        const double Offset = 1e-3 * std::max(Repair::LongestEdge(Mesh, Tid, Unused), 1e-12);
        const FVector3d C = Mesh.GetTriCentroid(Tid);
        // Across the surface the winding number always drops by one from back to front; where the
        // enclosed side is tells the facing: outward parts read about 1 behind and 0 in front, inward
        // parts 0 behind and -1 in front.
        Scores[size_t(I)] = PartWinding(C - Normal * Offset) + PartWinding(C + Normal * Offset);
    });
    double Score = 0;
    for (double S : Scores) Score += S;
    return Score;
}
} // namespace

FOrientConsistentlyResult OrientConsistently(FDynamicMesh3& Mesh, const FOrientConsistentlyOptions& Options, FProgressCancel* Progress)
{
    FOrientConsistentlyResult Result;
    if (!Repair::HasFiniteVertices(Mesh))
    {
        Result.Status = EMeshRepairStatus::InvalidInput;
        Result.Message = "the mesh has a vertex with a non-finite coordinate";
        return Result;
    }
    FPartWalk Walk = WalkParts(Mesh);
    for (size_t P = 0; P < Walk.Parts.size(); ++P)
    {
        if (Repair::IsCancelled(Progress))
        {
            Result.Status = EMeshRepairStatus::Cancelled;
            Result.Message = "cancelled";
            return Result;
        }
        Result.NonOrientableParts += Walk.NonOrientable[P];
        if (Options.Outward == EOrientOutwardMethod::None || OutwardScore(Mesh, Walk.Parts[P], Walk.Flip, Options) >= 0) continue;
        for (int32_t Tid : Walk.Parts[P]) Walk.Flip[size_t(Tid)] ^= 1;
    }
    FDynamicMesh3 Work(Mesh);
    for (int32_t Tid : Mesh.TriangleIndicesItr())
    {
        if (!Walk.Flip[size_t(Tid)]) continue;
        if (Work.ReverseTriOrientation(Tid) == EMeshResult::Ok) ++Result.ChangedCount;
    }
    if (Result.ChangedCount > 0) Mesh = std::move(Work);
    return Result;
}
} // namespace UE::Geometry
