// One-ring Laplacian weights (see LaplacianWeights.h).
#include "Operations/Smoothing/LaplacianWeights.h"

#include "Async/ParallelFor.h"

#include <algorithm>
#include <cmath>

namespace UE::Geometry
{
namespace
{
// The cotangent of the angle at O in the triangle (O, P, Q); zero for a degenerate corner.
double CotangentAt(const FVector3d& O, const FVector3d& P, const FVector3d& Q)
{
    const FVector3d A = P - O, B = Q - O;
    // Both the cross product's length and the dot product carry the factor |A||B|, so their
    // quotient is the cotangent with no normalising: 1 at 45 degrees, 0 at 90, negative beyond.
    const double Sin = (A ^ B).Length();
    return Sin > 1e-300 ? (A | B) / Sin : 0.0;
}

double CotangentWeight(const FDynamicMesh3& Mesh, int32_t V, int32_t W)
{
    const int32_t E = Mesh.FindEdge(V, W);
    if (E < 0) return 0.0;
    const FIndex2i Opposite = Mesh.GetEdgeOpposingV(E);
    const FVector3d PV = Mesh.GetVertex(V), PW = Mesh.GetVertex(W);
    double Weight = 0.0;
    // A negative opposite vertex means there is no triangle on that side, so a boundary edge gets
    // half of one cotangent only.
    for (const int32_t O : {Opposite.A, Opposite.B})
        if (O >= 0) Weight += 0.5 * CotangentAt(Mesh.GetVertex(O), PV, PW);
    // Obtuse angles can make the sum negative: two of 120 degrees give about -0.58, stored as 0.
    // Without the clamp the weighted average could leave the neighbours' hull.
    return std::max(Weight, 0.0);
}
} // namespace

void FLaplacianWeights::Build(const FDynamicMesh3& Mesh, const std::vector<int32_t>& VertexIDs, ELaplacianWeightType Type)
{
    Rows = VertexIDs;
    const int32_t Count = int32_t(Rows.size());
    RowStart.assign(size_t(Count) + 1, 0);
    // Row starts are fixed before the parallel loop, so each row fills its own slots without
    // locking.
    for (int32_t I = 0; I < Count; ++I) RowStart[size_t(I) + 1] = RowStart[size_t(I)] + std::max(0, Mesh.GetVtxEdgeCount(Rows[size_t(I)]));
    Neighbours.assign(size_t(RowStart[size_t(Count)]), -1);
    Weights.assign(size_t(RowStart[size_t(Count)]), 0.0);
    WeightSums.assign(size_t(Count), 0.0);
    VertexAreas.assign(size_t(Count), 0.0);
    ParallelFor("LaplacianWeights", Count, 256, [&](int32_t I) {
        const int32_t V = Rows[size_t(I)];
        if (!Mesh.IsVertex(V)) return;
        size_t Slot = size_t(RowStart[size_t(I)]);
        const size_t Begin = Slot;
        double Sum = 0.0;
        Mesh.EnumerateVertexVertices(V, [&](int32_t W) {
            const double Weight = Type == ELaplacianWeightType::Cotangent ? CotangentWeight(Mesh, V, W) : 1.0;
            Neighbours[Slot] = W;
            Weights[Slot++] = Weight;
            Sum += Weight;
        });
        // Written negated so that a NaN sum also falls back to uniform weights. With four
        // neighbours all clamped to 0, Sum becomes 4 and each weight 0.25.
        if (!(Sum > 1e-300))
        {
            Sum = double(Slot - Begin);
            for (size_t K = Begin; K < Slot; ++K) Weights[K] = 1.0;
        }
        for (size_t K = Begin; K < Slot; ++K) Weights[K] /= Sum;
        // The sum from before normalising: multiplying a weight by it gives back the unscaled one.
        WeightSums[size_t(I)] = Sum;
        double Area = 0.0;
        Mesh.EnumerateVertexTriangles(V, [&](int32_t T) { Area += Mesh.GetTriArea(T) / 3.0; });
        VertexAreas[size_t(I)] = Area;
    });
}
} // namespace UE::Geometry
