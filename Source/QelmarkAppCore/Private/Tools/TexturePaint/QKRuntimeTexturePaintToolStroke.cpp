// The texture paint stroke: press, drag, per-tick sampling with spacing and gap filling, stamping
// into the surface-cache texels with the stroke accumulator, tile uploads, the undo record, and
// cancellation.

#include "Tools/TexturePaint/QKRuntimeTexturePaintTool.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "InteractiveToolManager.h"
#include "PreviewMesh.h"
#include "Tools/TexturePaint/QKBrushStamp.h"
#include "Tools/TexturePaint/QKPaintColorUtil.h"
#include "Tools/TexturePaint/QKTextureEditChanges.h"

#include <algorithm>
#include <cmath>

#define LOCTEXT_NAMESPACE "UQKRuntimeTexturePaintTool"

using UE::Geometry::FFrame3d;

namespace
{
ZV::Frame3d ToZV(const FFrame3d& Frame)
{
    return {ZV::Vector3d(Frame.Origin.X, Frame.Origin.Y, Frame.Origin.Z),
            ZV::Quaterniond{Frame.Rotation.X, Frame.Rotation.Y, Frame.Rotation.Z, Frame.Rotation.W}};
}

double SegmentDistanceSquared(const FVector3d& P, const FVector3d& A, const FVector3d& B)
{
    const FVector3d AB = B - A;
    const double LengthSquared = AB.Dot(AB);
    const double T = LengthSquared > 0.0 ? std::clamp((P - A).Dot(AB) / LengthSquared, 0.0, 1.0) : 0.0;
    const FVector3d D = A + AB * T - P;
    return D.Dot(D);
}
} // namespace

FQuat UQKRuntimeTexturePaintTool::FrameRotationForNormal(const FVector& LocalNormal) const
{
    FFrame3d Frame(FVector(0, 0, 0), LocalNormal);
    // The stamp's X axis follows the screen's horizontal.
    FVector Right = TargetTransform.GetRotation().UnrotateVector(CachedCameraState.Orientation.RotateVector(FVector(0, 1, 0)));
    const FVector Scale = TargetTransform.GetScale3D();
    Right = FVector(std::abs(Scale.X) > 1e-8 ? Right.X / Scale.X : 0.0, std::abs(Scale.Y) > 1e-8 ? Right.Y / Scale.Y : 0.0,
                    std::abs(Scale.Z) > 1e-8 ? Right.Z / Scale.Z : 0.0);
    if (Right.SizeSquared() > 1e-16)
        Frame.ConstrainedAlignAxis(0, Right.GetSafeNormal(), Frame.Z());
    return Frame.Rotation;
}

bool UQKRuntimeTexturePaintTool::FindHitSample(const FRay& WorldRay, FQKPaintStampSample& OutSample, FVector2f* OutUV)
{
    FPreviewMeshRayHit Hit;
    const UE::Geometry::FDynamicMesh3* Mesh = PreviewMesh ? PreviewMesh->GetMesh() : nullptr;
    if (!Mesh || !FindPreviewHit(WorldRay, Hit))
        return false;
    const FVector3d Local = TargetTransform.InverseTransformPosition(Hit.WorldPosition);
    FVector2f UV;
    if (!QK::FindHitUV(*Mesh, Hit.TriangleID, Local, UV))
        return false;
    if (OutUV)
        *OutUV = UV;
    const int32 X = int32(std::trunc(TextureWidth * double(UV.X)));
    const int32 Y = int32(std::trunc(TextureHeight * double(UV.Y)));
    if (X < 0 || X >= TextureWidth || Y < 0 || Y >= TextureHeight)
        return false;
    OutSample.WorldRay = WorldRay;
    OutSample.TriangleID = Hit.TriangleID;
    OutSample.Frame = FFrame3d(Local, FrameRotationForNormal(Mesh->GetTriNormal(Hit.TriangleID)));
    return true;
}

// ---- Press, drag, release -------------------------------------------------------------------------

FInputRayHit UQKRuntimeTexturePaintTool::CanBeginClickDragSequence(const FInputDeviceRay& Ray)
{
    FPreviewMeshRayHit Hit;
    if (!IsPaintTextureReady() || !SurfaceCache || !FindPreviewHit(Ray.WorldRay, Hit))
        return FInputRayHit();
    return FInputRayHit(float(Hit.Distance));
}

void UQKRuntimeTexturePaintTool::OnClickPress(const FInputDeviceRay& Ray)
{
    if (!IsPaintTextureReady() || !SurfaceCache || SurfaceCache->NumTexels() == 0 || !TexelColors || !Settings)
        return;
    StrokeAccumulator = std::make_shared<ZV::TexelStampAccumulator>();
    StrokeAccumulator->ChannelMask = Settings->ChannelFilter.AsMask();
    bRestrictIsland = bRestrictGroup = false;
    RestrictIsland = RestrictGroup = -1;
    const UE::Geometry::FDynamicMesh3* Mesh = PreviewMesh ? PreviewMesh->GetMesh() : nullptr;
    if (HoverTriangleID >= 0 && Mesh && Mesh->IsTriangle(HoverTriangleID))
    {
        RestrictGroup = Mesh->GetTriangleGroup(HoverTriangleID);
        RestrictIsland = size_t(HoverTriangleID) < SurfaceCache->TriangleIslandIDs.size()
                             ? SurfaceCache->TriangleIslandIDs[size_t(HoverTriangleID)]
                             : 0;
        bRestrictIsland = Settings->bRestrictToUVIsland;
        bRestrictGroup = Settings->bRestrictToGroup;
    }
    StrokeAccumulator->BeginStroke();
    bInStroke = true;
    StrokeTime = 0.0;
    LastSampleTime = -99999.0;
    CurrentDeviceRay = LastUsedDeviceRay = Ray;
    DistanceSinceLastStamp = 0.0;
    StrokeStamps.clear();
}

void UQKRuntimeTexturePaintTool::OnClickDrag(const FInputDeviceRay& Ray)
{
    CurrentDeviceRay = Ray;
}

void UQKRuntimeTexturePaintTool::OnClickRelease(const FInputDeviceRay& Ray)
{
    (void)Ray;
    if (!bInStroke)
        return;
    bInStroke = false;
    ApplyPendingStamps();
    if (StrokeAccumulator && TexelColors)
    {
        auto Change = std::make_unique<FQKTexturePaint_BrushColorChange>();
        Change->Opacity = Settings ? Settings->Alpha : 1.0;
        Change->Changes.reserve(size_t(StrokeAccumulator->NumRecords()));
        StrokeAccumulator->ForEachRecord([&](const ZV::StampChangeRecord& Record) {
            QK::AddTexelChange(Change->Changes, Record.ElementIndex, QK::ToLinearColor(Record.BaseColor),
                               QK::ToLinearColor((*TexelColors)[size_t(Record.ElementIndex)]));
        });
        StrokeAccumulator->EndStroke();
        StrokeAccumulator.reset();
        // A stroke that painted nothing leaves no step in the history.
        if (!Change->Changes.empty())
            if (UInteractiveToolManager* Manager = GetToolManager())
                Manager->EmitObjectChange(this, std::move(Change), LOCTEXT("PaintStroke", "Paint Stroke"));
    }
    StrokeStamps.clear();
    if (Settings)
        QK::AddRecentPaletteColor(Settings->Palette, Settings->PaintColor);
}

void UQKRuntimeTexturePaintTool::OnTerminateDragSequence()
{
    if (bInStroke)
        CancelStroke();
}

void UQKRuntimeTexturePaintTool::CancelStroke()
{
    PendingStamps.clear();
    if (StrokeAccumulator && TexelColors && SurfaceCache)
    {
        StrokeAccumulator->ForEachRecord([&](const ZV::StampChangeRecord& Record) {
            (*TexelColors)[size_t(Record.ElementIndex)] = Record.BaseColor;
            const FQKSurfaceTexel& Texel = SurfaceCache->Texels[size_t(Record.ElementIndex)];
            TexturePixels[size_t(Texel.Y) * size_t(TextureWidth) + size_t(Texel.X)] = LinearToTexelColor(Record.BaseColor);
        });
        StrokeAccumulator->EndStroke();
        StrokeAccumulator.reset();
    }
    UpdateTextureFull();
    bInStroke = false;
    StrokeStamps.clear();
}

void UQKRuntimeTexturePaintTool::ApplyBrushColorChange(const FQKTexturePaint_BrushColorChange& Change, bool bRevert)
{
    if (bInStroke)
        CancelStroke();
    if (!TexelColors || !SurfaceCache)
        return;
    for (const FQKTexelColorChange& Element : Change.Changes)
    {
        if (Element.TexelIndex < 0 || Element.TexelIndex >= SurfaceCache->NumTexels())
            continue;
        const FLinearColor& Color = bRevert ? Element.Before : Element.After;
        (*TexelColors)[size_t(Element.TexelIndex)] = QK::ToVector(Color);
        const FQKSurfaceTexel& Texel = SurfaceCache->Texels[size_t(Element.TexelIndex)];
        TexturePixels[size_t(Texel.Y) * size_t(TextureWidth) + size_t(Texel.X)] = LinearToTexelColor(Color);
    }
    UpdateTextureFull();
}

// ---- Sampling -------------------------------------------------------------------------------------

void UQKRuntimeTexturePaintTool::SampleStroke(const FVector2D& ScreenPosition, const FRay& WorldRay)
{
    FQKPaintStampSample Sample;
    FVector2f UV;
    HoverTriangleID = -1;
    if (!FindHitSample(WorldRay, Sample, &UV))
        return;
    Sample.ScreenPosition = ScreenPosition;
    HoverTriangleID = Sample.TriangleID;
    HoverUV = UV;
    BrushWorldFrame = FFrame3d(TargetTransform.TransformPosition(Sample.Frame.Origin),
                               TargetTransform.TransformVectorNoScale(Sample.Frame.Z()));
    const FVector3d P = Sample.Frame.Origin;
    const double S = GetBrushSize();
    if (LastSampleTime > 0.0)
    {
        DistanceSinceLastStamp += (P - LastSampleFrame.Origin).Size();
        if (DistanceSinceLastStamp < S * Settings->Spacing * 0.01)
        {
            LastSampleFrame = Sample.Frame;
            return;
        }
    }
    LastSampleFrame = Sample.Frame;
    PlaceStamp(Sample);
}

void UQKRuntimeTexturePaintTool::PlaceStamp(const FQKPaintStampSample& Sample)
{
    const FVector3d P = Sample.Frame.Origin;
    if (!StrokeStamps.empty() && CachedViewInfo.IsValid())
    {
        const FQKPaintStampSample& Last = StrokeStamps.back();
        const double J = (P - Last.Frame.Origin).Size();
        const double K = GetBrushSize() * std::max(Settings->Spacing, 2) * 0.01;
        const double Steps = K > 0.0 ? J / K : 0.0;
        if (J > 1.9 * K && Steps < 2147483647.0)
        {
            const int32 N = std::min(int32(Steps), 1000);
            for (int32 Step = 1; Step < N; ++Step)
            {
                const double Lambda = double(Step) / N;
                const FVector2D Screen = Last.ScreenPosition + (Sample.ScreenPosition - Last.ScreenPosition) * Lambda;
                FQKPaintStampSample Filled;
                if (!FindHitSample(CachedViewInfo.PixelToWorldRay(Screen), Filled, nullptr))
                    continue;
                Filled.ScreenPosition = Screen;
                FQuat Rotation = FQuat::Slerp(LastStampFrame.Rotation, Sample.Frame.Rotation, Lambda);
                const FVector Normal = Filled.Frame.Z();
                Rotation = FQuat::FindBetweenNormals(Rotation.GetAxisZ(), Normal) * Rotation;
                Filled.Frame = FFrame3d(Filled.Frame.Origin, Rotation);
                PendingStamps.push_back(Filled);
            }
        }
    }
    StrokeStamps.push_back(Sample);
    PendingStamps.push_back(Sample);
    DistanceSinceLastStamp = 0.0;
    LastStampFrame = Sample.Frame;
}

// ---- Stamping -------------------------------------------------------------------------------------

void UQKRuntimeTexturePaintTool::FindConnectedArea(const FQKPaintStampSample& Sample, double Radius)
{
    ConnectedTriangles.clear();
    ConnectedGrowQueue.clear();
    const UE::Geometry::FDynamicMesh3* Mesh = PreviewMesh ? PreviewMesh->GetMesh() : nullptr;
    if (!Mesh || !Mesh->IsTriangle(Sample.TriangleID))
        return;
    const FVector3d RayDirection = TargetTransform.InverseTransformVector(Sample.WorldRay.Direction).GetSafeNormal();
    const FVector3d Origin = Sample.Frame.Origin;
    const double RadiusSquared = Radius * Radius;
    auto InBrushArea = [&](int32 Triangle) {
        FVector3d A, B, C;
        Mesh->GetTriVertices(Triangle, A, B, C);
        if (RayDirection.Dot((C - A).Cross(B - A)) > 0.0)
            return false;
        return SegmentDistanceSquared(Origin, A, B) < RadiusSquared || SegmentDistanceSquared(Origin, B, C) < RadiusSquared ||
               SegmentDistanceSquared(Origin, C, A) < RadiusSquared;
    };
    ConnectedTriangles.insert(Sample.TriangleID);
    ConnectedGrowQueue.push_back(Sample.TriangleID);
    while (!ConnectedGrowQueue.empty())
    {
        const int32 Triangle = ConnectedGrowQueue.back();
        ConnectedGrowQueue.pop_back();
        const UE::Geometry::FIndex3i Neighbours = Mesh->GetTriNeighbourTris(Triangle);
        for (int32 Corner = 0; Corner < 3; ++Corner)
        {
            const int32 Neighbour = Neighbours[Corner];
            if (Neighbour >= 0 && !ConnectedTriangles.count(Neighbour) && InBrushArea(Neighbour))
            {
                ConnectedTriangles.insert(Neighbour);
                ConnectedGrowQueue.push_back(Neighbour);
            }
        }
    }
}

bool UQKRuntimeTexturePaintTool::FilterBrushTexel(const FQKSurfaceTexel& Texel) const
{
    if (!ConnectedTriangles.empty() && !ConnectedTriangles.count(Texel.TriangleID))
        return false;
    if (bRestrictIsland && SurfaceCache->GetIslandID(Texel) != RestrictIsland)
        return false;
    if (bRestrictGroup)
    {
        const UE::Geometry::FDynamicMesh3* Mesh = PreviewMesh ? PreviewMesh->GetMesh() : nullptr;
        if (!Mesh || Mesh->GetTriangleGroup(Texel.TriangleID) != RestrictGroup)
            return false;
    }
    return true;
}

void UQKRuntimeTexturePaintTool::ApplyPendingStamps()
{
    if (PendingStamps.empty())
        return;
    if (!SurfaceCache || !TexelColors || !StrokeAccumulator || !DirtyTiles || !Settings)
    {
        PendingStamps.clear();
        return;
    }
    FQKBrushStampParams Params;
    Params.Color = (bShiftDown || bCtrlDown) ? Settings->EraseColor : Settings->PaintColor;
    Params.Falloff = Settings->Falloff * 0.01f;
    Params.Strength = std::clamp(float(std::pow(Settings->Flow * 0.01 + 0.05, 4.0)), 0.0f, 1.0f);
    Params.Opacity = Settings->Alpha;
    Params.bSRGB = bTextureSRGB;
    ZV::ImageTileMask& Tiles = *DirtyTiles;
    bBatchChanged = false;
    for (const FQKPaintStampSample& Sample : PendingStamps)
    {
        const double Radius = GetBrushSize() * 0.5;
        ConnectedTriangles.clear();
        if (Settings->AreaType == EQKTexturePaintBrushAreaType::Connected)
            FindConnectedArea(Sample, Radius);
        std::function<bool(const FQKSurfaceTexel&)> Filter;
        if (!ConnectedTriangles.empty() || bRestrictIsland || bRestrictGroup)
            Filter = [this](const FQKSurfaceTexel& Texel) { return FilterBrushTexel(Texel); };
        bBatchChanged |= QK::PaintBrushStamp(*SurfaceCache, *TexelColors, *StrokeAccumulator, TexturePixels, TextureWidth, Tiles,
                                             ToZV(Sample.Frame), Radius, Params, Filter, StampTexels);
        LastAppliedStamp = Sample;
    }
    PendingStamps.clear();
    if (!bBatchChanged)
        return;
    Tiles.EnumerateMarkedRects(
        [&](const ZV::ImagePixelRect& Rect) { UpdateTextureRegion(Rect.MinX, Rect.MinY, Rect.MaxX - Rect.MinX + 1, Rect.MaxY - Rect.MinY + 1); },
        255);
    std::fill(Tiles.Flags.begin(), Tiles.Flags.end(), std::uint8_t(0));
}

#undef LOCTEXT_NAMESPACE
