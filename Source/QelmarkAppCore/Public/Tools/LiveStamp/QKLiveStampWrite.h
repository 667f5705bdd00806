#pragma once

// The live stamp's write: a full-colour stamp of the library composited into the paint-surface
// texels under the stamp square, each texel's red, green and blue mixed towards the stamp's
// bilinear sample by the sample's alpha. Only the stamp region's texels can lie on the square, so
// they are found from the region's triangles rather than by a ball query around the centre, whose
// ball holds several times more texels than the square; the texels taken are the same. Pure: no
// tool, texture object or renderer is touched, so the write can be tested and timed on its own.

#include "CoreMinimal.h"
#include "Tools/StampEdit/QKStampImages.h"
#include "Tools/TexturePaint/QKTexelColor.h"

#include <vector>

class FQKStamp;
class FQKStampROI;
namespace UE::Geometry
{
class FDynamicMesh3;
}

namespace QK
{
/** Writes Stamp over every surface texel strictly within 2 x Region.Radius of LocalCenter whose
    stamp coordinates on Target lie in [0, 1]^2: red, green and blue move towards the sample's
    (decoded as the stamp's sRGB flag says) by its alpha; alpha is kept. Updates TexelColors and
    Pixels, marks each written texel's tile 255, appends (texel, before, after) for each to
    OutChanges in ascending triangle, then texel, order. Returns whether any pixel value changed.
    Nothing happens without the surface's three parts, a region, or a stamp whose pixels hold its
    size. */
bool ApplyLiveStampToSurface(const FQKStampROI& Region, const UE::Geometry::FDynamicMesh3& Target, const FVector3d& LocalCenter,
                             const FQKStamp& Stamp, const FQKStampApplyTarget& Destination, std::vector<FQKTexelColorChange>& OutChanges);
} // namespace QK
