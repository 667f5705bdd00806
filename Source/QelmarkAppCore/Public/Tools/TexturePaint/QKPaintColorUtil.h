#pragma once

// Small pieces the painting tools share: the UV test of a mesh, the texture coordinate under a
// hit, wrapping of coordinates, colour picks from the working texture, the recent-colour palette
// and the brush falloff.

#include "CoreMinimal.h"
#include "DynamicMesh/DynamicMesh3.h"

#include <vector>

struct FZVColorPalette;

namespace QK
{
/** True when Mesh has UV layer 0 with at least one element. */
bool MeshHasUVs(const UE::Geometry::FDynamicMesh3* Mesh);
/** The UV of layer 0 at LocalPoint (mesh local space) on TriangleID, by the barycentric weights of
    the point in the triangle; false for an invalid triangle or one without UVs. */
bool FindHitUV(const UE::Geometry::FDynamicMesh3& Mesh, int32 TriangleID, const FVector3d& LocalPoint, FVector2f& OutUV);
/** A coordinate outside [0, 1] wrapped into it (1.25 -> 0.25, -0.25 -> 0.75); inside it unchanged. */
float WrapUnit(float Value);
/** The linear colour of the BGRA8 Pixels at UV (nearest or bilinear); false outside [0, 1]. */
bool SamplePixels(const std::vector<FColor>& Pixels, int32 Width, int32 Height, const FVector2f& UV, bool bNearest,
                  bool bSRGB, FLinearColor& OutColor);
/** Inserts Color after the palette's first two entries unless a colour with the same bytes is
    there already; keeps at most 30 colours and notifies the palette's listeners. */
void AddRecentPaletteColor(FZVColorPalette& Palette, const FLinearColor& Color);
/** Brush weight at normalised distance T with falloff fraction F: 1 up to 1 - F, then (1 - q^2)^3. */
float EvaluateBrushFalloff(double T, double F);
} // namespace QK
