// The stamp texels: the region's target triangles, each prepared once for the barycentric step,
// and their cached texels tested against the ball and the square in parallel batches.

#include "QKStampTexels.h"

#include "Async/ParallelFor.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Tools/Stamps/QKStampROI.h"
#include "Tools/TexturePaint/QKSurfaceCache.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

using UE::Geometry::FDynamicMesh3;

/** One region triangle on the target: the corner stamp coordinates and the terms of the
    barycentric coordinates that do not depend on the point, so each texel pays only for its own
    (the arithmetic is VectorUtil::BarycentricCoords', step for step, so the coordinates agree with
    QK::GetStampCoordinates to the bit). */
struct FQKStampTriangle
{
    int32 TargetTriangle = -1;
    std::array<FVector2f, 3> UV;
    FVector3d A, E0, E1;
    double D00 = 0, D01 = 0, D11 = 0, Denominator = 0;
    bool bDegenerate = false;

    FVector2f At(const ZV::Vector3d& P) const
    {
        if (bDegenerate)
            return UV[0] * 1.0f + UV[1] * 0.0f + UV[2] * 0.0f;
        const FVector3d E2 = FVector3d(P.x, P.y, P.z) - A;
        const double D20 = E2 | E0, D21 = E2 | E1;
        const double V = (D11 * D20 - D01 * D21) / Denominator;
        const double W = (D00 * D21 - D01 * D20) / Denominator;
        return UV[0] * float(1.0 - V - W) + UV[1] * float(V) + UV[2] * float(W);
    }
};

namespace
{
constexpr int32 BatchTriangles = 64;

bool IsOnStamp(const FVector2f& UV) { return UV.X >= 0 && UV.X <= 1 && UV.Y >= 0 && UV.Y <= 1; }

/** The region's triangles that exist on both sides with stamp coordinates, by ascending target ID. */
std::vector<FQKStampTriangle> PrepareStampTriangles(const FQKStampROI& Region, const FDynamicMesh3& Target)
{
    std::vector<FQKStampTriangle> Triangles;
    const UE::Geometry::FDynamicMeshUVOverlay* Overlay = Region.Mesh.HasAttributes() ? Region.Mesh.Attributes()->PrimaryUV() : nullptr;
    if (!Overlay || !Region.Submesh)
        return Triangles;
    const std::vector<int32>& RegionToTarget = Region.Submesh->RegionToTargetTriangle;
    Triangles.resize(RegionToTarget.size());
    ParallelFor("QKStampTriangles", int32(RegionToTarget.size()), 1024, [&](int32 RegionTriangle) {
        const int32 TargetTriangle = RegionToTarget[size_t(RegionTriangle)];
        if (!Target.IsTriangle(TargetTriangle) || !Region.Mesh.IsTriangle(RegionTriangle) || !Overlay->IsSetTriangle(RegionTriangle))
            return;
        FQKStampTriangle& Triangle = Triangles[size_t(RegionTriangle)];
        Triangle.TargetTriangle = TargetTriangle;
        Overlay->GetTriElements(RegionTriangle, Triangle.UV[0], Triangle.UV[1], Triangle.UV[2]);
        const UE::Geometry::FIndex3i Tri = Target.GetTriangle(TargetTriangle);
        Triangle.A = Target.GetVertex(Tri.A);
        Triangle.E0 = Target.GetVertex(Tri.B) - Triangle.A;
        Triangle.E1 = Target.GetVertex(Tri.C) - Triangle.A;
        Triangle.D00 = Triangle.E0 | Triangle.E0;
        Triangle.D01 = Triangle.E0 | Triangle.E1;
        Triangle.D11 = Triangle.E1 | Triangle.E1;
        Triangle.Denominator = Triangle.D00 * Triangle.D11 - Triangle.D01 * Triangle.D01;
        Triangle.bDegenerate = std::abs(Triangle.Denominator) <= std::numeric_limits<double>::min();
    });
    std::erase_if(Triangles, [](const FQKStampTriangle& Triangle) { return Triangle.TargetTriangle < 0; });
    // A region keeps its target's triangle order, so the sort is mostly a check. Should a target
    // triangle appear twice, the stable sort keeps the later one later and the pass below keeps
    // that one, as a lookup table filled in region order would.
    auto ByTarget = [](const FQKStampTriangle& L, const FQKStampTriangle& R) { return L.TargetTriangle < R.TargetTriangle; };
    if (!std::is_sorted(Triangles.begin(), Triangles.end(), ByTarget))
        std::stable_sort(Triangles.begin(), Triangles.end(), ByTarget);
    auto SameTarget = [](const FQKStampTriangle& L, const FQKStampTriangle& R) { return L.TargetTriangle == R.TargetTriangle; };
    if (std::adjacent_find(Triangles.begin(), Triangles.end(), SameTarget) == Triangles.end())
        return Triangles;
    std::vector<FQKStampTriangle> Unique;
    Unique.reserve(Triangles.size());
    for (size_t Index = 0; Index < Triangles.size(); ++Index)
        if (Index + 1 == Triangles.size() || Triangles[Index + 1].TargetTriangle != Triangles[Index].TargetTriangle)
            Unique.push_back(Triangles[Index]);
    return Unique;
}
} // namespace

FQKStampTexelWalk::FQKStampTexelWalk(const FQKStampROI& Region, const FDynamicMesh3& Target, const FVector3d& LocalCenter,
                                     const FQKSurfaceCache& InCache)
    : Cache(InCache), Center(LocalCenter)
{
    const double Radius = 2.0 * Region.Radius;
    if (Radius > 0.0)
    {
        Triangles = PrepareStampTriangles(Region, Target);
        RadiusSquared = Radius * Radius;
    }
}

FQKStampTexelWalk::~FQKStampTexelWalk() = default;

size_t FQKStampTexelWalk::MaxTexels() const
{
    size_t Count = 0;
    for (const FQKStampTriangle& Triangle : Triangles)
        Count += Cache.GetTriangleTexels(Triangle.TargetTriangle).size();
    return Count;
}

int32 FQKStampTexelWalk::NumBatches() const { return int32((Triangles.size() + BatchTriangles - 1) / BatchTriangles); }

void FQKStampTexelWalk::CollectBatch(int32 Batch, std::vector<FQKStampTexel>& Out) const
{
    Out.clear();
    if (Batch < 0)
        return;
    const size_t End = std::min(Triangles.size(), size_t(Batch + 1) * BatchTriangles);
    for (size_t Slot = size_t(Batch) * BatchTriangles; Slot < End; ++Slot)
    {
        const FQKStampTriangle& Triangle = Triangles[Slot];
        for (const int32 Index : Cache.GetTriangleTexels(Triangle.TargetTriangle))
        {
            const ZV::Vector3d& P = Cache.Texels[size_t(Index)].Position;
            const double DX = P.x - Center.X, DY = P.y - Center.Y, DZ = P.z - Center.Z;
            if (DX * DX + DY * DY + DZ * DZ >= RadiusSquared)
                continue;
            const FVector2f UV = Triangle.At(P);
            if (IsOnStamp(UV))
                Out.push_back({Index, UV});
        }
    }
}

namespace QK
{
std::vector<FQKStampTexel> FindStampTexels(const FQKStampROI& Region, const FDynamicMesh3& Target, const FVector3d& LocalCenter,
                                           const FQKSurfaceCache& Cache)
{
    const FQKStampTexelWalk Walk(Region, Target, LocalCenter, Cache);
    std::vector<std::vector<FQKStampTexel>> Batches(static_cast<size_t>(Walk.NumBatches()));
    ParallelFor("QKStampTexels", Walk.NumBatches(), 1, [&](int32 Batch) { Walk.CollectBatch(Batch, Batches[size_t(Batch)]); });
    return JoinStampBatches(Batches);
}
} // namespace QK
