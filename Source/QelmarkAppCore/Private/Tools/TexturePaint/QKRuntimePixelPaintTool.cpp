// The pixel paint tool: set-up, one texel per frame while the button is held, the stroke record,
// cancellation, undo and redo of strokes, hover and the colour pick.

#include "Tools/TexturePaint/QKRuntimePixelPaintTool.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "InteractiveToolManager.h"
#include "PreviewMesh.h"
#include "Tools/QKToolTargets.h"
#include "Tools/TexturePaint/QKPaintColorUtil.h"
#include "Tools/TexturePaint/QKTextureEditChanges.h"
#include "UObject/Reflection.h"
#include "ZVImageSampling.h"

#include <climits>
#include <cmath>

// Paints whole texels under the cursor, blending in linear colour. The image exists twice, as
// floats in LinearImage and as bytes in the base's TexturePixels; one index means the same texel
// in both, and each write has to keep them in step. A press opens a stroke, each tick queues at
// most one texel, and FlushPendingPixels blends the queue, updates the bytes and uploads the
// touched rectangle. The release turns the stroke's records into one undo change, while a cancel
// uses the same records to put the old colours back.
BEGIN_OBJECT_CLASS(UQKRuntimePixelPaintToolSettings, "QelmarkAppCore")
    OBJECT_PROPERTY(PaintColor, CPF_Edit)
    OBJECT_PROPERTY(EraseColor, CPF_Edit)
    OBJECT_PROPERTY(Palette, CPF_Edit)
    OBJECT_PROPERTY(Alpha, CPF_Edit)
    OBJECT_PROPERTY(ChannelFilter, CPF_Edit)
    OBJECT_PROPERTY(bNearestFilter, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UQKRuntimePixelPaintTool, "QelmarkAppCore")
    OBJECT_PROPERTY(Settings)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UQKRuntimePixelPaintToolBuilder, "QelmarkAppCore")
    OBJECT_PROPERTY(SourceMaterialPath)
    OBJECT_PROPERTY(InitialTextureSize)
END_OBJECT_CLASS()

#define LOCTEXT_NAMESPACE "UQKRuntimePixelPaintTool"

bool UQKRuntimePixelPaintToolBuilder::CanBuildTool(const FToolBuilderState& SceneState) const
{
    (void)SceneState;
    return QK::GetSingleSelectedMeshSO() != nullptr;
}

UInteractiveTool* UQKRuntimePixelPaintToolBuilder::BuildTool(const FToolBuilderState& SceneState) const
{
    return UQKRuntimeColorPaintTool::BuildOnSelectedMesh<UQKRuntimePixelPaintTool>(SceneState, SourceMaterialPath, InitialTextureSize);
}

void UQKRuntimePixelPaintTool::Setup()
{
    SetToolDisplayName(LOCTEXT("ToolName", "Pixel Paint"));
    // Comes before the rest because it creates PreviewMesh, which the UV check below reads, and
    // calls BuildPaintSurface to fill LinearImage.
    UQKRuntimeBaseTextureEditTool::Setup();
    AddModifierInputBehaviors(this);
    Settings = CreateColorPaintSettings<UQKRuntimePixelPaintToolSettings>();
    if (PreviewMesh && !QK::MeshHasUVs(PreviewMesh->GetMesh()))
        ShowToolMessage(LOCTEXT("MissingUVs", "Mesh has no UVs, so it is not paintable. Generate UVs for it first."),
                        EToolMessageLevel::UserWarning);
}

void UQKRuntimePixelPaintTool::Shutdown(EToolShutdownType ShutdownType)
{
    // A stroke still open at this point gets no record of its own. Its flushed texels are already
    // in TexturePixels, so an accepting shut-down commits them with the rest.
    bInStroke = false;
    PendingPixels.clear();
    StrokeAccumulator.reset();
    LinearImage.reset();
    UQKRuntimeColorPaintTool::Shutdown(ShutdownType);
}

// Runs again after each slot load, since the size and the pixels may both differ from the old
// slot's.
void UQKRuntimePixelPaintTool::BuildPaintSurface()
{
    LinearImage = std::make_shared<ZV::Image4f>();
    if (LinearImage->Initialize(TextureWidth, TextureHeight, ZV::EImageFormat::RGBA32F) >= 2)
        return;
    // Blending works on these floats, so repeated faint stamps add up without being rounded to
    // bytes each time.
    for (size_t Index = 0; Index < TexturePixels.size() && Index < LinearImage->Pixels.size(); ++Index)
        LinearImage->Pixels[Index] = QK::TexelToLinearVector(TexturePixels[Index], bTextureSRGB);
}

// ---- Texel lookup ---------------------------------------------------------------------------------

bool UQKRuntimePixelPaintTool::FindTexelUnderHit(const FPreviewMeshRayHit& Hit, FIntPoint& OutTexel, FVector2f* OutUV,
                                                 bool bWrap) const
{
    const UE::Geometry::FDynamicMesh3* Mesh = PreviewMesh ? PreviewMesh->GetMesh() : nullptr;
    FVector2f UV;
    // The hit is in world space, while the mesh's triangles are in its own, so the point goes back
    // through the target's transform first.
    if (!Mesh || !QK::FindHitUV(*Mesh, Hit.TriangleID, TargetTransform.InverseTransformPosition(Hit.WorldPosition), UV))
        return false;
    if (bWrap)
        UV = FVector2f(QK::WrapUnit(UV.X), QK::WrapUnit(UV.Y));
    if (OutUV)
        *OutUV = UV;
    // With a width of 256, U = 0.5 gives column 128. U = 1.0 gives 256, one past the last column,
    // so a caller that indexes pixels must check the range, as OnTick does.
    OutTexel = FIntPoint(int32(std::trunc(TextureWidth * double(UV.X))), int32(std::trunc(TextureHeight * double(UV.Y))));
    return true;
}

// ---- Hover ----------------------------------------------------------------------------------------

FInputRayHit UQKRuntimePixelPaintTool::BeginHoverSequenceHitTest(const FInputDeviceRay& Ray)
{
    FPreviewMeshRayHit Hit;
    return FindPreviewHit(Ray.WorldRay, Hit) ? FInputRayHit(float(Hit.Distance)) : FInputRayHit();
}

bool UQKRuntimePixelPaintTool::OnUpdateHover(const FInputDeviceRay& Ray)
{
    FPreviewMeshRayHit Hit;
    // A miss keeps the last hover values; OnEndHover is what clears them.
    if (!FindPreviewHit(Ray.WorldRay, Hit))
        return true;
    // Reset before the lookup, so that a hit without a UV leaves -1, which PickColorUnderCursor
    // refuses, and not the values of an earlier position.
    HoverUV = FVector2f(-1, -1);
    HoverTexel = FIntPoint(-1, -1);
    HoverTriangleID = -1;
    FIntPoint Texel;
    FVector2f UV;
    if (FindTexelUnderHit(Hit, Texel, &UV, false))
    {
        HoverUV = UV;
        HoverTexel = Texel;
        HoverTriangleID = Hit.TriangleID;
    }
    return true;
}

void UQKRuntimePixelPaintTool::OnEndHover()
{
    HoverUV = FVector2f(-1, -1);
    HoverTexel = FIntPoint(-1, -1);
    HoverTriangleID = -1;
}

// ---- Strokes --------------------------------------------------------------------------------------

FInputRayHit UQKRuntimePixelPaintTool::CanBeginClickDragSequence(const FInputDeviceRay& Ray)
{
    FPreviewMeshRayHit Hit;
    if (!IsPaintTextureReady() || !FindPreviewHit(Ray.WorldRay, Hit))
        return FInputRayHit();
    return FInputRayHit(float(Hit.Distance));
}

// Opens the stroke but paints nothing itself; the next OnTick casts LastDeviceRay and queues the
// first texel. The channel mask is read here once and holds for the whole stroke, while colour and
// alpha are read at each flush.
void UQKRuntimePixelPaintTool::OnClickPress(const FInputDeviceRay& Ray)
{
    if (!IsPaintTextureReady() || !LinearImage || !Settings)
        return;
    StrokeAccumulator = std::make_shared<ZV::PixelStampAccumulator>();
    StrokeAccumulator->ChannelMask = Settings->ChannelFilter.AsMask();
    StrokeAccumulator->BeginStroke();
    bInStroke = true;
    LastDeviceRay = Ray.WorldRay;
}

void UQKRuntimePixelPaintTool::OnTick(float DeltaTime)
{
    (void)DeltaTime;
    // One ray a tick: texels that the cursor crosses between two ticks are not filled in.
    if (bInStroke && PreviewMesh)
    {
        FPreviewMeshRayHit Hit;
        FIntPoint Texel;
        if (FindPreviewHit(LastDeviceRay, Hit) && FindTexelUnderHit(Hit, Texel, nullptr, true) && Texel.X >= 0 &&
            Texel.X < TextureWidth && Texel.Y >= 0 && Texel.Y < TextureHeight)
            PendingPixels.push_back(Texel);
    }
    FlushPendingPixels();
}

void UQKRuntimePixelPaintTool::FlushPendingPixels()
{
    if (PendingPixels.empty())
        return;
    if (!StrokeAccumulator || !LinearImage || !Settings)
    {
        PendingPixels.clear();
        return;
    }
    // Read at each flush, so pressing or letting go of Shift or Control in mid-stroke switches
    // between erasing and painting.
    const FLinearColor Color = (bShiftDown || bCtrlDown) ? Settings->EraseColor : Settings->PaintColor;
    // Starts inside out, so the first texel sets both corners. Texels (10, 4) and (12, 7) end as
    // Min (10, 4) and Max (12, 7), uploaded as 3 by 4 from (10, 4).
    FIntPoint Min(INT_MAX, INT_MAX), Max(-INT_MAX, -INT_MAX);
    bool bChanged = false;
    for (const FIntPoint& Texel : PendingPixels)
    {
        StrokeAccumulator->AddStamp(ZV::PixelStampAccumulator::PackPixel(Texel.X, Texel.Y), 1.0f, QK::ToVector(Color),
                                    Settings->Alpha, *LinearImage, [&](std::int32_t X, std::int32_t Y, const ZV::Vector4f& NewColor) {
                                        const FColor TexelColor = LinearToTexelColor(NewColor);
                                        FColor& Pixel = TexturePixels[size_t(Y) * size_t(TextureWidth) + size_t(X)];
                                        // Compared as bytes: a faint stamp may alter the float
                                        // colour and still round to the same texel, and then there
                                        // is nothing new to upload.
                                        if (Pixel != TexelColor)
                                        {
                                            Pixel = TexelColor;
                                            bChanged = true;
                                        }
                                        Min = FIntPoint(std::min(Min.X, X), std::min(Min.Y, Y));
                                        Max = FIntPoint(std::max(Max.X, X), std::max(Max.Y, Y));
                                        return true;
                                    });
    }
    PendingPixels.clear();
    if (bChanged)
        UpdateTextureRegion(Min.X, Min.Y, std::max(0, Max.X - Min.X + 1), std::max(0, Max.Y - Min.Y + 1));
}

void UQKRuntimePixelPaintTool::OnClickRelease(const FInputDeviceRay& Ray)
{
    (void)Ray;
    // Also the way out after CancelStroke, which clears the flag, so a cancelled stroke leaves no
    // history.
    if (!bInStroke)
        return;
    bInStroke = false;
    // Texels still queued must be blended before the records are read, or they would be painted
    // but missing from the undo step.
    FlushPendingPixels();
    if (!StrokeAccumulator)
        return;
    auto Change = std::make_unique<FQKPixelPaint_PixelsChange>();
    Change->Changes.reserve(size_t(StrokeAccumulator->NumRecords()));
    // BaseColor is the texel before the stroke and LinearImage holds the result, so the change
    // stores start and end, not the stamps in between.
    StrokeAccumulator->ForEachRecord([&](const ZV::StampChangeRecord& Record) {
        QK::AddTexelChange(Change->Changes, Record.ElementIndex, QK::ToLinearColor(Record.BaseColor),
                           QK::ToLinearColor(LinearImage->Pixels[size_t(Record.ElementIndex)]));
    });
    StrokeAccumulator.reset();
    // A stroke that painted nothing leaves no step in the history.
    if (!Change->Changes.empty())
        if (UInteractiveToolManager* Manager = GetToolManager())
            Manager->EmitObjectChange(this, std::move(Change), LOCTEXT("PaintStroke", "Pixel Stroke"));
}

void UQKRuntimePixelPaintTool::OnTerminateDragSequence()
{
    if (bInStroke)
        CancelStroke();
}

void UQKRuntimePixelPaintTool::CancelStroke()
{
    // Queued texels have not been blended yet, so dropping them is enough; the painted ones are
    // restored from the records.
    PendingPixels.clear();
    if (StrokeAccumulator && LinearImage)
    {
        StrokeAccumulator->ForEachRecord([&](const ZV::StampChangeRecord& Record) {
            // Both copies go back together. Were the floats left alone, the next stroke would
            // blend onto colours that are no longer shown.
            LinearImage->Pixels[size_t(Record.ElementIndex)] = Record.BaseColor;
            TexturePixels[size_t(Record.ElementIndex)] = LinearToTexelColor(Record.BaseColor);
        });
        StrokeAccumulator.reset();
    }
    UpdateTextureFull();
    bInStroke = false;
}

void UQKRuntimePixelPaintTool::ApplyPixelsChange(const FQKPixelPaint_PixelsChange& Change, bool bRevert)
{
    // An open stroke is taken back first, because its records hold colours from before this
    // change, and cancelling it later would write them over the result.
    if (bInStroke)
        CancelStroke();
    if (!LinearImage)
        return;
    for (const FQKTexelColorChange& Element : Change.Changes)
    {
        // Indices outside either copy are skipped, so a record made for a larger image cannot
        // write past the end of this one.
        if (Element.TexelIndex < 0 || size_t(Element.TexelIndex) >= TexturePixels.size() ||
            size_t(Element.TexelIndex) >= LinearImage->Pixels.size())
            continue;
        // For a texel recorded as white before and red after, a revert writes white and a redo
        // writes red.
        const FLinearColor& Color = bRevert ? Element.Before : Element.After;
        LinearImage->Pixels[size_t(Element.TexelIndex)] = QK::ToVector(Color);
        TexturePixels[size_t(Element.TexelIndex)] = LinearToTexelColor(Color);
    }
    UpdateTextureFull();
}

void UQKRuntimePixelPaintTool::PickColorUnderCursor(bool bErase)
{
    // A negative HoverUV means that there is no texel under the cursor to sample.
    if (!Settings || !IsPaintTextureReady() || TexturePixels.empty() || HoverUV.X < 0 || HoverUV.Y < 0)
        return;
    FLinearColor Picked;
    // Sampled with the current filter setting, at the exact UV and not at HoverTexel.
    if (!QK::SamplePixels(TexturePixels, TextureWidth, TextureHeight, HoverUV, IsNearestFilter(), bTextureSRGB, Picked))
        return;
    (bErase ? Settings->EraseColor : Settings->PaintColor) = Picked;
    QK::AddRecentPaletteColor(Settings->Palette, Picked);
    NotifyOfPropertyChangeByTool(Settings.Get());
}

#undef LOCTEXT_NAMESPACE
