#pragma once

// The three square images of the stamp-based edit tool and the pure steps between them: the start
// image, the capture of texture samples into a stamp image, the radial blend of an edited image
// over the capture, and the per-texel write of a stamp image back into a paint surface. All images
// are 8-bit BGRA, sRGB-encoded, row 0 at stamp coordinate v = 0. Each function states what it
// reads and writes; none touches a tool, a texture object or the renderer, so they can be tested
// and timed on their own. Image rows are filled on engine parallel loops, one row an iteration.

#include "CoreMinimal.h"
#include "Image/Image.h"
#include "Tools/TexturePaint/QKTexelColor.h"
#include "ZorvaneCore/Vector4.h"

#include <vector>

class FQKStampROI;
class FQKPaintSurface;
class FQKTexelChangeList;
namespace UE::Geometry
{
class FDynamicMesh3;
}

/** One texel of the texture under the stamp: its stamp pixel and its linear colour. */
struct FQKStampSample
{
    int32 PixelX = 0;
    int32 PixelY = 0;
    ZV::Vector4f Color{0, 0, 0, 0};
};

/** The radial blend of the edited image over the capture, in units of half the shorter side. */
struct FQKStampBlend
{
    float InnerRadius = 0.5f;
    float FalloffWidth = 0.4f;
    /** Blend centre in stamp coordinates. */
    float CenterU = 0.5f;
    float CenterV = 0.5f;
};

namespace QK
{
/** Side of the start image, and of the tool's stamp images until a capture sizes them. */
constexpr int32 StampImageSize = 1024;
/** Rows and columns on each side that captured and composited images keep transparent. */
constexpr int32 StampTransparentBorder = 2;

/** The start image: StampImageSize square, grey (128, 128, 128, 128) inside, the border (0, 0, 0, 0). */
FImage MakeStampStartImage();
/** Sets alpha 0 on the transparent border of a BGRA8 image. */
void ClearStampImageBorder(FImage& Image);

/** Fills Image (already Width x Height BGRA8, left untouched otherwise) from Samples: each pixel is
    the inverse-squared-distance mean of up to 3 samples within 8 pixels (the exact colour of a
    sample at distance 0), (0, 0, 0, 0) with none near; sRGB-encoded, border transparent.
    False (nothing written) for an empty sample list or an image of the wrong size or format. */
bool FillStampImageFromSamples(const std::vector<FQKStampSample>& Samples, FImage& Image);

/** Writes into Preview (resized when needed) the blend of Generated over Captured: the generated
    pixel within InnerRadius of the centre, the captured one beyond InnerRadius + FalloffWidth, a
    smoothstep mix in linear light between (alpha mixed linearly); the border made transparent.
    Without a generated image of Captured's size, Preview becomes a copy of Captured. False (nothing
    written) when Captured is empty or its bytes do not hold its size. */
bool CompositeStampImages(const FImage& Captured, const FImage& Generated, const FQKStampBlend& Blend, FImage& Preview);

/** Where a stamp image lands in a working texture and what the write collects. */
struct FQKStampApplyTarget
{
    FQKPaintSurface* Surface = nullptr;
    std::vector<FColor>* Pixels = nullptr;
    int32 TextureWidth = 0;
    bool bTextureSRGB = true;
};

/** Writes Image over every surface texel within 2 x Region.Radius of LocalCenter whose stamp
    coordinates on Target lie in [0, 1]^2: the bilinear sample's red, green and blue mixed into the
    texel's linear colour by the sample's alpha (alpha kept). Updates TexelColors and Pixels, marks
    each written texel's tile 255 and makes OutChanges the list of one change per written texel, in
    ascending target triangle order (ascending texel order within a triangle). Returns whether any
    pixel value changed. Nothing happens (OutChanges untouched) without the surface's three parts, a
    valid image or a region. */
bool ApplyStampImageToSurface(const FQKStampROI& Region, const UE::Geometry::FDynamicMesh3& Target, const FVector3d& LocalCenter,
                              const FImage& Image, const FQKStampApplyTarget& Destination, FQKTexelChangeList& OutChanges);

/** The samples of a capture: every surface texel within 2 x Region.Radius of LocalCenter whose
    stamp coordinates lie in [0, 1]^2, with pixel (clamp(floor(W u)), clamp(floor(H v))) of a
    W x H image and its linear colour from the surface. Empty without the surface's parts. */
std::vector<FQKStampSample> CollectStampSamples(const FQKStampROI& Region, const UE::Geometry::FDynamicMesh3& Target,
                                                const FVector3d& LocalCenter, const FQKPaintSurface& Surface, int32 Width,
                                                int32 Height);
} // namespace QK
