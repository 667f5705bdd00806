// The fill-region rebuild: delete, fill, smooth the seam normals, flatten, match the texel density
// of the surrounding UVs and place the island in the free space beside them.

#include "Tools/FeatureEraser/QKFeatureEraserFillRegion.h"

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

/** Scales and moves the new elements next to the existing UVs; returns the placed bounds. */
FUVBounds PlaceIsland(FDynamicMeshUVOverlay& UVs, const std::vector<int32>& NewElements, const FUVBounds& Existing, double Scale,
                      double Margin, int32 Width, int32 Height)
{
    FUVBounds Island;
    for (int32 Element : NewElements)
    {
        const FVector2f UV = UVs.GetElement(Element);
        Island.Contain(FVector2d(UV.X, UV.Y));
    }
    FVector2d Origin(8.0 / Width, 8.0 / Height);
    if (Existing.IsValid())
    {
        if (1.0 - Existing.Max.X >= 1.0 - Existing.Max.Y)
            Origin = FVector2d(Existing.Max.X + Margin + 8.0 / Width, Existing.Min.Y + 8.0 / Height);
        else
            Origin = FVector2d(Existing.Min.X + 8.0 / Width, Existing.Max.Y + Margin + 8.0 / Height);
    }
    FUVBounds Placed;
    for (int32 Element : NewElements)
    {
        const FVector2f UV = UVs.GetElement(Element);
        const FVector2d Moved = (FVector2d(UV.X, UV.Y) - Island.Min) * Scale + Origin;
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
    Result.PlacedBounds = PlaceIsland(*UVs, NewElements, Result.ExistingBounds, Scale, Options.IslandMargin, W, H);
    LogPlacement(Result.ExistingBounds, Result.PlacedBounds);
    return Result;
}

FImage PaintIslandOrange(const FImage& Texture, int32 Width, int32 Height, const FUVBounds& Placed)
{
    FImage Out;
    if (Texture.IsDataValid() && Texture.GetNumPixels() > 0)
        Texture.CopyTo(Out, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    if (!Out.IsDataValid() || Out.GetNumPixels() == 0)
    {
        Out.Init(std::max(1, Width), std::max(1, Height), ERawImageFormat::BGRA8, EGammaSpace::sRGB);
        std::fill(Out.RawData.begin(), Out.RawData.end(), uint8(255));
    }
    if (!Placed.IsValid())
        return Out;
    const int32 W = Out.SizeX, H = Out.SizeY;
    const int64 Row0 = std::max<int64>(0, int64(std::floor(H * Placed.Min.Y)) - 6);
    const int64 Row1 = std::min<int64>(H - 1, int64(std::ceil(H * Placed.Max.Y)) + 6);
    const int64 Col0 = std::max<int64>(0, int64(std::floor(W * Placed.Min.X)) - 6);
    const int64 Col1 = std::min<int64>(W - 1, int64(std::ceil(W * Placed.Max.X)) + 6);
    static constexpr uint8 Orange[4] = {0, 128, 255, 255};
    for (int64 Row = Row0; Row <= Row1; ++Row)
        for (int64 Col = Col0; Col <= Col1; ++Col)
            std::memcpy(&Out.RawData[size_t((Row * W + Col) * 4)], Orange, 4);
    return Out;
}
} // namespace QK::FeatureEraser
