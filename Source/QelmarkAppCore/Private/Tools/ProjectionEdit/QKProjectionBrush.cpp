// The projection edit tool's pointer input and brush: the rectangle drag before a capture, the
// strokes after a result arrived, one dab of the screen-space brush, the stroke's undo record and
// its replay.

#include "Tools/ProjectionEdit/QKProjectionBasedTexEditTool.h"
#include "Tools/ProjectionEdit/QKProjectionStrokeChange.h"

#include "InteractiveToolManager.h"

#include <algorithm>
#include <cmath>

// Turns pointer events into one of two drags: before a capture they draw the rectangle, and once a
// result exists they paint. A stroke runs from BeginStroke through ContinueStroke to EndStroke,
// and its dabs change sample weights from which the colours are blended anew. StrokeTouches keeps
// what the texels held before the stroke, and EndStroke turns it into a change that Apply and
// Revert replay. Dabs and replay write the linear TexelColors and the 8-bit TexturePixels together
// and mark tiles for UploadDirtyTiles, so the two copies must be kept in step.
#define LOCTEXT_NAMESPACE "UQKProjectionBasedTexEditTool"

namespace
{
FLinearColor Lerp(const FLinearColor& A, const FLinearColor& B, float T)
{
    // Alpha is blended like the colour channels. At T = 0 the result is exactly A, which is why
    // erasing down to weight 0 brings back the base colour without drift.
    return FLinearColor(A.R + (B.R - A.R) * T, A.G + (B.G - A.G) * T, A.B + (B.B - A.B) * T, A.A + (B.A - A.A) * T);
}

FVector2f PixelOf(const FInputDeviceRay& Ray)
{
    return FVector2f(float(Ray.ScreenPosition.X), float(Ray.ScreenPosition.Y));
}

/** The weight a dab gives at squared distance D2 from its centre; below 0 outside the brush. */
float DabWeight(float D2, float Radius, float Falloff, float Opacity)
{
    // Comparing squares avoids a root for points outside the brush.
    if (D2 > Radius * Radius)
        return -1.0f;
    const float Distance = std::sqrt(D2);
    // With radius 50 and falloff 0.4, Inner is 30. At distance 40, H is 0.5 and the smooth curve
    // gives 0.25 * 2 = 0.5, so an opacity of 0.8 yields a weight of 0.4.
    const float Inner = std::max(1.0f - Falloff, 0.0f) * Radius;
    float Weight = 1.0f;
    if (Falloff > 0 && Distance > Inner)
    {
        // The divisor is above zero here, because Inner lies below Distance and Distance does not
        // exceed Radius.
        const float H = 1.0f - (Distance - Inner) / (Radius - Inner);
        Weight = H * H * (3.0f - 2.0f * H);
    }
    return Weight * Opacity;
}
} // namespace

// ---- Pointer input ---------------------------------------------------------------------------------

void UQKProjectionBasedTexEditTool::OnClickPress(const FInputDeviceRay& Ray)
{
    const FVector2f Pixel = PixelOf(Ray);
    if (!bHasCapture)
    {
        // Both corners start at the press, so a click without movement leaves an empty rectangle
        // that the release rejects.
        RectStart = RectEnd = Pixel;
        bDraggingRect = true;
        return;
    }
    // A capture alone is not paintable: until a result has arrived, or if no texel was visible,
    // the press does nothing.
    if (EditedImage.SizeX > 0 && EditedImage.SizeY > 0 && !Samples.empty())
        BeginStroke(Pixel);
}

void UQKProjectionBasedTexEditTool::OnClickDrag(const FInputDeviceRay& Ray)
{
    const FVector2f Pixel = PixelOf(Ray);
    if (bStroking)
        ContinueStroke(Pixel);
    else if (bDraggingRect)
        RectEnd = Pixel;
}

void UQKProjectionBasedTexEditTool::OnClickRelease(const FInputDeviceRay& Ray)
{
    const FVector2f Pixel = PixelOf(Ray);
    if (bStroking)
    {
        // The last dab ignores the spacing, so the stroke reaches the release point. It must come
        // before EndStroke, which builds the undo record from the weights and then clears the
        // stroke.
        ApplyBrushDab(Pixel);
        EndStroke();
        return;
    }
    if (!bDraggingRect)
        return;
    RectEnd = Pixel;
    bDraggingRect = false;
    // A click or a purely horizontal or vertical drag spans less than a pixel one way and leaves
    // no rectangle, even if an earlier drag had set one. Capture applies the same one-pixel
    // minimum.
    bHasRect = std::abs(RectEnd.X - RectStart.X) >= 1.0f && std::abs(RectEnd.Y - RectStart.Y) >= 1.0f;
}

void UQKProjectionBasedTexEditTool::OnTerminateDragSequence()
{
    // An interrupted stroke is not rolled back: what was painted stays and gets its undo record.
    // An interrupted rectangle drag leaves bHasRect as it was.
    EndStroke();
    bDraggingRect = false;
}

bool UQKProjectionBasedTexEditTool::OnUpdateHover(const FInputDeviceRay& Ray)
{
    CursorPos = PixelOf(Ray);
    bHovering = true;
    return true;
}

// ---- Strokes ---------------------------------------------------------------------------------------

void UQKProjectionBasedTexEditTool::BeginStroke(const FVector2f& Pixel)
{
    // The stroke state is set before the first dab, because ApplyBrushDab reads bStrokeErase only
    // while bStroking is true. That immediate dab lets a single click paint.
    bStroking = true;
    bStrokeErase = bShiftDown;
    StrokeTouches.clear();
    LastDabPos = CursorPos = Pixel;
    DistanceSinceDab = 0.0f;
    bHovering = true;
    ApplyBrushDab(Pixel);
}

void UQKProjectionBasedTexEditTool::ContinueStroke(const FVector2f& Pixel)
{
    DistanceSinceDab += (Pixel - LastDabPos).Size();
    // Dabs are a quarter radius apart but at least 2 pixels: radius 50 gives 12.5, radius 4 gives
    // 2.
    const float Spacing = Settings ? std::max(2.0f, 0.25f * float(std::max(1, Settings->BrushRadiusPx))) : 12.5f;
    if (DistanceSinceDab >= Spacing)
    {
        ApplyBrushDab(Pixel);
        LastDabPos = Pixel;
        DistanceSinceDab = 0.0f;
    }
    CursorPos = Pixel;
    bHovering = true;
}

void UQKProjectionBasedTexEditTool::ApplyBrushDab(const FVector2f& Center)
{
    if (!bHasCapture || Samples.empty() || !IsPaintTextureReady() || !HasCompleteSurface() || !Settings)
        return;
    const float Radius = float(std::max(Settings->BrushRadiusPx, 1));
    const float Falloff = std::clamp(Settings->BrushFalloff, 0.0f, 1.0f);
    const float Opacity = std::clamp(Settings->BrushOpacity, 0.0f, 1.0f);
    // A stroke started with Shift erases to its end, whatever the key does meanwhile.
    const bool bErase = bStroking ? bStrokeErase : bShiftDown;
    ZV::unsafe_vector<ZV::Vector4f>& Colors = *PaintSurface.TexelColors;
    const FQKSurfaceCache& Cache = *PaintSurface.SurfaceCache;
    ZV::ImageTileMask& Tiles = *PaintSurface.DirtyTiles;
    bool bChanged = false;
    // The grid limits the visit to samples near the brush. Record is a position in Samples, which
    // holds because BuildProjectionSamples hands the grid its points in the same order.
    SampleGrid.ForEachInDisc(Center, Radius, [&](int32 Record) {
        FQKProjectionSample& Sample = Samples[size_t(Record)];
        const FVector2f Offset = Sample.PixelPos - Center;
        const float Weight = DabWeight(Offset.X * Offset.X + Offset.Y * Offset.Y, Radius, Falloff, Opacity);
        // Where the projected image is transparent, as in a removed background, neither painting
        // nor erasing touches the texel.
        if (Weight <= 0 || Sample.ProjectedColor.A <= 0)
            return;
        // Painting takes the larger weight and erasing the smaller, so overlapping dabs do not
        // build up. A sample at 0.6 stays there under a 0.4 dab; an erasing dab of 0.7 lowers it
        // to 0.3, while one already at 0.2 stays.
        const float NewWeight = std::clamp(bErase ? std::min(1.0f - Weight, Sample.Weight) : std::max(Sample.Weight, Weight), 0.0f, 1.0f);
        if (NewWeight == Sample.Weight || Sample.SampleIndex < 0 || size_t(Sample.SampleIndex) >= Colors.size())
            return;
        // Must run before the weight and colour are overwritten. try_emplace keeps the first
        // entry, so later dabs of the stroke cannot replace the state that undo returns to.
        StrokeTouches.try_emplace(Sample.SampleIndex, FQKProjectionStrokeTouch{QK::ToLinearColor(Colors[size_t(Sample.SampleIndex)]), Sample.Weight});
        Sample.Weight = NewWeight;
        // Blending starts from BaseColor and not from the current texel, so the result depends on
        // the weight alone and not on the number of dabs.
        const FLinearColor Color = Lerp(Sample.BaseColor, Sample.ProjectedColor, NewWeight);
        Colors[size_t(Sample.SampleIndex)] = QK::ToVector(Color);
        const FQKSurfaceTexel& Texel = Cache.Texels[size_t(Sample.SampleIndex)];
        const size_t Pixel = size_t(Texel.Y) * size_t(TextureWidth) + size_t(Texel.X);
        const FColor Converted = LinearToTexelColor(Color);
        if (Pixel < TexturePixels.size() && TexturePixels[Pixel] != Converted)
        {
            TexturePixels[Pixel] = Converted;
            bChanged = true;
        }
        // Flags are stored row by row. With 64-pixel tiles in 16 columns, texel (130, 70) lies in
        // column 2 of row 1, which is flag 18.
        Tiles.Flags[size_t(Texel.X / Tiles.TileSize + (Texel.Y / Tiles.TileSize) * Tiles.TileColumns)] = 255;
    });
    UploadDirtyTiles(bChanged);
}

void UQKProjectionBasedTexEditTool::EndStroke()
{
    if (!bStroking)
        return;
    UInteractiveToolManager* Manager = GetToolManager();
    // A stroke that changed no weight emits nothing, so undo has no empty steps.
    if (!StrokeTouches.empty() && Manager)
    {
        auto Change = std::make_unique<FProjPaintStrokeChange>();
        Change->Texels.reserve(StrokeTouches.size());
        for (const auto& [TexelIndex, Touch] : StrokeTouches)
        {
            FQKProjectionTexelChange Entry;
            Entry.TexelIndex = TexelIndex;
            Entry.BeforeColor = Touch.ColorBefore;
            Entry.BeforeWeight = Touch.WeightBefore;
            // The after state starts equal to the before state, so a texel whose sample can't be
            // found is recorded as unchanged.
            Entry.AfterColor = Touch.ColorBefore;
            Entry.AfterWeight = Touch.WeightBefore;
            if (const FQKProjectionSample* Sample = FindSample(TexelIndex))
            {
                Entry.AfterWeight = Sample->Weight;
                // Repeats the dab's blend with the final weight, so redo writes the colour the
                // stroke left behind.
                Entry.AfterColor = Lerp(Sample->BaseColor, Sample->ProjectedColor, Sample->Weight);
            }
            Change->Texels.push_back(Entry);
        }
        // Replaying in texel order keeps undo independent of the map's iteration order.
        std::sort(Change->Texels.begin(), Change->Texels.end(),
                  [](const FQKProjectionTexelChange& A, const FQKProjectionTexelChange& B) { return A.TexelIndex < B.TexelIndex; });
        Manager->EmitObjectChange(this, std::move(Change),
                                  bStrokeErase ? LOCTEXT("EraseStroke", "Erase Projection") : LOCTEXT("PaintStroke", "Paint Projection"));
    }
    StrokeTouches.clear();
    bStroking = false;
    DistanceSinceDab = 0.0f;
}

// ---- Replay of stroke records ----------------------------------------------------------------------

void UQKProjectionBasedTexEditTool::ApplyStrokeChange(const FProjPaintStrokeChange& Change, bool bRevert)
{
    // Replay asks for neither a capture nor samples, since the record carries the colours itself;
    // a stroke can thus be undone after its samples are gone.
    if (!IsPaintTextureReady() || !PaintSurface.TexelColors || !PaintSurface.DirtyTiles)
        return;
    ZV::unsafe_vector<ZV::Vector4f>& Colors = *PaintSurface.TexelColors;
    const FQKSurfaceCache* Cache = PaintSurface.SurfaceCache.get();
    ZV::ImageTileMask& Tiles = *PaintSurface.DirtyTiles;
    bool bChanged = false;
    for (const FQKProjectionTexelChange& Entry : Change.Texels)
    {
        // A record from another surface (an earlier slot) may name texels this one lacks.
        if (Entry.TexelIndex < 0 || size_t(Entry.TexelIndex) >= Colors.size())
            continue;
        const FLinearColor& Color = bRevert ? Entry.BeforeColor : Entry.AfterColor;
        Colors[size_t(Entry.TexelIndex)] = QK::ToVector(Color);
        if (Cache && Entry.TexelIndex < Cache->NumTexels())
        {
            const FQKSurfaceTexel& Texel = Cache->Texels[size_t(Entry.TexelIndex)];
            const size_t Pixel = size_t(Texel.Y) * size_t(TextureWidth) + size_t(Texel.X);
            const FColor Converted = LinearToTexelColor(Color);
            if (Pixel < TexturePixels.size() && TexturePixels[Pixel] != Converted)
            {
                TexturePixels[Pixel] = Converted;
                bChanged = true;
            }
            Tiles.Flags[size_t(Texel.X / Tiles.TileSize + (Texel.Y / Tiles.TileSize) * Tiles.TileColumns)] = 255;
        }
        // The weight has to go back with the colour: a later dab or reprojection blends from the
        // weight and would otherwise bring the undone paint back.
        const auto Found = SampleOfTexel.find(Entry.TexelIndex);
        if (Found != SampleOfTexel.end())
            Samples[size_t(Found->second)].Weight = bRevert ? Entry.BeforeWeight : Entry.AfterWeight;
    }
    // Texel coordinates come from the cache, so without one no tile can be marked and the whole
    // texture is updated.
    if (!Cache)
    {
        UpdateTextureFull();
        return;
    }
    UploadDirtyTiles(bChanged);
}

// Serves redo, as the stroke has already been painted when its change is emitted.
void FProjPaintStrokeChange::Apply(UObject* Object)
{
    if (auto* Tool = Cast<UQKProjectionBasedTexEditTool>(Object))
        Tool->ApplyStrokeChange(*this, false);
}

void FProjPaintStrokeChange::Revert(UObject* Object)
{
    if (auto* Tool = Cast<UQKProjectionBasedTexEditTool>(Object))
        Tool->ApplyStrokeChange(*this, true);
}

#undef LOCTEXT_NAMESPACE
