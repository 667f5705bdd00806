// The projection edit tool's capture: the square image of the texture seen through the held
// rectangle, the samples of the texels visible from that view, the preview image and its HUD
// texture, the reprojection of painted texels onto a new result, and the ray hit to UV conversion.

#include "Tools/ProjectionEdit/QKProjectionBasedTexEditTool.h"

#include "Async/ParallelFor.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Engine/Texture2D.h"
#include "Engine/World.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "PreviewMesh.h"
#include "Tools/ProjectionEdit/QKProjectionSampling.h"
#include "TransformTypes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Casts rays through the dragged rectangle to copy the visible texture into a square image, and
// records which texels that view sees and where they fall in the image. With those samples, a new
// result can be put back on the texture without casting rays again. Capture fills CaptureRecord,
// then calls UpdatePreview and then BuildProjectionSamples, since the samples read both the record
// and the preview. ApplyEditedImage follows the same order, with ReprojectSamples last. The
// parallel loops write only to slots of their own index; shared containers are filled serially
// afterwards.
#define LOCTEXT_NAMESPACE "UQKProjectionBasedTexEditTool"

namespace
{
constexpr int32 MinCaptureResolution = 64;
constexpr int32 MaxCaptureResolution = 2048;
/** A texel counts as visible when the first hit toward it is at least this share of its distance. */
constexpr double OcclusionTolerance = 0.995;
/** Cell side of the brush's sample grid: a default brush (radius 50) visits about 50 cells. */
constexpr float BrushGridCellPixels = 16.0f;

bool HasPixels(const FImage& Image)
{
    // Four bytes per pixel is the BGRA8 layout, so data that passes can be read as FColor. The
    // casts come before the multiplication to keep large sizes from overflowing int32.
    return Image.SizeX > 0 && Image.SizeY > 0 && Image.RawData.size() >= size_t(Image.SizeX) * size_t(Image.SizeY) * 4;
}

FLinearColor Lerp(const FLinearColor& A, const FLinearColor& B, float T)
{
    return FLinearColor(A.R + (B.R - A.R) * T, A.G + (B.G - A.G) * T, A.B + (B.B - A.B) * T, A.A + (B.A - A.A) * T);
}

/** Content size of a W x H rectangle in an N x N square: the longer side spans N. */
FIntPoint FitContent(int32 N, double W, double H)
{
    // For N = 1024, a 300 x 400 rectangle becomes 768 x 1024. Very thin rectangles would round to
    // zero, so the short side is raised to 1: 2000 x 1 at N = 512 gives 0.256, hence 1. Both W and
    // H must be above zero.
    if (W >= H)
        return FIntPoint(N, std::max(1, int32(std::floor(N * H / W + 0.5))));
    return FIntPoint(std::max(1, int32(std::floor(N * W / H + 0.5))), N);
}
} // namespace

// ---- Ray hit to UV ---------------------------------------------------------------------------------

bool UQKProjectionBasedTexEditTool::RaycastMeshUV(const FPreviewMeshRayHit& Hit, FVector& OutLocalPoint, FVector& OutNormal,
                                                  int32& OutTriangle, FVector2f& OutUV, FIntPoint& OutTexel) const
{
    // The outputs get their no-hit values before the first return, so a caller does not see
    // leftovers from an earlier ray.
    OutLocalPoint = FVector(0, 0, 0);
    OutNormal = FVector(0, 0, 1);
    OutUV = FVector2f(-1, -1);
    OutTexel = FIntPoint(-1, -1);
    OutTriangle = -1;
    const UE::Geometry::FDynamicMesh3* Mesh = PreviewMesh ? PreviewMesh->GetMesh() : nullptr;
    if (!Mesh || !Mesh->IsTriangle(Hit.TriangleID) || !Mesh->HasAttributes() || Mesh->Attributes()->NumUVLayers() < 1)
        return false;
    const UE::Geometry::FDynamicMeshUVOverlay* UVs = Mesh->Attributes()->GetUVLayer(0);
    if (!UVs || !UVs->IsSetTriangle(Hit.TriangleID))
        return false;

    // From here on the outputs are filled even if the function ends up returning false because the
    // UV lies outside the texture.
    OutTriangle = Hit.TriangleID;
    // The hit is in world space but the vertices read below are in mesh space, so the point is
    // moved there before the two are combined. OutNormal stays in mesh space too.
    OutLocalPoint = TargetTransform.InverseTransformPosition(Hit.WorldPosition);
    OutNormal = Mesh->GetTriNormal(Hit.TriangleID);
    FVector3d A, B, C;
    Mesh->GetTriVertices(Hit.TriangleID, A, B, C);
    // Barycentric coordinates of the local point, by the standard dot-product solution.
    const FVector3d E0 = B - A, E1 = C - A, P = OutLocalPoint - A;
    const double D00 = E0.Dot(E0), D01 = E0.Dot(E1), D11 = E1.Dot(E1), D20 = P.Dot(E0), D21 = P.Dot(E1);
    // This is the squared length of the cross product of the two edges, so it approaches zero for
    // a degenerate triangle. The weights then stay at 0 and W0 becomes 1, which yields the UV of
    // corner A instead of a division by zero.
    const double Denominator = D00 * D11 - D01 * D01;
    double W1 = 0, W2 = 0;
    if (std::abs(Denominator) > 1e-20)
    {
        W1 = (D11 * D20 - D01 * D21) / Denominator;
        W2 = (D00 * D21 - D01 * D20) / Denominator;
    }
    const double W0 = 1.0 - W1 - W2;
    FVector2f UVA, UVB, UVC;
    UVs->GetTriElements(Hit.TriangleID, UVA, UVB, UVC);
    OutUV = FVector2f(float(W0 * UVA.X + W1 * UVB.X + W2 * UVC.X), float(W0 * UVA.Y + W1 * UVB.Y + W2 * UVC.Y));
    // A U of 0.5 on a 1024-wide texture gives column 512. A U of exactly 1 gives 1024, which is
    // past the last column, so the result is false; UVs are not wrapped.
    OutTexel = FIntPoint(int32(double(TextureWidth) * OutUV.X), int32(double(TextureHeight) * OutUV.Y));
    return OutTexel.X >= 0 && OutTexel.X < TextureWidth && OutTexel.Y >= 0 && OutTexel.Y < TextureHeight;
}

// ---- Capture ---------------------------------------------------------------------------------------

void UQKProjectionBasedTexEditTool::Capture()
{
    if (!IsPaintTextureReady() || !PreviewMesh)
        return;
    if (!bHasRect)
    {
        ShowToolMessage(LOCTEXT("NoRect", "Drag a rectangle on the viewport first."), EToolMessageLevel::UserWarning);
        return;
    }
    // Rays need a drawn view; before the first frame there is none to cast through.
    if (!Settings || !CachedViewInfo.IsValid())
        return;
    // The drag may run in any direction, so the corners are sorted into a minimum and a maximum
    // first.
    const FVector2f Min(std::min(RectStart.X, RectEnd.X), std::min(RectStart.Y, RectEnd.Y));
    const FVector2f Max(std::max(RectStart.X, RectEnd.X), std::max(RectStart.Y, RectEnd.Y));
    const double W = double(Max.X) - Min.X;
    const double H = double(Max.Y) - Min.Y;
    // Also keeps a zero side out of the divisions in FitContent.
    if (W < 1.0 || H < 1.0)
        return;

    const int32 N = std::clamp(Settings->CaptureResolution, MinCaptureResolution, MaxCaptureResolution);
    const FIntPoint Content = FitContent(N, W, H);
    // Centres the content. At N = 1024 with 1024 x 512 of content, OffsetY is 256; an odd
    // remainder puts the extra row or column at the bottom or right.
    const int32 OffsetX = (N - Content.X) / 2;
    const int32 OffsetY = (N - Content.Y) / 2;
    CapturedImage.Init(N, N, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    const FColor OpaqueBlack(0, 0, 0, 255);
    FColor* Pixels = reinterpret_cast<FColor*>(CapturedImage.RawData.data());
    // The bars around the content stay opaque black, unlike content pixels whose ray finds no
    // texel, which are written as transparent below.
    std::fill(Pixels, Pixels + size_t(N) * size_t(N), OpaqueBlack);

    (void)PreviewMesh->GetSpatial(); // built here, once, so the parallel ray casts only read it
    // If the texel array is too short for the texture size, no ray is cast and the content comes
    // out fully transparent, because the sampler would read past the end.
    const bool bTexelsComplete = TexturePixels.size() >= size_t(TextureWidth) * size_t(TextureHeight) && TextureWidth > 0;
    const uint8* Texture = reinterpret_cast<const uint8*>(TexturePixels.data());
    ParallelFor(Content.Y, [&](int32 Row) {
        for (int32 Column = 0; Column < Content.X; ++Column)
        {
            // The half shifts the ray to the centre of the image pixel. For a rectangle 400 wide
            // starting at X = 100 and 1024 columns, column 0 looks through about X = 100.2.
            const FVector2D Pixel(Min.X + (Column + 0.5) / Content.X * W, Min.Y + (Row + 0.5) / Content.Y * H);
            FPreviewMeshRayHit Hit;
            FVector LocalPoint, Normal;
            int32 Triangle = -1;
            FVector2f UV;
            FIntPoint Texel;
            FColor Color(0, 0, 0, 0);
            if (bTexelsComplete && PreviewMesh->FindRayIntersection(CachedViewInfo.PixelToWorldRay(Pixel), Hit) &&
                RaycastMeshUV(Hit, LocalPoint, Normal, Triangle, UV, Texel))
            {
                Color = QK::SampleTextureBilinearSRGB(Texture, TextureWidth, TextureHeight, UV.X, UV.Y);
                // Alpha here means that the ray found a texel, so the texture's own alpha is
                // discarded. The brush later skips samples whose projected alpha is zero.
                Color.A = 255;
            }
            Pixels[size_t(OffsetY + Row) * size_t(N) + size_t(OffsetX + Column)] = Color;
        }
    });

    // The view is copied because the camera may move after the capture, while samples must still
    // be projected from where the image was taken. The content offsets and size let SamplePreview
    // leave out the bars.
    CaptureRecord.RectMin = Min;
    CaptureRecord.RectMax = Max;
    CaptureRecord.ContentOffsetX = OffsetX;
    CaptureRecord.ContentOffsetY = OffsetY;
    CaptureRecord.ContentWidth = Content.X;
    CaptureRecord.ContentHeight = Content.Y;
    CaptureRecord.ViewInfo = CachedViewInfo;
    CaptureRecord.CameraPosition = CachedCameraState.Position;
    const FVector Forward = CachedCameraState.Forward();
    // A forward vector too short to normalize is stored as zero. The in-front test in
    // BuildProjectionSamples then fails for each texel, and the capture has no samples.
    CaptureRecord.Forward = Forward.Size() < 1e-8 ? FVector(0, 0, 0) : Forward.GetSafeNormal();
    if (APlayerController* Controller = TargetWorld ? TargetWorld->GetFirstPlayerController() : nullptr)
        if (Controller->GetPawn())
            CaptureRecord.ViewRotation = Controller->GetControlRotation();

    // The old result belongs to another view. Dropping it makes the preview show the raw capture
    // and blocks painting until a new result arrives.
    EditedImage = FImage();
    bHasCapture = true;
    ++CaptureSerial;
    UpdatePreview();
    BuildProjectionSamples();
}

// ---- Samples ---------------------------------------------------------------------------------------

void UQKProjectionBasedTexEditTool::BuildProjectionSamples()
{
    // Cleared before the checks, so an early return leaves no samples of an earlier view. These
    // containers refer to each other by index and have to be emptied together.
    Samples.clear();
    SampleOfTexel.clear();
    StrokeTouches.clear();
    SampleGrid.Reset();
    const FQKProjectionCaptureRecord& Record = CaptureRecord;
    const UE::Geometry::FDynamicMesh3* Mesh = PreviewMesh ? PreviewMesh->GetMesh() : nullptr;
    if (!bHasCapture || !PaintSurface.SurfaceCache || PaintSurface.SurfaceCache->NumTexels() == 0 || !PaintSurface.TexelColors ||
        !Mesh || !HasPixels(PreviewImage) || Record.ContentWidth < 1 || Record.ContentHeight < 1 ||
        Record.RectMax.X - Record.RectMin.X < 1.0f || Record.RectMax.Y - Record.RectMin.Y < 1.0f)
        return;

    const FQKSurfaceCache& Cache = *PaintSurface.SurfaceCache;
    const int32 Count = Cache.NumTexels();
    // Bytes instead of vector<bool>, whose neighbouring bits share storage: parallel writes to
    // adjacent texels would then race.
    std::vector<uint8> Visible(size_t(Count), 0);
    std::vector<FVector2f> PixelOfTexel(static_cast<size_t>(Count));
    // Under non-uniform scale a normal must not be transformed like a direction, or it would tilt
    // off the surface; TransformNormal of this type accounts for that.
    const UE::Geometry::FTransformSRT3d WorldFrame(TargetTransform);
    (void)PreviewMesh->GetSpatial();
    // The tests run from cheap to costly, so the ray is cast only for texels that are in front of
    // the camera, face it and fall inside the rectangle.
    ParallelFor(Count, [&](int32 Index) {
        const FQKSurfaceTexel& Texel = Cache.Texels[size_t(Index)];
        const FVector World = TargetTransform.TransformPosition(FVector(Texel.Position.x, Texel.Position.y, Texel.Position.z));
        const FVector ToPoint = World - Record.CameraPosition;
        if (ToPoint.Dot(Record.Forward) <= 0 || !Mesh->IsTriangle(Texel.TriangleID))
            return;
        const FVector Normal = WorldFrame.TransformNormal(Mesh->GetTriNormal(Texel.TriangleID));
        // Facing is judged against the view's forward axis, not against the ray to the texel. A
        // surface seen exactly edge-on counts as hidden.
        if (Normal.Dot(Record.Forward) >= 0)
            return;
        const FVector2D Pixel = Record.ViewInfo.WorldToPixel(World);
        if (Pixel.X < Record.RectMin.X || Pixel.X > Record.RectMax.X || Pixel.Y < Record.RectMin.Y || Pixel.Y > Record.RectMax.Y)
            return;
        const double Distance = ToPoint.Size();
        FPreviewMeshRayHit Hit;
        // The ray toward a texel normally hits the texel's own triangle, possibly a touch early,
        // which the tolerance absorbs. For a texel 200 units away, a first hit nearer than 199
        // means something covers it. A ray that hits nothing also leaves the texel out.
        if (Distance <= 0 || !PreviewMesh->FindRayIntersection(FRay(Record.CameraPosition, ToPoint / Distance, true), Hit) ||
            Hit.Distance < OcclusionTolerance * Distance)
            return;
        Visible[size_t(Index)] = 1;
        PixelOfTexel[size_t(Index)] = FVector2f(float(Pixel.X), float(Pixel.Y));
    });

    const ZV::unsafe_vector<ZV::Vector4f>& Colors = *PaintSurface.TexelColors;
    const FVector2f Size = Record.RectMax - Record.RectMin;
    Samples.reserve(1024);
    std::vector<FVector2f> SamplePixels;
    SamplePixels.reserve(1024);
    // Runs serially because it appends, and in texel order, so Samples is sorted by SampleIndex
    // whatever the thread timing was.
    for (int32 Index = 0; Index < Count; ++Index)
    {
        if (!Visible[size_t(Index)])
            continue;
        FQKProjectionSample Sample;
        Sample.SampleIndex = Index;
        Sample.PixelPos = PixelOfTexel[size_t(Index)];
        // Relative to the rectangle and not to the square image: with edges at 100 and 500, pixel
        // X 200 gives U = 0.25.
        Sample.CaptureUV = FVector2f((Sample.PixelPos.X - Record.RectMin.X) / Size.X, (Sample.PixelPos.Y - Record.RectMin.Y) / Size.Y);
        Sample.ProjectedColor = SamplePreview(Sample.CaptureUV);
        // The surface as it is now, including strokes from earlier captures, becomes the base.
        // Erasing therefore returns to the state at this capture and not to the texture before
        // those strokes.
        Sample.BaseColor = QK::ToLinearColor(Colors[size_t(Index)]);
        SampleOfTexel[Index] = int32(Samples.size());
        Samples.push_back(Sample);
        SamplePixels.push_back(Sample.PixelPos);
    }
    SampleGrid.Build(SamplePixels, Record.RectMin, Record.RectMax, BrushGridCellPixels);
}

FLinearColor UQKProjectionBasedTexEditTool::SamplePreview(const FVector2f& CaptureUV) const
{
    // The returned zero alpha makes the brush pass over the sample, so a preview that does not
    // hold the recorded content can't paint black.
    if (!HasPixels(PreviewImage) || CaptureRecord.ContentOffsetX + CaptureRecord.ContentWidth > PreviewImage.SizeX ||
        CaptureRecord.ContentOffsetY + CaptureRecord.ContentHeight > PreviewImage.SizeY)
        return FLinearColor(0, 0, 0, 0);
    return QK::SampleImageRectBilinear(PreviewImage.RawData.data(), PreviewImage.SizeX, CaptureRecord.ContentOffsetX,
                                       CaptureRecord.ContentOffsetY, CaptureRecord.ContentWidth, CaptureRecord.ContentHeight,
                                       CaptureUV.X, CaptureUV.Y);
}

// ---- Preview and edited image ----------------------------------------------------------------------

void UQKProjectionBasedTexEditTool::UpdatePreview()
{
    // The sizes must match because the content offsets in CaptureRecord are counted in pixels of
    // the captured image.
    const bool bEdited = HasPixels(EditedImage) && EditedImage.SizeX == CapturedImage.SizeX && EditedImage.SizeY == CapturedImage.SizeY;
    PreviewImage = bEdited ? EditedImage : CapturedImage;
    if (!HasPixels(PreviewImage))
    {
        // Dropping the texture keeps the overlay from showing a stamp that no longer exists.
        StampPreviewTexture = nullptr;
        return;
    }
    // The texture is reused while the size stays the same, so a new result of equal size only
    // replaces its pixels.
    if (!StampPreviewTexture || StampPreviewTexture->GetSizeX() != PreviewImage.SizeX || StampPreviewTexture->GetSizeY() != PreviewImage.SizeY)
        StampPreviewTexture = UTexture2D::CreateTransient(PreviewImage.SizeX, PreviewImage.SizeY);
    if (!StampPreviewTexture)
        return;
    std::vector<FColor>& Texels = StampPreviewTexture->GetPixels();
    const size_t Count = size_t(PreviewImage.SizeX) * size_t(PreviewImage.SizeY);
    if (Texels.size() >= Count)
        std::memcpy(Texels.data(), PreviewImage.RawData.data(), Count * sizeof(FColor));
    StampPreviewTexture->UpdateResource();
}

void UQKProjectionBasedTexEditTool::ApplyEditedImage(const FImage& Result)
{
    if (!HasPixels(CapturedImage) || !HasPixels(Result))
        return;
    FImage Resized;
    // A result may come in another resolution; a 2048 square for a 1024 capture is scaled down to
    // 1024. Resizing goes into a local image, so a failure leaves the previous result and its
    // preview in place.
    if (!Result.ResizeTo(Resized, CapturedImage.SizeX, CapturedImage.SizeY, ERawImageFormat::BGRA8, EGammaSpace::sRGB) ||
        !HasPixels(Resized))
        return;
    EditedImage = std::move(Resized);
    // Has to precede the reprojection, which takes its colours from PreviewImage and would
    // otherwise paint the old result again.
    UpdatePreview();
    ReprojectSamples();
}

void UQKProjectionBasedTexEditTool::ReprojectSamples()
{
    if (Samples.empty() || !IsPaintTextureReady() || !HasCompleteSurface() || !HasPixels(PreviewImage))
        return;
    ZV::unsafe_vector<ZV::Vector4f>& Colors = *PaintSurface.TexelColors;
    const FQKSurfaceCache& Cache = *PaintSurface.SurfaceCache;
    ZV::ImageTileMask& Tiles = *PaintSurface.DirtyTiles;
    bool bChanged = false;
    // Weights and CaptureUV are kept, so existing strokes show the new image at the same places
    // and strengths. A sample at weight 0 simply gets its base colour again.
    for (FQKProjectionSample& Sample : Samples)
    {
        if (Sample.SampleIndex < 0 || Sample.SampleIndex >= Cache.NumTexels() || size_t(Sample.SampleIndex) >= Colors.size())
            continue;
        Sample.ProjectedColor = SamplePreview(Sample.CaptureUV);
        const FLinearColor Color = Lerp(Sample.BaseColor, Sample.ProjectedColor, Sample.Weight);
        Colors[size_t(Sample.SampleIndex)] = QK::ToVector(Color);
        const FQKSurfaceTexel& Texel = Cache.Texels[size_t(Sample.SampleIndex)];
        const size_t Pixel = size_t(Texel.Y) * size_t(TextureWidth) + size_t(Texel.X);
        const FColor Converted = LinearToTexelColor(Color);
        if (Pixel < TexturePixels.size() && TexturePixels[Pixel] != Converted)
        {
            TexturePixels[Pixel] = Converted;
            bChanged = true;
        }
        Tiles.Flags[size_t(Texel.X / Tiles.TileSize + (Texel.Y / Tiles.TileSize) * Tiles.TileColumns)] = 255;
    }
    UploadDirtyTiles(bChanged);
}

void UQKProjectionBasedTexEditTool::UploadDirtyTiles(bool bChanged)
{
    // Returning here keeps the marks: tiles flagged without a visible change go along with the
    // next upload that has one.
    if (!bChanged || !PaintSurface.DirtyTiles)
        return;
    ZV::ImageTileMask& Tiles = *PaintSurface.DirtyTiles;
    Tiles.EnumerateMarkedRects(
        [&](const ZV::ImagePixelRect& Rect) { UpdateTextureRegion(Rect.MinX, Rect.MinY, Rect.MaxX - Rect.MinX + 1, Rect.MaxY - Rect.MinY + 1); },
        255);
    // Cleared only after the marked rectangles have been sent; otherwise later dabs would upload
    // the same tiles again.
    std::fill(Tiles.Flags.begin(), Tiles.Flags.end(), std::uint8_t(0));
}

#undef LOCTEXT_NAMESPACE
