// Shared pieces of the painting tools: UV lookups, colour picks, the palette and the falloff.

#include "Tools/TexturePaint/QKPaintColorUtil.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "PropertyTypes/ColorPalette.h"
#include "Tools/TexturePaint/QKTexelColor.h"
#include "ZVImageSampling.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace QK
{
// Small helpers that do not depend on one another's state: finding the UV under a hit point,
// reading a colour from a pixel buffer, keeping the recent colours and shaping the brush edge. For
// a colour pick, FindHitUV turns a hit into a UV that SamplePixels can read, with WrapUnit
// available to bring it into 0 to 1. The lookups report failure through their return value.
bool MeshHasUVs(const UE::Geometry::FDynamicMesh3* Mesh)
{
    const auto* Attributes = Mesh ? Mesh->Attributes() : nullptr;
    const auto* UVs = Attributes ? Attributes->GetUVLayer(0) : nullptr;
    return UVs && UVs->ElementCount() > 0;
}

bool FindHitUV(const UE::Geometry::FDynamicMesh3& Mesh, int32 TriangleID, const FVector3d& LocalPoint, FVector2f& OutUV)
{
    if (!Mesh.IsTriangle(TriangleID) || !MeshHasUVs(&Mesh) || !Mesh.Attributes()->GetUVLayer(0)->IsSetTriangle(TriangleID))
        return false;
    FVector3d A, B, C;
    Mesh.GetTriVertices(TriangleID, A, B, C);
    // Barycentric weights of the point projected into the triangle's plane.
    const FVector3d E0 = B - A, E1 = C - A, P = LocalPoint - A;
    // With A = (0, 0), B = (2, 0), C = (0, 2) and P = (0.5, 1), the products are 4, 0, 4, 1 and 2,
    // the denominator is 16, and the weights come to W1 = 0.25, W2 = 0.5 and W0 = 0.25.
    const double D00 = E0.Dot(E0), D01 = E0.Dot(E1), D11 = E1.Dot(E1), D20 = P.Dot(E0), D21 = P.Dot(E1);
    const double Denominator = D00 * D11 - D01 * D01;
    // Equals the square of twice the triangle's area, so a collapsed triangle stops here before
    // the division.
    if (std::abs(Denominator) < 1e-20)
        return false;
    const double W1 = (D11 * D20 - D01 * D21) / Denominator;
    const double W2 = (D00 * D21 - D01 * D20) / Denominator;
    const double W0 = 1.0 - W1 - W2;
    FVector2f UV0, UV1, UV2;
    Mesh.Attributes()->GetUVLayer(0)->GetTriElements(TriangleID, UV0, UV1, UV2);
    OutUV = FVector2f(float(W0 * UV0.X + W1 * UV1.X + W2 * UV2.X), float(W0 * UV0.Y + W1 * UV1.Y + W2 * UV2.Y));
    return true;
}

float WrapUnit(float Value)
{
    // Exactly 1 stays 1 and does not wrap to 0, so the far edge of the texture keeps its own
    // texels. Outside the range, 1.25 gives 0.25 and -0.25 gives 0.75.
    if (Value >= 0.0f && Value <= 1.0f)
        return Value;
    float Wrapped = std::fmod(Value, 1.0f);
    return Wrapped < 0.0f ? Wrapped + 1.0f : Wrapped;
}

// OutColor is written only on success.
bool SamplePixels(const std::vector<FColor>& Pixels, int32 Width, int32 Height, const FVector2f& UV, bool bNearest,
                  bool bSRGB, FLinearColor& OutColor)
{
    if (Pixels.size() < size_t(Width) * size_t(Height))
        return false;
    uint32 Sampled = 0;
    // The sampler works byte by byte, so the BGRA order comes back as it went in.
    if (!SampleImageRGBA8(reinterpret_cast<const uint32*>(Pixels.data()), Width, Height, FVector2d(UV.X, UV.Y), Sampled, bNearest))
        return false;
    FColor Texel;
    std::memcpy(&Texel, &Sampled, sizeof(Texel));
    OutColor = TexelToLinearColor(Texel, bSRGB);
    return true;
}

void AddRecentPaletteColor(FZVColorPalette& Palette, const FLinearColor& Color)
{
    // Colours count as equal if their clamped 8-bit values match, so tiny float differences add no
    // duplicates: 0.5 becomes 128. A colour already present keeps its place and no broadcast
    // follows.
    auto Quantise = [](const FLinearColor& C) {
        auto Byte = [](float V) { return uint32(std::trunc(std::clamp(V, 0.0f, 1.0f) * 255.0f + 0.5f)); };
        return Byte(C.R) | Byte(C.G) << 8 | Byte(C.B) << 16 | Byte(C.A) << 24;
    };
    const uint32 Key = Quantise(Color);
    for (const FLinearColor& Existing : Palette.Colors)
        if (Quantise(Existing) == Key)
            return;
    // New colours go in at index 2, leaving the first two entries in place; beyond 30 the last one
    // drops out.
    Palette.Colors.insert(Palette.Colors.begin() + std::min<size_t>(2, Palette.Colors.size()), Color);
    if (Palette.Colors.size() > 30)
        Palette.Colors.resize(30);
    Palette.OnPaletteChanged.Broadcast();
}

// T is the distance as a share of the radius and F the share of it that fades. With F = 0.5, T =
// 0.75 gives Q = 0.5 and (1 - 0.25)^3, about 0.42.
float EvaluateBrushFalloff(double T, double F)
{
    const double C = std::clamp(1.0 - F, 0.0, 1.0);
    if (T <= C)
        return 1.0f;
    // With F = 0 there is no fading band; the small floor avoids dividing by zero, and any T
    // beyond 1 gives 0.
    const double Q = std::clamp((T - C) / std::max(1.0 - C, 1e-12), 0.0, 1.0);
    const double OneMinus = 1.0 - Q * Q;
    return float(OneMinus * OneMinus * OneMinus);
}
} // namespace QK
