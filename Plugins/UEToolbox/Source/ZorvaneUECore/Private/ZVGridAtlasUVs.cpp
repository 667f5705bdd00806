/*
 * Projects every UV island of a mesh onto a plane and packs the islands into a square atlas at a
 * uniform texel density. MeasureIsland finds axes, bounds and texel size of each island,
 * FirstAtlasSize estimates a starting size from the total area, and PackShelves is retried with
 * doubled sizes until everything fits. Coordinates are written only after a fit is found, so a
 * failed fit keeps the old ones, although bowties have already been split by then.
 */
#include "ZVGridAtlasUVs.h"

#include "Async/ParallelFor.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Math/Frame3.h"
#include "Parameterization/DynamicMeshUVPacker.h"

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace UE::Geometry;

namespace
{
constexpr int64_t MaxAtlasSize = 4096;

struct FAtlasIsland
{
    std::vector<int32_t> Triangles;
    FVector3d AxisX, AxisY;
    // Bounds along AxisX and AxisY in mesh units, while Width, Height, PackedX and PackedY count
    // texels.
    FVector2d Min{HUGE_VAL, HUGE_VAL};
    FVector2d Max{-HUGE_VAL, -HUGE_VAL};
    std::vector<int32_t> Elements;
    int64_t Width = 0, Height = 0;
    int64_t PackedX = 0, PackedY = 0;
};

void ProjectBounds(const FDynamicMesh3& Mesh, FAtlasIsland& Island)
{
    // The bounds start over on each call because MeasureIsland may project a second time with
    // turned axes.
    Island.Min = FVector2d(HUGE_VAL, HUGE_VAL);
    Island.Max = FVector2d(-HUGE_VAL, -HUGE_VAL);
    for (int32_t T : Island.Triangles)
    {
        const FIndex3i Tri = Mesh.GetTriangle(T);
        for (int32_t J = 0; J < 3; ++J)
        {
            const FVector3d P = Mesh.GetVertex(Tri[J]);
            const double X = P.Dot(Island.AxisX), Y = P.Dot(Island.AxisY);
            Island.Min = FVector2d(std::min(Island.Min.X, X), std::min(Island.Min.Y, Y));
            Island.Max = FVector2d(std::max(Island.Max.X, X), std::max(Island.Max.Y, Y));
        }
    }
}

// Frame facing the island's summed normal, turned a quarter about it when that lays the island landscape.
void MeasureIsland(const FDynamicMesh3& Mesh, const FDynamicMeshUVOverlay& UVs, double TexelSize, FAtlasIsland& Island)
{
    FVector3d NormalSum = FVector3d::Zero();
    // Triangle normals have unit length, so each triangle weighs the same whatever its area.
    for (int32_t T : Island.Triangles) NormalSum += Mesh.GetTriNormal(T);
    const FFrame3d Frame(FVector3d::Zero(), FQuat::FindBetweenVectors(FVector3d(0, 0, 1), NormalSum.GetSafeNormal()));
    Island.AxisX = Frame.X();
    Island.AxisY = Frame.Y();
    ProjectBounds(Mesh, Island);
    // The small margin keeps rounding noise from turning an island that is practically square.
    if ((Island.Max.Y - Island.Min.Y) - (Island.Max.X - Island.Min.X) > std::ldexp(1.0, -23))
    {
        const FVector3d OldX = Island.AxisX;
        // The axes (X, Y) become (Y, -X). The minus sign makes this a rotation; a plain swap would
        // mirror the island.
        Island.AxisX = Island.AxisY;
        Island.AxisY = -OldX;
        ProjectBounds(Mesh, Island);
    }
    // Clamped far beyond any atlas so that huge islands still fail the fit instead of overflowing.
    const auto Texels = [TexelSize](double Extent) { return int64_t(std::clamp(std::ceil(Extent / TexelSize - 1e-6), 0.0, 1e9)); };
    // Sizes are rounded up to whole texels after taking off 1e-6, so 4.0000001 texels stay 4 while
    // 4.2 become 5.
    Island.Width = Texels(Island.Max.X - Island.Min.X);
    Island.Height = Texels(Island.Max.Y - Island.Min.Y);
    for (int32_t T : Island.Triangles)
    {
        const FIndex3i E = UVs.GetTriangle(T);
        Island.Elements.insert(Island.Elements.end(), {E.A, E.B, E.C});
    }
    // Neighbouring triangles share elements; sorting and removing duplicates leaves each id once,
    // so it is written once.
    std::sort(Island.Elements.begin(), Island.Elements.end());
    Island.Elements.erase(std::unique(Island.Elements.begin(), Island.Elements.end()), Island.Elements.end());
}

// Shelves, tallest island first; false when some island's top reaches the atlas size or an island
// sticks out on the right.
bool PackShelves(std::vector<FAtlasIsland>& Islands, const std::vector<size_t>& Order, int64_t Size, int64_t Padding)
{
    if (Order.empty()) return true;
    // Order must be sorted by falling height: the first island of a shelf then sets a height that
    // covers all others on it.
    int64_t X = Padding, Y = Padding, ShelfHeight = Islands[Order[0]].Height;
    for (size_t Index : Order)
    {
        FAtlasIsland& Island = Islands[Index];
        // With Size 64, Padding 2 and two islands of 30 by 10, the first passes with 2 + 30 + 4 =
        // 36. The second reaches 36 + 30 + 4 = 70, so a new shelf opens and Y goes from 2 to 2 + 4
        // + 10 = 16.
        if (X + Island.Width + 2 * Padding >= Size)
        {
            X = 0;
            Y += 2 * Padding + ShelfHeight;
            ShelfHeight = Island.Height;
        }
        Island.PackedX = X;
        Island.PackedY = Y;
        X += Island.Width + 2 * Padding;
        // An island wider than the atlas would leave the unit square: that size does not fit either.
        if (Y + Island.Height >= Size || Island.PackedX + Island.Width > Size) return false;
    }
    return true;
}

// Gives the smallest power of two from 8 up that exceeds the root of the padded area: an area of
// 10000 has root 100 and gives 128. A root of 4096 or more is returned as it is, and the caller
// turns down anything above MaxAtlasSize.
int64_t FirstAtlasSize(const std::vector<FAtlasIsland>& Islands, int64_t Padding)
{
    int64_t Area = 0;
    for (const FAtlasIsland& Island : Islands) Area += (Island.Width + 2 * Padding) * (Island.Height + 2 * Padding);
    const int64_t Root = int64_t(std::sqrt(double(Area)));
    for (int64_t Size = 8; Size <= MaxAtlasSize; Size *= 2)
    {
        if (Size > Root) return Size;
    }
    return Root;
}
} // namespace

bool GenerateGridAtlasUVs(FDynamicMesh3& Mesh, const FVector3d& CellSize, int32_t TexelsPerCell, int32_t Padding, int32_t& AtlasSizeOut)
{
    FDynamicMeshUVOverlay* UVs = Mesh.HasAttributes() ? Mesh.Attributes()->PrimaryUV() : nullptr;
    const double Shortest = std::min({std::abs(CellSize.X), std::abs(CellSize.Y), std::abs(CellSize.Z)});
    // Shortest is tested by negation so that a NaN is refused along with zero.
    if (!UVs || TexelsPerCell < 1 || !(Shortest > 0) || Padding < 0) return false;
    const double TexelSize = Shortest / double(TexelsPerCell);

    // Has to run before islands and elements are collected, since splitting changes which elements
    // the triangles use.
    UVs->SplitBowties();
    std::vector<std::vector<int32_t>> IslandTriangles;
    FindUVIslands(*UVs, IslandTriangles);
    std::vector<FAtlasIsland> Islands(IslandTriangles.size());
    for (size_t I = 0; I < Islands.size(); ++I) Islands[I].Triangles = std::move(IslandTriangles[I]);
    // Each task writes to its own island and only reads the mesh and the overlay, so the tasks
    // need no lock.
    ParallelFor("GenerateGridAtlasUVs", int32_t(Islands.size()), 16, [&](int32_t I) { MeasureIsland(Mesh, *UVs, TexelSize, Islands[size_t(I)]); });

    std::vector<size_t> Order(Islands.size());
    std::iota(Order.begin(), Order.end(), 0);
    // A stable sort keeps islands of equal height in their original order, which makes the layout
    // repeatable.
    std::stable_sort(Order.begin(), Order.end(), [&](size_t A, size_t B) { return Islands[A].Height > Islands[B].Height; });
    // The area is only an estimate, as shelves waste space. Each retry overwrites the positions
    // left by the failed attempt.
    int64_t Size = FirstAtlasSize(Islands, Padding);
    while (Size <= MaxAtlasSize && !PackShelves(Islands, Order, Size, Padding)) Size *= 2;
    if (Size > MaxAtlasSize) return false;

    const double InvSize = 1.0 / double(Size);
    for (const FAtlasIsland& Island : Islands)
    {
        for (int32_t E : Island.Elements)
        {
            const FVector3d P = Mesh.GetVertex(UVs->GetParentVertex(E));
            // Uses the same axes and Min as the measuring step. A point 3 units from Min.X, with
            // TexelSize 0.5, PackedX 10 and an atlas of 64, lands at (6 + 10) / 64 = 0.25.
            const double U = ((P.Dot(Island.AxisX) - Island.Min.X) / TexelSize + double(Island.PackedX)) * InvSize;
            const double V = ((P.Dot(Island.AxisY) - Island.Min.Y) / TexelSize + double(Island.PackedY)) * InvSize;
            UVs->SetElement(E, FVector2f(float(U), float(V)));
        }
    }
    // Set on success only; every false return leaves the caller's value alone.
    AtlasSizeOut = int32_t(Size);
    return true;
}
