// The fill-region rebuild: delete, fill, smooth the seam normals, flatten, match the texel density
// of the surrounding UVs and place the island in the free space beside them.

#include "Tools/FeatureEraser/QKFeatureEraserFillRegion.h"
#include "QKInfillRaster.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "DynamicMesh/MeshNormals.h"
#include "MeshBoundaryLoops.h"
#include "Operations/HoleFill/MeshHoleFill.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

namespace QK::FeatureEraser
{
using UE::Geometry::FDynamicMesh3;
using UE::Geometry::FDynamicMeshUVOverlay;
using UE::Geometry::FIndex3i;

void FUVBounds::Contain(const FVector2d& P)
{
    Min.X = std::min(Min.X, P.X);
    Min.Y = std::min(Min.Y, P.Y);
    Max.X = std::max(Max.X, P.X);
    Max.Y = std::max(Max.Y, P.Y);
}

namespace
{
/** UV area (half the absolute 2D cross product) and 3D area summed over triangles with UVs. */
struct FAreaSums
{
    double UV = 0;
    double Surface = 0;
};

double UVArea(const FDynamicMeshUVOverlay& UVs, int32 Tid, FUVBounds* Bounds)
{
    FVector2f A, B, C;
    UVs.GetTriElements(Tid, A, B, C);
    if (Bounds)
    {
        Bounds->Contain(FVector2d(A.X, A.Y));
        Bounds->Contain(FVector2d(B.X, B.Y));
        Bounds->Contain(FVector2d(C.X, C.Y));
    }
    return 0.5 * std::abs(double(B.X - A.X) * double(C.Y - A.Y) - double(C.X - A.X) * double(B.Y - A.Y));
}

/** Vertices on the edges between the selection and the rest: where the holes will open. */
std::unordered_set<int32> SelectionBorderVertices(const FDynamicMesh3& Mesh, const std::unordered_set<int32>& Selected)
{
    std::unordered_set<int32> Border;
    for (int32 Tid : Selected)
    {
        const FIndex3i Edges = Mesh.GetTriEdges(Tid);
        for (int32 Side = 0; Side < 3; ++Side)
        {
            const UE::Geometry::FIndex2i Tris = Mesh.GetEdgeT(Edges[Side]);
            const int32 Other = Tris.A == Tid ? Tris.B : Tris.A;
            if (Other >= 0 && !Selected.count(Other))
            {
                const UE::Geometry::FIndex2i Verts = Mesh.GetEdgeV(Edges[Side]);
                Border.insert(Verts.A);
                Border.insert(Verts.B);
            }
        }
    }
    return Border;
}

/** Angle-weighted vertex normals written into every normal element around each loop vertex, so
    the old and the new triangles meet without a shading crease. */
void SmoothSeamNormals(FDynamicMesh3& Mesh, const std::vector<UE::Geometry::FEdgeLoop>& Loops)
{
    UE::Geometry::FDynamicMeshNormalOverlay* Normals = Mesh.Attributes()->PrimaryNormals();
    if (!Normals)
        return;
    std::vector<int32> Around;
    for (const UE::Geometry::FEdgeLoop& Loop : Loops)
        for (int32 Vid : Loop.Vertices)
        {
            if (!Mesh.IsVertex(Vid))
                continue;
            const FVector3f Normal(UE::Geometry::FMeshNormals::ComputeVertexNormal(Mesh, Vid, false, true));
            Mesh.GetVtxTriangles(Vid, Around);
            for (int32 Tid : Around)
            {
                const int32 Element = Normals->GetElementIDAtVertex(Tid, Vid);
                if (Element >= 0)
                    Normals->SetElement(Element, Normal);
            }
        }
}

/** Marks, in a Width x Height grid over UV [0, 1], the cells the UV triangles accepted by Use cover
    (their pixel centres and the cells of their corners, so that slivers count too). */
template <typename UseType>
std::vector<uint8> RasterizeUVTriangles(const FDynamicMesh3& Mesh, const FDynamicMeshUVOverlay& UVs, int32 Width, int32 Height,
                                        UseType&& Use)
{
    std::vector<uint8> Covered(size_t(Width) * size_t(Height), 0);
    const auto Mark = [&](int32 X, int32 Y) {
        if (X >= 0 && Y >= 0 && X < Width && Y < Height)
            Covered[size_t(Y) * size_t(Width) + size_t(X)] = 1;
    };
    for (int32 Tid : Mesh.TriangleIndicesItr())
    {
        if (!UVs.IsSetTriangle(Tid) || !Use(Tid))
            continue;
        FVector2f A, B, C;
        UVs.GetTriElements(Tid, A, B, C);
        const FVector2d P[3] = {FVector2d(A.X * Width, A.Y * Height), FVector2d(B.X * Width, B.Y * Height),
                                FVector2d(C.X * Width, C.Y * Height)};
        Detail::RasterizeTriangle(P[0], P[1], P[2], Width, Height, [&](int32 X, int32 Y, double, double, double) { Mark(X, Y); });
        for (const FVector2d& Corner : P)
            Mark(int32(std::floor(Corner.X)), int32(std::floor(Corner.Y)));
    }
    return Covered;
}

/** The largest square of UV space that no existing triangle covers, kept Margin away from them:
    its lower corner and side, found on a grid of GridSize cells; side 0 when the layout is full. */
std::pair<FVector2d, double> LargestFreeSquare(const FDynamicMesh3& Mesh, const FDynamicMeshUVOverlay& UVs,
                                               const std::unordered_set<int32>& Island, double Margin)
{
    constexpr int32 GridSize = 256;
    const std::vector<uint8> Covered =
        RasterizeUVTriangles(Mesh, UVs, GridSize, GridSize, [&](int32 Tid) { return Island.count(Tid) == 0; });
    std::vector<int32> Run(size_t(GridSize) * GridSize, 0);
    int32 Best = 0, BestX = 0, BestY = 0;
    for (int32 Y = 0; Y < GridSize; ++Y)
        for (int32 X = 0; X < GridSize; ++X)
        {
            const size_t Cell = size_t(Y) * GridSize + size_t(X);
            if (Covered[Cell])
                continue;
            const int32 Left = X > 0 ? Run[Cell - 1] : 0, Below = Y > 0 ? Run[Cell - GridSize] : 0;
            const int32 Diagonal = X > 0 && Y > 0 ? Run[Cell - GridSize - 1] : 0;
            Run[Cell] = 1 + std::min({Left, Below, Diagonal});
            if (Run[Cell] > Best)
            {
                Best = Run[Cell];
                BestX = X - Best + 1;
                BestY = Y - Best + 1;
            }
        }
    const double Side = double(Best) / GridSize - 2.0 * Margin;
    if (Side <= 0.0)
        return {FVector2d(0, 0), 0.0};
    return {FVector2d(double(BestX) / GridSize + Margin, double(BestY) / GridSize + Margin), Side};
}

/** Scales and moves the new elements beside the existing UVs, to the right or above, whichever has
    more room, shrunk where needed so that the island stays inside [0, 1]; when neither side has room,
    into the largest free square of the layout. Returns the placed bounds. */
FUVBounds PlaceIsland(const FDynamicMesh3& Mesh, FDynamicMeshUVOverlay& UVs, const std::vector<int32>& NewElements,
                      const std::unordered_set<int32>& IslandTriangles, const FUVBounds& Existing, double Scale, double Margin,
                      int32 Width, int32 Height)
{
    FUVBounds Island;
    for (int32 Element : NewElements)
    {
        const FVector2f UV = UVs.GetElement(Element);
        Island.Contain(FVector2d(UV.X, UV.Y));
    }
    const FVector2d Pad(8.0 / Width, 8.0 / Height);
    const FVector2d Extent = (Island.Max - Island.Min) * Scale;
    // The room of a region from Origin to the far padded corner of [0, 1], as the factor that fits
    // the island into it (at most 1); 0 when the region is empty.
    const auto Fit = [&](const FVector2d& Origin) {
        const double RoomX = 1.0 - Pad.X - Origin.X, RoomY = 1.0 - Pad.Y - Origin.Y;
        if (RoomX <= 0.0 || RoomY <= 0.0)
            return 0.0;
        return std::min({1.0, Extent.X > 0 ? RoomX / Extent.X : 1.0, Extent.Y > 0 ? RoomY / Extent.Y : 1.0});
    };
    FVector2d Origin = Pad;
    double Factor = Fit(Origin);
    if (Existing.IsValid())
    {
        const FVector2d Right(Existing.Max.X + Margin + Pad.X, Existing.Min.Y + Pad.Y);
        const FVector2d Above(Existing.Min.X + Pad.X, Existing.Max.Y + Margin + Pad.Y);
        const bool bRightFirst = 1.0 - Existing.Max.X >= 1.0 - Existing.Max.Y;
        Origin = bRightFirst ? Right : Above;
        Factor = Fit(Origin);
        if (Factor <= 0.0)
        {
            Origin = bRightFirst ? Above : Right;
            Factor = Fit(Origin);
        }
        if (Factor <= 0.0)
        {
            const auto [Corner, Side] = LargestFreeSquare(Mesh, UVs, IslandTriangles, std::max(Margin, std::max(Pad.X, Pad.Y)));
            Origin = Corner;
            const double Longest = std::max(Extent.X, Extent.Y);
            Factor = Side > 0.0 && Longest > 0.0 ? std::min(1.0, Side / Longest) : 0.0;
            if (Factor <= 0.0)
            {
                // A layout without any free space: the island is kept tiny in a corner, still in [0, 1].
                Origin = Pad;
                Factor = Longest > 0.0 ? std::min(1.0, std::min(Pad.X, Pad.Y) / Longest) : 1.0;
            }
        }
    }
    FUVBounds Placed;
    for (int32 Element : NewElements)
    {
        const FVector2f UV = UVs.GetElement(Element);
        const FVector2d Moved = (FVector2d(UV.X, UV.Y) - Island.Min) * (Scale * Factor) + Origin;
        UVs.SetElement(Element, FVector2f(float(Moved.X), float(Moved.Y)));
        Placed.Contain(Moved);
    }
    return Placed;
}

void LogPlacement(const FUVBounds& Existing, const FUVBounds& Placed)
{
    const bool bOutside = Placed.Min.X < 0 || Placed.Min.Y < 0 || Placed.Max.X > 1 || Placed.Max.Y > 1;
    UE_LOG(LogTemp, Display, "QKFeatureEraser placement: existing UV bounds [%.3f,%.3f]-[%.3f,%.3f], island placed [%.3f,%.3f]-[%.3f,%.3f]%s",
           Existing.Min.X, Existing.Min.Y, Existing.Max.X, Existing.Max.Y, Placed.Min.X, Placed.Min.Y, Placed.Max.X, Placed.Max.Y,
           bOutside ? "  *** OUTSIDE [0,1] \xE2\x80\x94 island will sample/paint wrong texels ***" : "");
}
} // namespace

FFillRegionResult BuildFillRegion(const FDynamicMesh3& Source, const std::vector<int32>& EraseTriangles, const FFillRegionOptions& Options,
                                  int32 TextureWidth, int32 TextureHeight)
{
    FFillRegionResult Result;
    Result.Mesh = std::make_shared<FDynamicMesh3>(Source);
    FDynamicMesh3& Mesh = *Result.Mesh;
    if (EraseTriangles.empty())
        return Result;
    const int32 W = std::max(1, TextureWidth), H = std::max(1, TextureHeight);

    std::unordered_set<int32> Selected;
    for (int32 Tid : EraseTriangles)
        if (Mesh.IsTriangle(Tid))
            Selected.insert(Tid);
    const std::unordered_set<int32> Border = SelectionBorderVertices(Mesh, Selected);
    for (int32 Tid : Selected)
        Mesh.RemoveTriangle(Tid, true, false);

    std::vector<UE::Geometry::FEdgeLoop> Loops;
    {
        UE::Geometry::FMeshBoundaryLoops All(&Mesh);
        for (const UE::Geometry::FEdgeLoop& Loop : All.Loops)
            if (std::any_of(Loop.Vertices.begin(), Loop.Vertices.end(), [&](int32 Vid) { return Border.count(Vid) != 0; }))
                Loops.push_back(Loop);
    }
    if (!Loops.empty())
    {
        UE::Geometry::FMeshHoleFill Fill(&Mesh);
        Fill.Options.FillType = UE::Geometry::EHoleFillType::Smooth;
        Fill.Options.bRemoveIsolatedTriangles = false;
        Fill.Options.bQuickFillSmallHoles = false;
        Fill.Options.Smooth.bConstrainToHoleInterior = true;
        Fill.Options.Smooth.InteriorSmoothness = Options.FillSmoothness;
        Fill.Options.Smooth.RemeshingExteriorRegionWidth = 2;
        Fill.Options.Smooth.SmoothingExteriorRegionWidth = 2;
        Fill.Options.Smooth.SmoothingInteriorRegionWidth = 2;
        Fill.Options.Smooth.FillDensityScalar = Options.FillDensity;
        Fill.Options.Smooth.bProjectDuringRemesh = false;
        Result.FillTriangles = Fill.Fill(Loops).NewTriangles;
        std::sort(Result.FillTriangles.begin(), Result.FillTriangles.end());
    }
    // A mesh that came without attributes gets them (the scene expects them) but no island: its
    // fresh UV layer holds no texture mapping to continue.
    const bool bHadUVs = Mesh.HasAttributes() && Mesh.Attributes()->NumUVLayers() > 0;
    if (!Mesh.HasAttributes())
        Mesh.EnableAttributes();
    else
        SmoothSeamNormals(Mesh, Loops);

    FDynamicMeshUVOverlay* UVs = bHadUVs ? Mesh.Attributes()->PrimaryUV() : nullptr;
    if (Result.FillTriangles.empty() || !UVs)
        return Result;
    std::vector<int32> NewElements;
    Result.bFlattened = FlattenRegionToIsland(Mesh, UVs, Result.FillTriangles, Options.NormalSmoothingRounds, 0.25, Result.IslandFrame,
                                              NewElements);
    if (!Result.bFlattened)
    {
        UE_LOG(LogTemp, Warning, "QKFeatureEraserTool: ExpMap flattening failed (fill region may be disconnected).");
        return Result;
    }

    const std::unordered_set<int32> FillSet(Result.FillTriangles.begin(), Result.FillTriangles.end());
    FAreaSums Existing, Island;
    for (int32 Tid : Mesh.TriangleIndicesItr())
    {
        if (!UVs->IsSetTriangle(Tid))
            continue;
        const bool bFill = FillSet.count(Tid) != 0;
        FAreaSums& Sums = bFill ? Island : Existing;
        Sums.UV += UVArea(*UVs, Tid, bFill ? nullptr : &Result.ExistingBounds);
        Sums.Surface += TriangleArea3D(Mesh, Tid);
    }
    const double ExistingDensity = Existing.UV > 0 && Existing.Surface > 0 ? std::sqrt(Existing.UV / Existing.Surface) : 1.0;
    double Ratio = ExistingDensity;
    if (Island.UV > 0 && Island.Surface > 0)
    {
        const double IslandDensity = std::sqrt(Island.UV / Island.Surface);
        Ratio = IslandDensity > 1e-4 ? ExistingDensity / IslandDensity : 1.0;
    }
    const double Scale = std::max(double(Options.UVDensityScale), 0.01) * Ratio;
    Result.PlacedBounds = PlaceIsland(Mesh, *UVs, NewElements, FillSet, Result.ExistingBounds, Scale, Options.IslandMargin, W, H);
    LogPlacement(Result.ExistingBounds, Result.PlacedBounds);
    return Result;
}

FImage PaintIslandOrange(const FImage& Texture, int32 Width, int32 Height, const FDynamicMesh3& Mesh,
                         const std::vector<int32>& IslandTriangles)
{
    FImage Out;
    if (Texture.IsDataValid() && Texture.GetNumPixels() > 0)
        Texture.CopyTo(Out, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    if (!Out.IsDataValid() || Out.GetNumPixels() == 0)
    {
        Out.Init(std::max(1, Width), std::max(1, Height), ERawImageFormat::BGRA8, EGammaSpace::sRGB);
        std::fill(Out.RawData.begin(), Out.RawData.end(), uint8(255));
    }
    const FDynamicMeshUVOverlay* UVs = Mesh.HasAttributes() ? Mesh.Attributes()->PrimaryUV() : nullptr;
    if (!UVs || IslandTriangles.empty())
        return Out;
    const int32 W = Out.SizeX, H = Out.SizeY;
    const std::unordered_set<int32> Island(IslandTriangles.begin(), IslandTriangles.end());
    const std::vector<uint8> Own = RasterizeUVTriangles(Mesh, *UVs, W, H, [&](int32 Tid) { return Island.count(Tid) != 0; });
    const std::vector<uint8> Others = RasterizeUVTriangles(Mesh, *UVs, W, H, [&](int32 Tid) { return Island.count(Tid) == 0; });
    // The island's texels grown by 6 (a square reach, row pass then column pass), so that filtering
    // at its edges still reads orange; the growth never reaches texels other triangles use.
    constexpr int32 Grow = 6;
    std::vector<uint8> Rows(Own.size(), 0), Grown(Own.size(), 0);
    for (int32 Y = 0; Y < H; ++Y)
        for (int32 X = 0; X < W; ++X)
            if (Own[size_t(Y) * W + X])
                for (int32 DX = std::max(0, X - Grow); DX <= std::min(W - 1, X + Grow); ++DX)
                    Rows[size_t(Y) * W + DX] = 1;
    for (int32 X = 0; X < W; ++X)
        for (int32 Y = 0; Y < H; ++Y)
            if (Rows[size_t(Y) * W + X])
                for (int32 DY = std::max(0, Y - Grow); DY <= std::min(H - 1, Y + Grow); ++DY)
                    Grown[size_t(DY) * W + X] = 1;
    static constexpr uint8 Orange[4] = {0, 128, 255, 255};
    for (size_t Pixel = 0; Pixel < Own.size(); ++Pixel)
        if (Own[Pixel] || (Grown[Pixel] && !Others[Pixel]))
            std::memcpy(&Out.RawData[Pixel * 4], Orange, 4);
    return Out;
}
} // namespace QK::FeatureEraser
