#pragma once

// The feature eraser's conversation with an image model, without the model: the square picture of
// the surface around the fill region (unrolled by an exponential map centred on the region, the
// region blanked, the surrounding texels sampled from the texture), its inpaint mask and the
// bookkeeping that maps picture pixels back to texels; and the compositing of the model's answer
// into the texture: colour statistics transfer, the island's texels, dilation, a smooth blend band
// over the surrounding triangles and gutter filling. Pure functions on images and one mesh.

#include "CoreMinimal.h"
#include "DynamicMesh/DynamicMesh3.h"
#include "Image/Image.h"

#include <memory>
#include <vector>

/** One triangle seen twice: its corners in UV layer 0 and in the infill picture's pixels. */
struct FQKInfillTriangle
{
    FVector2f UV[3];
    FVector2f Pixel[3];
};

/** The last answer and everything needed to composite it again. */
struct FQKInfillResult
{
    FImage ResultImage;
    FImage TextureImage;
    FImage SourceImage;
    std::vector<uint8> KnownFlags;
    std::vector<FQKInfillTriangle> FillTris;
    std::vector<FQKInfillTriangle> ContextTris;
    std::vector<float> FillDistance;
    int32 ImageSize = 0;
    int32 TextureWidth = 0;
    int32 TextureHeight = 0;
    int32 MaskExpansionCount = 0;
};

namespace QK::FeatureEraser
{
enum class EInfillPictureStatus : uint8
{
    Ok,
    NoUVLayer,   // silently nothing to do
    NoCenter,    // "Could not find the geodesic center of the fill region."
    Degenerate,  // "Fill region is degenerate; cannot build an infill parameterization."
    NoIslandUVs, // "Fill region has no UVs to infill into."
};

struct FInfillPictureOptions
{
    /** N, the picture's side; clamped to 16..4096. */
    int32 ImageSize = 512;
    float ContextRadiusScale = 3.0f;
    int32 MaskExpansion = 4;
    /** Image-edit models get the masked area painted orange in the source picture. */
    bool bPaintMaskOrange = false;
};

struct FInfillPicture
{
    EInfillPictureStatus Status = EInfillPictureStatus::Ok;
    FImage Source;
    FImage Mask;
    /** Picture bytes of the known flags and the fill distance (empty without context). */
    std::vector<uint8> KnownFlags;
    std::vector<float> FillDistance;
    std::vector<FQKInfillTriangle> FillTris;
    std::vector<FQKInfillTriangle> ContextTris;
    /** BGRA8 sRGB copy of the texture; empty when the material has none. */
    FImage TextureCopy;
    int32 TextureWidth = 512;
    int32 TextureHeight = 512;
    int32 MaskExpansionCount = 0;
    /** The checkerboard patch: the pictured triangles lifted off the surface, UVs = picture / N. */
    std::shared_ptr<UE::Geometry::FDynamicMesh3> ContextPatch;
};

/** Builds the picture for the fill triangles of Mesh (whose UV layer 0 holds the new island) and
    Texture (any format; empty for none). Stops at the first failing step with its status. */
FInfillPicture BuildInfillPicture(const UE::Geometry::FDynamicMesh3& Mesh, const std::vector<int32>& FillTriangles, const FImage& Texture,
                                  const FInfillPictureOptions& Options);

/** The texture with Result's answer composited; empty when the result is incomplete (no answer of
    N x N, no size). BleedDistance is clamped to 0..128. */
FImage CompositeInfill(const FQKInfillResult& Result, int32 BleedDistance, bool bToneMatch);

/** Two-pass chamfer distance (1 and sqrt 2) in pixels from the set pixels of Seeds (W x H); 1e9
    where none is reachable. */
std::vector<float> ChamferDistance(const std::vector<uint8>& Seeds, int32 W, int32 H);
} // namespace QK::FeatureEraser
