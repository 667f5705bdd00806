// The infill picture: the exponential map around the fill region's geodesic centre, the source
// picture and mask rasterised from it, the checkerboard patch, the mask growth and the distance
// field that the blend band reads.

#include "Tools/FeatureEraser/QKFeatureEraserInfill.h"

#include "QKFeatureEraserGeodesic.h"
#include "QKInfillRaster.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "DynamicMesh/MeshNormals.h"
#include "Parameterization/MeshLocalParam.h"
#include "ZVImageSampling.h"

#include <cstring>
#include <unordered_set>

namespace QK::FeatureEraser
{
using UE::Geometry::FDynamicMesh3;
using UE::Geometry::FIndex3i;
using UE::Geometry::FMeshLocalParam;

namespace Detail
{
// Flattens the surface around a set of fill triangles into a square picture and records where each
// triangle landed, so that an answer can be carried back. BuildInfillPicture computes the map
// first, since every pixel position derives from it, then rasterises source, mask and flags in one
// pass over the mesh. Only afterwards is the mask grown and the known flags withdrawn beneath it,
// whereas the distance field starts from the ungrown fill pixels. A failing step leaves its reason
// in Status and returns early. SampleBilinear serves both this pass and the compositing.
bool SampleBilinear(const FImage& Image, const FVector2d& UV, uint8 Out[4])
{
    uint32 Colour = 0;
    const bool bInside = SampleImageRGBA8(reinterpret_cast<const uint32*>(Image.RawData.data()), Image.SizeX, Image.SizeY, UV, Colour, false);
    std::memcpy(Out, &Colour, 4);
    return bInside;
}
} // namespace Detail

namespace
{
constexpr uint8 Black[4] = {0, 0, 0, 255};
constexpr uint8 White[4] = {255, 255, 255, 255};
// The bytes are in BGRA order, so this is red 255, green 128, blue 0.
constexpr uint8 Orange[4] = {0, 128, 255, 255};

FImage OpaqueBlack(int32 N)
{
    FImage Image(N, N, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    for (size_t P = 0; P < size_t(N) * N; ++P)
        std::memcpy(&Image.RawData[P * 4], Black, 4);
    return Image;
}

/** Where the picture sits on the surface: the map over the fill mesh and its half-extent E. */
struct FContextMap
{
    // Computed over the full mesh, so it is queried with the full mesh's vertex IDs, not those of
    // the extracted region.
    std::unique_ptr<FMeshLocalParam> Param;
    // The picture spans -HalfExtent to +HalfExtent on both axes of the map, with the centre vertex
    // in the middle.
    double HalfExtent = 0;
};

// Runs the map twice from the same centre and frame: first on the extracted fill region alone, to
// measure its radius, then on the whole mesh out to a scaled radius, so that the surroundings
// receive coordinates as well.
EInfillPictureStatus ComputeContextMap(const FDynamicMesh3& Mesh, const std::vector<int32>& FillTriangles, double RadiusScale,
                                       FContextMap& Out)
{
    std::vector<int32> TriMap, VertMap;
    const FDynamicMesh3 Sub = Detail::ExtractGeometry(Mesh, FillTriangles, TriMap, VertMap);
    const int32 Centre = Detail::FindGeodesicCentreVertex(Sub);
    // An empty region, or a centre without triangles, offers no normal to build the frame from.
    if (!Sub.IsVertex(Centre) || Sub.GetVtxTriangleCount(Centre) <= 0)
        return EInfillPictureStatus::NoCenter;
    const UE::Geometry::FFrame3d Frame =
        Detail::MakeSeedFrame(Sub.GetVertex(Centre), UE::Geometry::FMeshNormals::ComputeVertexNormal(Sub, Centre));

    FMeshLocalParam Region(&Sub);
    Region.ParamMode = UE::Geometry::ELocalParamTypes::ExponentialMapUpwindAvg;
    Region.ComputeFromVertex(Frame, Centre);
    const double R = Region.GetMaxReachedDistance();
    // The negated test also catches a NaN radius.
    if (!(R > 0))
        return EInfillPictureStatus::Degenerate;

    // Scales below 1.25 are raised to it, so the second map always reaches beyond the fill
    // region's own radius.
    const double D = std::max(RadiusScale, 1.25) * R;
    Out.Param = std::make_unique<FMeshLocalParam>(&Mesh);
    Out.Param->ParamMode = UE::Geometry::ELocalParamTypes::ExponentialMapUpwindAvg;
    // The centre was found in the extracted mesh, so VertMap must translate it back to the full
    // mesh's ID.
    if (!Out.Param->ComputeFromVertex(Frame, VertMap[size_t(Centre)], D))
        return EInfillPictureStatus::NoCenter;
    // Half the side of the square inscribed in a circle of radius D, whose corners just touch the
    // map's limit. With R = 10 and a scale of 2, D is 20 and the half-extent 14.14.
    Out.HalfExtent = D * 0.70710678;
    return EInfillPictureStatus::Ok;
}

// Widens the white area by one pixel per pass through the four direct neighbours. Only the red
// byte is tested, which is enough as the mask holds just black and white.
void GrowMask(FImage& Mask, int32 N, int32 Passes)
{
    // Pixels are collected first and painted after the scan. Painting during it would let one pass
    // run on along the scan direction.
    std::vector<int32> Grow;
    for (int32 Pass = 0; Pass < Passes; ++Pass)
    {
        Grow.clear();
        for (int32 Y = 0; Y < N; ++Y)
            for (int32 X = 0; X < N; ++X)
            {
                const auto Red = [&](int32 PX, int32 PY) { return Mask.RawData[(size_t(PY) * N + PX) * 4 + 2]; };
                if (Red(X, Y) >= 128)
                    continue;
                if ((X > 0 && Red(X - 1, Y) >= 128) || (X + 1 < N && Red(X + 1, Y) >= 128) || (Y > 0 && Red(X, Y - 1) >= 128) ||
                    (Y + 1 < N && Red(X, Y + 1) >= 128))
                    Grow.push_back(Y * N + X);
            }
        // Nothing can grow once the mask is entirely white or entirely black.
        if (Grow.empty())
            break;
        for (int32 P : Grow)
            std::memcpy(&Mask.RawData[size_t(P) * 4], White, 4);
    }
}

// Copies the pictured triangles into a separate mesh whose UVs are their positions in the picture.
// Returns null if no triangle could be added.
std::shared_ptr<FDynamicMesh3> BuildPatch(const FDynamicMesh3& Mesh, const std::vector<int32>& Pictured, const FMeshLocalParam& Param,
                                          double HalfExtent)
{
    auto Patch = std::make_shared<FDynamicMesh3>();
    Patch->EnableAttributes();
    UE::Geometry::FDynamicMeshUVOverlay* UVs = Patch->Attributes()->PrimaryUV();
    const FVector3d Size = Mesh.GetBounds().Max - Mesh.GetBounds().Min;
    // The patch is raised along the vertex normals by 0.15% of the mesh's longest side, so a mesh
    // 200 units long lifts it by 0.3 and it does not coincide with the surface.
    const double Lift = 0.0015 * std::max({Size.X, Size.Y, Size.Z});
    // Maps an original vertex to its copy, with -1 for not copied yet, so triangles that share a
    // vertex also share the copy.
    std::vector<int32> NewOf(size_t(Mesh.MaxVertexID()), -1);
    for (int32 Tid : Pictured)
    {
        const FIndex3i Tri = Mesh.GetTriangle(Tid);
        FIndex3i Mapped;
        for (int32 Corner = 0; Corner < 3; ++Corner)
        {
            int32& New = NewOf[size_t(Tri[Corner])];
            if (New < 0)
            {
                const FVector3d Normal = UE::Geometry::FMeshNormals::ComputeVertexNormal(Mesh, Tri[Corner]);
                New = Patch->AppendVertex(Mesh.GetVertex(Tri[Corner]) + Normal * Lift);
                const FVector2d UV = (Param.GetUV(Tri[Corner]) / HalfExtent + FVector2d(1, 1)) * 0.5;
                const float Value[2] = {float(UV.X), float(UV.Y)};
                // One UV element is added right after each vertex, which keeps both ID sequences
                // equal. The same index triple can therefore serve the triangle and its UVs below.
                UVs->AppendElement(Value);
            }
            Mapped[Corner] = New;
        }
        const int32 NewTid = Patch->AppendTriangle(Mapped);
        // AppendTriangle returns a negative value when it refuses a triangle, and there is then
        // nothing to assign UVs to.
        if (NewTid >= 0)
            UVs->SetTriangle(NewTid, Mapped);
    }
    if (Patch->TriangleCount() == 0)
        return nullptr;
    UE::Geometry::FMeshNormals::QuickRecomputeOverlayNormals(*Patch);
    return Patch;
}
} // namespace

// Approximates the distance to the nearest seed with straight steps of 1 and diagonal steps of
// 1.414. A pixel 3 across and 1 down gets 2 + 1.414 = 3.414, where the exact distance is 3.162.
// Seeds must hold W * H entries; without any seed all values stay at 1e9.
std::vector<float> ChamferDistance(const std::vector<uint8>& Seeds, int32 W, int32 H)
{
    constexpr float Far = 1e9f, Diagonal = 1.4142135f;
    std::vector<float> D(size_t(W) * H, Far);
    for (size_t P = 0; P < D.size(); ++P)
        if (Seeds[P])
            D[P] = 0;
    const auto Relax = [&](int32 X, int32 Y, int32 DX, int32 DY, float Step) {
        const int32 NX = X + DX, NY = Y + DY;
        if (NX < 0 || NY < 0 || NX >= W || NY >= H)
            return;
        float& Here = D[size_t(Y) * W + X];
        Here = std::min(Here, D[size_t(NY) * W + NX] + Step);
    };
    // This sweep carries distances right and down, reading only neighbours it has already passed.
    // The reverse sweep then brings in those from the right and below, so both are needed and the
    // scan direction matters.
    for (int32 Y = 0; Y < H; ++Y)
        for (int32 X = 0; X < W; ++X)
        {
            Relax(X, Y, -1, 0, 1), Relax(X, Y, 0, -1, 1), Relax(X, Y, -1, -1, Diagonal), Relax(X, Y, 1, -1, Diagonal);
        }
    for (int32 Y = H - 1; Y >= 0; --Y)
        for (int32 X = W - 1; X >= 0; --X)
        {
            Relax(X, Y, 1, 0, 1), Relax(X, Y, 0, 1, 1), Relax(X, Y, 1, 1, Diagonal), Relax(X, Y, -1, 1, Diagonal);
        }
    for (float& Value : D)
        if (Value >= Far)
            Value = Far;
    return D;
}

FInfillPicture BuildInfillPicture(const FDynamicMesh3& Mesh, const std::vector<int32>& FillTriangles, const FImage& Texture,
                                  const FInfillPictureOptions& Options)
{
    FInfillPicture Out;
    const UE::Geometry::FDynamicMeshUVOverlay* UVs = Mesh.HasAttributes() ? Mesh.Attributes()->PrimaryUV() : nullptr;
    if (!UVs)
    {
        Out.Status = EInfillPictureStatus::NoUVLayer;
        return Out;
    }
    FContextMap Map;
    Out.Status = ComputeContextMap(Mesh, FillTriangles, Options.ContextRadiusScale, Map);
    if (Out.Status != EInfillPictureStatus::Ok)
        return Out;

    const int32 N = std::clamp(Options.ImageSize, 16, 4096);
    // The texture is optional. Without a usable one the source stays black, no pixel is known and
    // no context triangles are recorded, but the mask and fill records are still made.
    if (Texture.IsDataValid() && Texture.GetNumPixels() > 0 && Texture.CopyTo(Out.TextureCopy, ERawImageFormat::BGRA8, EGammaSpace::sRGB))
    {
        Out.TextureWidth = Out.TextureCopy.SizeX;
        Out.TextureHeight = Out.TextureCopy.SizeY;
    }
    const bool bHasTexture = Out.TextureCopy.GetNumPixels() > 0;
    Out.Source = OpaqueBlack(N);
    Out.Mask = OpaqueBlack(N);
    std::vector<uint8> FillFlags(size_t(N) * N, 0);
    Out.KnownFlags.assign(size_t(N) * N, 0);

    const std::unordered_set<int32> FillSet(FillTriangles.begin(), FillTriangles.end());
    const FMeshLocalParam& Param = *Map.Param;
    std::vector<int32> Pictured;
    for (int32 Tid : Mesh.TriangleIndicesItr())
    {
        const FIndex3i Tri = Mesh.GetTriangle(Tid);
        // A triangle needs map coordinates at all three corners and a set UV triangle. Fill
        // triangles without UVs are dropped here too, which can lead to NoIslandUVs below.
        if (!Param.HasUV(Tri.A) || !Param.HasUV(Tri.B) || !Param.HasUV(Tri.C) || !UVs->IsSetTriangle(Tid))
            continue;
        Pictured.push_back(Tid);
        FQKInfillTriangle Record;
        UVs->GetTriElements(Tid, Record.UV[0], Record.UV[1], Record.UV[2]);
        for (int32 Corner = 0; Corner < 3; ++Corner)
        {
            // Takes map units to pixels: with a half-extent of 10 and N = 512, coordinate 5 gives
            // (0.5 + 1) * 0.5 * 512 = 384. Corners beyond the half-extent land outside 0..N and
            // are kept that way in the record.
            const FVector2d P = (Param.GetUV(Tri[Corner]) / Map.HalfExtent + FVector2d(1, 1)) * 0.5 * double(N);
            Record.Pixel[Corner] = FVector2f(float(P.X), float(P.Y));
        }
        const bool bFill = FillSet.count(Tid) != 0;
        Detail::RasterizeTriangle(Detail::ToD(Record.Pixel[0]), Detail::ToD(Record.Pixel[1]), Detail::ToD(Record.Pixel[2]), N, N,
                                  [&](int32 X, int32 Y, double B0, double B1, double B2) {
                                      const size_t P = size_t(Y) * N + X;
                                      if (bFill)
                                      {
                                          std::memcpy(&Out.Source.RawData[P * 4], Black, 4);
                                          std::memcpy(&Out.Mask.RawData[P * 4], White, 4);
                                          FillFlags[P] = 1;
                                      }
                                      else if (bHasTexture)
                                      {
                                          const FVector2d UV = Detail::Mix(Record.UV, B0, B1, B2);
                                          uint8 Sample[4];
                                          if (Detail::SampleBilinear(Out.TextureCopy, UV, Sample))
                                          {
                                              std::memcpy(&Out.Source.RawData[P * 4], Sample, 4);
                                              Out.KnownFlags[P] = 1;
                                          }
                                      }
                                  });
        if (bFill)
            Out.FillTris.push_back(Record);
        else if (bHasTexture)
            Out.ContextTris.push_back(Record);
    }
    // Built before the check below, so a NoIslandUVs result still carries the patch.
    Out.ContextPatch = BuildPatch(Mesh, Pictured, Param, Map.HalfExtent);
    if (Out.FillTris.empty())
    {
        Out.Status = EInfillPictureStatus::NoIslandUVs;
        return Out;
    }

    // The clamped count is stored, not the requested one, so it agrees with the growth applied
    // here.
    Out.MaskExpansionCount = std::clamp(Options.MaskExpansion, 0, 32);
    GrowMask(Out.Mask, N, Out.MaskExpansionCount);
    for (size_t P = 0; P < size_t(N) * N; ++P)
        if (Out.Mask.RawData[P * 4 + 2] >= 128)
        {
            if (Options.bPaintMaskOrange)
                std::memcpy(&Out.Source.RawData[P * 4], Orange, 4);
            // Covers the grown rim as well as the fill itself: a rim pixel may have been sampled
            // from the texture, yet it no longer counts as known.
            Out.KnownFlags[P] = 0;
        }
    // FillFlags were set before the growth, so distances start at the true edge of the fill
    // triangles, not at the widened mask.
    if (bHasTexture && !Out.ContextTris.empty())
        Out.FillDistance = ChamferDistance(FillFlags, N, N);
    return Out;
}
} // namespace QK::FeatureEraser
